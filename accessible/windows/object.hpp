// The Windows side of the accessibility bridge: one COM object per widget
// window that answers both MSAA (IAccessible) and UI Automation
// (IRawElementProviderSimple, with the Value and Text patterns on entries
// and the Invoke pattern on the button). Every answer is read from the
// Model when it is asked; the object holds no text of its own. Once its
// widget is gone the object is disconnected and answers every call with
// "not available". Its methods live one file per interface: object.cpp
// (COM and UIA's element), msaa.cpp, value.cpp, invoke.cpp, text.cpp.
#pragma once

#include "accessible/model.hpp"
#include "accessible/windows/com.hpp"
#include "accessible/windows/uia.hpp"

#include <oleacc.h>

#include <optional>
#include <string>

namespace accessible::win {

class Object;

// What an object asks of the bridge that made it.
class Host {
 public:
  virtual Model& model() = 0;
  // The object of the element with Tk's keyboard focus, if it has one yet.
  virtual ComPtr<Object> focus_object() = 0;
  // The UIA provider of the element of Tk path `path`, if it has one yet.
  virtual ComPtr<IRawElementProviderSimple> provider(const std::string& path) = 0;
  // Runs the button's action once the caller has had its answer.
  virtual void press_later(const Element& element) = 0;

 protected:
  ~Host() = default;
};

// One widget's window to MSAA and UIA; `element` is nullptr for the
// application's window, named by its title: the wrapper that holds the
// title bar and "." inside it, which keeps Windows' keyboard focus
// whichever widget has Tk's. So a window's object gives the element with
// Tk's focus as its focus (MSAA's accFocus, UIA's GetFocus).
class Object final : public IAccessible,
                     public IRawElementProviderSimple,
                     public IRawElementProviderFragment,
                     public IRawElementProviderFragmentRoot,
                     public IValueProvider,
                     public IInvokeProvider,
                     public ITextProvider,
                     public Counted<Object> {
 public:
  static ComPtr<Object> make(Host& host, const Element* element, HWND hwnd);
  Object(Host& host, const Element* element, HWND hwnd)
      : host_(&host), element_(element), role_(element ? std::optional(element->role) : std::nullopt), hwnd_(hwnd) {}

  // The widget is gone: every later call fails as "not available", and no
  // remote client keeps a connection to this object or its caret.
  void disconnect();
  IAccessible* accessible() { return this; }
  IRawElementProviderSimple* provider() { return this; }
  // An entry's caret to MSAA (OBJID_CARET); null for other elements.
  IAccessible* caret();

  // For the text ranges and the caret, which answer for this object.
  bool connected() const { return host_ != nullptr; }
  Model& model() const { return host_->model(); }
  const Element& element() const { return *element_; }
  HWND hwnd() const { return hwnd_; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release_ref(); }

  // IDispatch: no type information; clients call IAccessible directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // IAccessible (msaa.cpp)
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

  // IRawElementProviderSimple (object.cpp)
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override;

  // IRawElementProviderFragment, IRawElementProviderFragmentRoot
  // (object.cpp): every element is the root of its own window, which UI
  // Automation walks through the windows; a window's root gives the focus.
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override;
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* rect) override;
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override;
  HRESULT STDMETHODCALLTYPE SetFocus() override;
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** root) override;
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override;
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override;

  // IValueProvider, entries (value.cpp)
  HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) override;

  // IInvokeProvider, the button (invoke.cpp)
  HRESULT STDMETHODCALLTYPE Invoke() override;

  // ITextProvider, entries (text.cpp; its ranges in range.cpp)
  HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) override;
  HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** ranges) override;
  HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child, ITextRangeProvider** out) override;
  HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider** out) override;
  HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) override;
  HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(int* selection) override;

 private:
  // From the role kept here, not the element, which may be gone with its
  // model while a reader still holds this object.
  bool is(Role role) const { return role_ == role; }
  // A new reference to this object, for what is made from it.
  ComPtr<Object> self() {
    AddRef();
    return ComPtr<Object>(this);
  }
  std::string name() const;
  // The system's own object for this window's client area, for what it
  // knows better: parent, children, navigation. May be null.
  IAccessible* standard();

  Host* host_;  // null once disconnected
  const Element* element_;  // read only while connected
  std::optional<Role> role_;  // none for the application's window
  HWND hwnd_;
  ComPtr<IAccessible> standard_;
  bool standard_tried_ = false;
  ComPtr<IAccessible> caret_;  // an entry's, made when first asked
};

}  // namespace accessible::win
