// The Object's Value pattern: an entry's text, read and written whole.
#include "accessible/windows/object.hpp"

namespace accessible::win {

HRESULT Object::SetValue(LPCWSTR value) {
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  if (!is(Role::entry)) return E_NOTIMPL;
  // As an object, never as script: whatever a client sends stays text.
  return guarded([&] {
    model().set_text(*element_, tcl::Obj(utf8(value)));
    return S_OK;
  });
}

HRESULT Object::get_Value(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  if (!is(Role::entry)) return E_NOTIMPL;
  return guarded([&] {
    *out = bstr(model().text(*element_));
    return S_OK;
  });
}

HRESULT Object::get_IsReadOnly(BOOL* read_only) {
  if (!read_only) return E_POINTER;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  *read_only = FALSE;
  return S_OK;
}

}  // namespace accessible::win
