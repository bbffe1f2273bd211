/*
 * Answers MSAA calls about an entry's caret by asking the entry's Object and Model each time, so
 * it stores no position of its own. Role, state and location share one order of checks: the out
 * pointers, then whether the entry is still connected, then the child id. Model reads run inside
 * guarded, which turns a thrown error into E_FAIL.
 */
#include "accessible/windows/caret.hpp"

#include <memory>

namespace accessible::win {

namespace {
bool is_self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
}  // namespace

// The count starts at 1 for the maker, so the ComPtr adopts the released pointer without another
// AddRef.
ComPtr<Caret> Caret::make(ComPtr<Object> entry) {
  return ComPtr<Caret>(std::make_unique<Caret>(std::move(entry)).release());
}

HRESULT Caret::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // These three form a single inheritance chain, so one IAccessible pointer serves them all.
  if (iid != IID_IUnknown && iid != IID_IDispatch && iid != __uuidof(IAccessible)) return E_NOINTERFACE;
  *out = static_cast<IAccessible*>(this);
  AddRef();
  return S_OK;
}

HRESULT Caret::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

// Clears the string even when the entry is gone, so a caller never frees a stale pointer. S_FALSE
// means there is no such text, which is not an error.
HRESULT Caret::nothing(BSTR* out) const {
  if (out) *out = nullptr;
  return gone() ? CO_E_OBJNOTCONNECTED : S_FALSE;
}

HRESULT Caret::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (gone()) return CO_E_OBJNOTCONNECTED;
  *parent = entry_->accessible();
  (*parent)->AddRef();
  return S_OK;
}

HRESULT Caret::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return gone() ? CO_E_OBJNOTCONNECTED : S_OK;
}

HRESULT Caret::get_accChild(VARIANT, IDispatch** out) {
  if (out) *out = nullptr;
  return gone() ? CO_E_OBJNOTCONNECTED : E_INVALIDARG;
}

HRESULT Caret::get_accRole(VARIANT child, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (gone()) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  out->vt = VT_I4;
  out->lVal = ROLE_SYSTEM_CARET;
  return S_OK;
}

HRESULT Caret::get_accState(VARIANT child, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (gone()) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  return guarded([&] {
    // Shown only while its entry has the keyboard focus, as Tk draws it.
    out->vt = VT_I4;
    out->lVal = entry_->model().focused(entry_->element()) ? 0 : STATE_SYSTEM_INVISIBLE;
    return S_OK;
  });
}

HRESULT Caret::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  if (topic) *topic = 0;
  return nothing(file);
}

HRESULT Caret::get_accFocus(VARIANT* out) {
  if (out) VariantInit(out);
  return gone() ? CO_E_OBJNOTCONNECTED : S_FALSE;
}

HRESULT Caret::get_accSelection(VARIANT* out) {
  if (out) VariantInit(out);
  return gone() ? CO_E_OBJNOTCONNECTED : S_FALSE;
}

HRESULT Caret::accSelect(long, VARIANT) { return gone() ? CO_E_OBJNOTCONNECTED : DISP_E_MEMBERNOTFOUND; }

HRESULT Caret::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  if (gone()) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  return guarded([&] {
    // A line one pixel wide before the character after the caret.
    const Model& model = entry_->model();
    // The box is relative to the entry's window, while MSAA wants screen coordinates: a box at
    // (20, 4) in a client area starting at (100, 200) gives left 120 and top 204. The outputs are
    // written only after the model has answered, so a throw leaves them untouched.
    const Box box = model.character_box(entry_->element(), model.caret(entry_->element()));
    POINT at{box.x, box.y};
    ClientToScreen(entry_->hwnd(), &at);
    *left = at.x;
    *top = at.y;
    *width = 1;
    *height = box.height;
    return S_OK;
  });
}

HRESULT Caret::accNavigate(long, VARIANT, VARIANT* end) {
  if (end) VariantInit(end);
  return gone() ? CO_E_OBJNOTCONNECTED : S_FALSE;
}

HRESULT Caret::accHitTest(long, long, VARIANT* child) {
  if (child) VariantInit(child);
  return gone() ? CO_E_OBJNOTCONNECTED : S_FALSE;
}

HRESULT Caret::accDoDefaultAction(VARIANT) { return gone() ? CO_E_OBJNOTCONNECTED : DISP_E_MEMBERNOTFOUND; }

}  // namespace accessible::win
