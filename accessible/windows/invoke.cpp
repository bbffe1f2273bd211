// The Object's Invoke pattern: the button's one action.
#include "accessible/windows/object.hpp"

namespace accessible::win {

HRESULT Object::Invoke() {
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  if (!is(Role::button)) return E_NOTIMPL;
  host_->press_later(*element_);
  return S_OK;
}

}  // namespace accessible::win
