#include "accessible/windows/object.hpp"

#include "accessible/windows/caret.hpp"
#include "accessible/windows/roles.hpp"

#include <memory>

namespace accessible::win {

namespace {

void set_bool(VARIANT* out, bool value) {
  out->vt = VT_BOOL;
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
void set_text(VARIANT* out, const std::string& text) {
  out->vt = VT_BSTR;
  out->bstrVal = bstr(text);
}

}  // namespace

ComPtr<Object> Object::make(Host& host, const Element* element, HWND hwnd) {
  // Counted from 1; the last Release ends it (see Counted).
  return ComPtr<Object>(std::make_unique<Object>(host, element, hwnd).release());
}

void Object::disconnect() {
  if (!host_) return;
  host_ = nullptr;
  standard_ = {};
  if (const Uia* uia = Uia::loaded()) uia->DisconnectProvider(provider());
  // Remote clients' proxies are cut now; their calls fail instead of
  // reaching a window that is gone.
  CoDisconnectObject(static_cast<IAccessible*>(this), 0);
  if (caret_) CoDisconnectObject(caret_.get(), 0);
  caret_ = {};
}

IAccessible* Object::caret() {
  if (!host_ || !is(Role::entry)) return nullptr;
  if (!caret_) caret_ = ComPtr<IAccessible>(Caret::make(self()).release());
  return caret_.get();
}

HRESULT Object::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
    *out = static_cast<IAccessible*>(this);
  } else if (iid == __uuidof(IRawElementProviderSimple)) {
    *out = static_cast<IRawElementProviderSimple*>(this);
  } else if (iid == __uuidof(IRawElementProviderFragment)) {
    *out = static_cast<IRawElementProviderFragment*>(this);
  } else if (iid == __uuidof(IRawElementProviderFragmentRoot)) {
    *out = static_cast<IRawElementProviderFragmentRoot*>(this);
  } else if (iid == IID_ValueProvider && is(Role::entry)) {
    *out = static_cast<IValueProvider*>(this);
  } else if (iid == IID_TextProvider && is(Role::entry)) {
    *out = static_cast<ITextProvider*>(this);
  } else if (iid == IID_InvokeProvider && is(Role::button)) {
    *out = static_cast<IInvokeProvider*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// --- IDispatch --------------------------------------------------------------

HRESULT Object::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT Object::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT Object::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT Object::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// --- IRawElementProviderSimple ----------------------------------------------

HRESULT Object::get_ProviderOptions(ProviderOptions* options) {
  if (!options) return E_POINTER;
  // Called on this, the window's thread, as Tcl requires.
  *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
  return S_OK;
}

HRESULT Object::GetPatternProvider(PATTERNID pattern, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  if (pattern == uia::VALUE_PATTERN && is(Role::entry)) {
    *out = static_cast<IValueProvider*>(this);
  } else if (pattern == uia::TEXT_PATTERN && is(Role::entry)) {
    *out = static_cast<ITextProvider*>(this);
  } else if (pattern == uia::INVOKE_PATTERN && is(Role::button)) {
    *out = static_cast<IInvokeProvider*>(this);
  } else {
    return S_OK;  // no such pattern: UIA reads the null
  }
  AddRef();
  return S_OK;
}

HRESULT Object::GetPropertyValue(PROPERTYID property, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    const Kind kind = kind_of(element_);
    switch (property) {
      case uia::CONTROL_TYPE: set_int(out, kind.control_type); break;
      case uia::NAME: set_text(out, name()); break;
      case uia::AUTOMATION_ID:
        if (element_) set_text(out, element_->path);
        break;
      case uia::IS_KEYBOARD_FOCUSABLE:
        if (element_) set_bool(out, kind.focusable);
        break;
      case uia::HAS_KEYBOARD_FOCUS:
        if (element_) set_bool(out, kind.focusable && model().focused(*element_));
        break;
      case uia::LABELED_BY:
        if (is(Role::entry)) {
          if (ComPtr<IRawElementProviderSimple> label = host_->provider(element_->prompt)) {
            out->vt = VT_UNKNOWN;
            out->punkVal = label.release();
          }
        }
        break;
      case uia::IS_TEXT_PATTERN_AVAILABLE:
        if (element_) set_bool(out, is(Role::entry));
        break;
      case uia::VALUE_VALUE:
        if (is(Role::entry)) set_text(out, model().text(*element_));
        break;
      case uia::VALUE_IS_READ_ONLY:
        if (is(Role::entry)) set_bool(out, false);
        break;
      case uia::LIVE_SETTING:
        // A result is a live region, politely: where UIA has notifications
        // its changes come as those instead (events.cpp), never as both.
        if (is(Role::result)) set_int(out, uia::LIVE_POLITE);
        break;
      default:
        break;  // VT_EMPTY: the window's own provider answers
    }
    return S_OK;
  });
}

HRESULT Object::get_HostRawElementProvider(IRawElementProviderSimple** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  const Uia* functions = Uia::loaded();
  return functions ? functions->HostProviderFromHwnd(hwnd_, out) : E_FAIL;
}

// --- IRawElementProviderFragment, IRawElementProviderFragmentRoot -----------

HRESULT Object::Navigate(NavigateDirection, IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Parent, siblings and children are windows: UI Automation finds them.
  return host_ ? S_OK : uia::ELEMENT_NOT_AVAILABLE;
}

HRESULT Object::GetRuntimeId(SAFEARRAY** id) {
  if (!id) return E_POINTER;
  *id = nullptr;  // the root of a window: UI Automation makes it from the window
  return host_ ? S_OK : uia::ELEMENT_NOT_AVAILABLE;
}

HRESULT Object::get_BoundingRectangle(UiaRect* out) {
  if (!out) return E_POINTER;
  *out = {};
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  RECT rect;
  if (!GetWindowRect(hwnd_, &rect)) return E_FAIL;
  *out = {static_cast<double>(rect.left), static_cast<double>(rect.top), static_cast<double>(rect.right - rect.left),
          static_cast<double>(rect.bottom - rect.top)};
  return S_OK;
}

HRESULT Object::GetEmbeddedFragmentRoots(SAFEARRAY** roots) {
  if (!roots) return E_POINTER;
  *roots = nullptr;
  return host_ ? S_OK : uia::ELEMENT_NOT_AVAILABLE;
}

HRESULT Object::SetFocus() {
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    // As a click would; the window itself takes no focus of its own.
    if (element_ && kind_of(element_).focusable) model().focus(*element_);
    return S_OK;
  });
}

HRESULT Object::get_FragmentRoot(IRawElementProviderFragmentRoot** root) {
  if (!root) return E_POINTER;
  *root = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  *root = static_cast<IRawElementProviderFragmentRoot*>(this);
  AddRef();
  return S_OK;
}

HRESULT Object::ElementProviderFromPoint(double, double, IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;  // each widget is a window: UI Automation finds it by the point
  return host_ ? S_OK : uia::ELEMENT_NOT_AVAILABLE;
}

HRESULT Object::GetFocus(IRawElementProviderFragment** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return uia::ELEMENT_NOT_AVAILABLE;
  if (element_) return S_OK;  // a widget has nothing inside to focus
  return guarded([&] {
    if (ComPtr<Object> focus = host_->focus_object())
      *out = static_cast<IRawElementProviderFragment*>(focus.release());
    return S_OK;
  });
}

}  // namespace accessible::win
