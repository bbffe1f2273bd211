// The Object's IAccessible: what MSAA readers ask of a widget's window.
#include "accessible/windows/object.hpp"

#include "accessible/windows/roles.hpp"

namespace accessible::win {

std::string Object::name() const { return element_ ? model().name(*element_) : model().title(); }

IAccessible* Object::standard() {
  if (!standard_tried_ && host_) {
    standard_tried_ = true;
    if (const Oleacc* oleacc = Oleacc::load())
      oleacc->CreateStdAccessibleObject(hwnd_, OBJID_CLIENT, __uuidof(IAccessible),
                                        reinterpret_cast<void**>(standard_.put()));
  }
  return standard_.get();
}

HRESULT Object::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!host_) return CO_E_OBJNOTCONNECTED;
  // The system's object for this same window, whose parent is the parent
  // window's: the tree of windows is the tree readers walk.
  const Oleacc* oleacc = Oleacc::load();
  if (!oleacc) return E_FAIL;
  return oleacc->AccessibleObjectFromWindow(hwnd_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                            reinterpret_cast<void**>(parent));
}

HRESULT Object::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!host_) return CO_E_OBJNOTCONNECTED;
  // Only the application's window has children: the widgets' windows.
  if (!element_ && standard()) return standard()->get_accChildCount(count);
  return S_OK;
}

HRESULT Object::get_accChild(VARIANT child, IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!element_ && standard()) return standard()->get_accChild(child, out);
  return E_INVALIDARG;
}

HRESULT Object::get_accName(VARIANT child, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  return guarded([&] {
    *out = bstr(name());
    return S_OK;
  });
}

HRESULT Object::get_accValue(VARIANT child, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  if (!is(Role::entry)) return DISP_E_MEMBERNOTFOUND;
  return guarded([&] {
    *out = bstr(model().text(*element_));
    return S_OK;
  });
}

HRESULT Object::get_accDescription(VARIANT, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return host_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT Object::get_accRole(VARIANT child, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  set_int(out, static_cast<int>(kind_of(element_).msaa_role));
  return S_OK;
}

HRESULT Object::get_accState(VARIANT child, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  return guarded([&] {
    const Kind kind = kind_of(element_);
    long state = 0;
    if (kind.focusable) {
      state |= STATE_SYSTEM_FOCUSABLE;
      if (model().focused(*element_)) state |= STATE_SYSTEM_FOCUSED;
    }
    if (kind.read_only) state |= STATE_SYSTEM_READONLY;
    if (!IsWindowVisible(hwnd_)) state |= STATE_SYSTEM_INVISIBLE;
    set_int(out, static_cast<int>(state));
    return S_OK;
  });
}

HRESULT Object::get_accHelp(VARIANT, BSTR* out) {
  if (out) *out = nullptr;
  return host_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT Object::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return host_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT Object::get_accKeyboardShortcut(VARIANT, BSTR* out) {
  if (out) *out = nullptr;
  return host_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT Object::get_accFocus(VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!host_) return CO_E_OBJNOTCONNECTED;
  return guarded([&] {
    if (element_) {
      if (model().focused(*element_)) set_int(out, CHILDID_SELF);
    } else if (ComPtr<Object> focus = host_->focus_object()) {
      // The window's focus is the widget with Tk's focus, wherever
      // Windows' own focus is.
      out->vt = VT_DISPATCH;
      out->pdispVal = focus.release()->accessible();
    } else if (::GetFocus() == hwnd_) {
      set_int(out, CHILDID_SELF);  // "." itself, as Tk starts
    }
    return S_OK;
  });
}

HRESULT Object::get_accSelection(VARIANT* out) {
  if (out) VariantInit(out);
  return host_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT Object::get_accDefaultAction(VARIANT child, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  if (!is(Role::button)) return S_FALSE;
  *out = bstr("按下");  // "press", as Windows names a button's action
  return S_OK;
}

HRESULT Object::accSelect(long, VARIANT) { return host_ ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED; }

HRESULT Object::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  RECT rect;
  if (!GetWindowRect(hwnd_, &rect)) return E_FAIL;
  *left = rect.left;
  *top = rect.top;
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  return S_OK;
}

HRESULT Object::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  if (!host_) return CO_E_OBJNOTCONNECTED;
  return standard() ? standard()->accNavigate(direction, start, end) : E_NOTIMPL;
}

HRESULT Object::accHitTest(long x, long y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!element_ && standard()) return standard()->accHitTest(x, y, child);
  RECT rect;
  if (!GetWindowRect(hwnd_, &rect)) return E_FAIL;
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return S_FALSE;
  set_int(child, CHILDID_SELF);
  return S_OK;
}

HRESULT Object::accDoDefaultAction(VARIANT child) {
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  if (!is(Role::button)) return DISP_E_MEMBERNOTFOUND;
  host_->press_later(*element_);
  return S_OK;
}

HRESULT Object::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }

HRESULT Object::put_accValue(VARIANT child, BSTR value) {
  if (!is_self(child)) return E_INVALIDARG;
  return SetValue(value);
}

}  // namespace accessible::win
