#include "accessible/windows/object.hpp"

#include <exception>
#include <memory>

namespace accessible::win {

namespace {

// UI Automation's numbers (UIAutomationClient.h), which mingw-w64 lacks.
constexpr int UIA_INVOKE_PATTERN = 10000;
constexpr int UIA_VALUE_PATTERN = 10002;
constexpr int UIA_CONTROL_TYPE = 30003;
constexpr int UIA_NAME = 30005;
constexpr int UIA_HAS_KEYBOARD_FOCUS = 30008;
constexpr int UIA_IS_KEYBOARD_FOCUSABLE = 30009;
constexpr int UIA_AUTOMATION_ID = 30011;
constexpr int UIA_LABELED_BY = 30018;
constexpr int UIA_VALUE_VALUE = 30045;
constexpr int UIA_VALUE_IS_READ_ONLY = 30046;
constexpr int UIA_LIVE_SETTING = 30135;
constexpr int UIA_BUTTON = 50000;
constexpr int UIA_EDIT = 50004;
constexpr int UIA_TEXT = 50020;
constexpr int UIA_WINDOW = 50032;
constexpr int LIVE_POLITE = 1;
constexpr HRESULT ELEMENT_NOT_AVAILABLE = static_cast<HRESULT>(0x80040201);

bool is_self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

BSTR bstr(const std::string& text) {
  const std::wstring wide = utf16(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

void set_int(VARIANT* out, int value) {
  out->vt = VT_I4;
  out->lVal = value;
}
void set_bool(VARIANT* out, bool value) {
  out->vt = VT_BOOL;
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Runs `answer` for a COM caller: a Tcl error or any other exception
// becomes E_FAIL, never an unwinding through the caller's frames.
template <class Answer>
HRESULT guarded(Answer answer) noexcept {
  try {
    return answer();
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

}  // namespace

std::wstring utf16(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string utf8(const wchar_t* utf16) {
  if (!utf16) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

ComPtr<Object> Object::make(Host& host, const Element* element, HWND hwnd) {
  // Counted from 1; the last Release ends it (see Release).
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
}

// --- IUnknown ---------------------------------------------------------------

HRESULT Object::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
    *out = static_cast<IAccessible*>(this);
  } else if (iid == __uuidof(IRawElementProviderSimple)) {
    *out = static_cast<IRawElementProviderSimple*>(this);
  } else if (iid == IID_ValueProvider && is(Role::entry)) {
    *out = static_cast<IValueProvider*>(this);
  } else if (iid == IID_InvokeProvider && is(Role::button)) {
    *out = static_cast<IInvokeProvider*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG Object::AddRef() { return ++references_; }

ULONG Object::Release() {
  const ULONG left = --references_;
  if (left == 0) std::unique_ptr<Object> last(this);  // made by make()
  return left;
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

// --- IAccessible ------------------------------------------------------------

std::string Object::name() const {
  Model& model = host_->model();
  return element_ ? model.name(*element_) : model.title();
}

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
    *out = bstr(host_->model().text(*element_));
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
  int role = ROLE_SYSTEM_CLIENT;  // the application's window
  if (element_) {
    switch (element_->role) {
      case Role::text:
      case Role::result: role = ROLE_SYSTEM_STATICTEXT; break;
      case Role::entry: role = ROLE_SYSTEM_TEXT; break;
      case Role::button: role = ROLE_SYSTEM_PUSHBUTTON; break;
    }
  }
  set_int(out, role);
  return S_OK;
}

HRESULT Object::get_accState(VARIANT child, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  if (!host_) return CO_E_OBJNOTCONNECTED;
  if (!is_self(child)) return E_INVALIDARG;
  return guarded([&] {
    long state = 0;
    if (is(Role::entry) || is(Role::button)) {
      state |= STATE_SYSTEM_FOCUSABLE;
      if (host_->model().focused(*element_)) state |= STATE_SYSTEM_FOCUSED;
    } else if (element_) {
      state |= STATE_SYSTEM_READONLY;
    }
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
    if (element_ && host_->model().focused(*element_)) set_int(out, CHILDID_SELF);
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

HRESULT Object::accSelect(long, VARIANT) {
  return host_ ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
}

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
  if (!host_) return ELEMENT_NOT_AVAILABLE;
  if (pattern == UIA_VALUE_PATTERN && is(Role::entry)) {
    *out = static_cast<IValueProvider*>(this);
  } else if (pattern == UIA_INVOKE_PATTERN && is(Role::button)) {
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
  if (!host_) return ELEMENT_NOT_AVAILABLE;
  return guarded([&] {
    Model& model = host_->model();
    const bool focusable = is(Role::entry) || is(Role::button);
    switch (property) {
      case UIA_CONTROL_TYPE: {
        int type = UIA_WINDOW;
        if (element_) {
          switch (element_->role) {
            case Role::text:
            case Role::result: type = UIA_TEXT; break;
            case Role::entry: type = UIA_EDIT; break;
            case Role::button: type = UIA_BUTTON; break;
          }
        }
        set_int(out, type);
        break;
      }
      case UIA_NAME:
        out->vt = VT_BSTR;
        out->bstrVal = bstr(name());
        break;
      case UIA_AUTOMATION_ID:
        if (element_) {
          out->vt = VT_BSTR;
          out->bstrVal = bstr(element_->path);
        }
        break;
      case UIA_IS_KEYBOARD_FOCUSABLE:
        if (element_) set_bool(out, focusable);
        break;
      case UIA_HAS_KEYBOARD_FOCUS:
        if (element_) set_bool(out, focusable && model.focused(*element_));
        break;
      case UIA_LABELED_BY:
        if (is(Role::entry)) {
          if (ComPtr<IRawElementProviderSimple> label = host_->provider(element_->label)) {
            out->vt = VT_UNKNOWN;
            out->punkVal = label.get();
            out->punkVal->AddRef();
          }
        }
        break;
      case UIA_VALUE_VALUE:
        if (is(Role::entry)) {
          out->vt = VT_BSTR;
          out->bstrVal = bstr(model.text(*element_));
        }
        break;
      case UIA_VALUE_IS_READ_ONLY:
        if (is(Role::entry)) set_bool(out, false);
        break;
      case UIA_LIVE_SETTING:
        // A result is a live region: readers speak its changes, politely,
        // while the user stays in the entry.
        if (is(Role::result)) set_int(out, LIVE_POLITE);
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
  if (!host_) return ELEMENT_NOT_AVAILABLE;
  const Uia* uia = Uia::loaded();
  return uia ? uia->HostProviderFromHwnd(hwnd_, out) : E_FAIL;
}

// --- IValueProvider ---------------------------------------------------------

HRESULT Object::SetValue(LPCWSTR value) {
  if (!host_) return ELEMENT_NOT_AVAILABLE;
  if (!is(Role::entry)) return E_NOTIMPL;
  // As an object, never as script: whatever a client sends stays text.
  return guarded([&] {
    host_->model().set_text(*element_, tcl::Obj(utf8(value)));
    return S_OK;
  });
}

HRESULT Object::get_Value(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!host_) return ELEMENT_NOT_AVAILABLE;
  if (!is(Role::entry)) return E_NOTIMPL;
  return guarded([&] {
    *out = bstr(host_->model().text(*element_));
    return S_OK;
  });
}

HRESULT Object::get_IsReadOnly(BOOL* read_only) {
  if (!read_only) return E_POINTER;
  if (!host_) return ELEMENT_NOT_AVAILABLE;
  *read_only = FALSE;
  return S_OK;
}

// --- IInvokeProvider --------------------------------------------------------

HRESULT Object::Invoke() {
  if (!host_) return ELEMENT_NOT_AVAILABLE;
  if (!is(Role::button)) return E_NOTIMPL;
  host_->press_later(*element_);
  return S_OK;
}

}  // namespace accessible::win
