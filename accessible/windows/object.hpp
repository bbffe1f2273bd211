// The Windows side of the accessibility bridge: one COM object per widget
// window that answers both MSAA (IAccessible) and UI Automation
// (IRawElementProviderSimple, with the Value pattern on entries and the
// Invoke pattern on the button). Every answer is read from the Model when it
// is asked; the object holds no text of its own. Once its widget is gone the
// object is disconnected and answers every call with "not available".
//
// UI Automation core is not linked: its functions are looked up the first
// time a UIA client asks a window, so that a start with no reader pays
// nothing for it (and mingw-w64 ships no import library for it).
#pragma once

#include <windows.h>
#include <oleacc.h>
#include <uiautomationcore.h>

#include "accessible/model.hpp"

#include <atomic>
#include <string>
#include <utility>

namespace accessible::win {

// A counted COM reference; the one way this code holds an interface.
template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  // Takes over a reference already counted for it (a fresh object, an out
  // parameter).
  explicit ComPtr(T* owned) noexcept : ptr_(owned) {}
  ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() {
    if (ptr_) ptr_->Release();
  }

  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  // Where a function writes a new reference; drops the one held before.
  T** put() noexcept {
    *this = ComPtr();
    return &ptr_;
  }

 private:
  T* ptr_ = nullptr;
};

// UI Automation's pattern interfaces, which mingw-w64's headers lack.
struct IValueProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) = 0;
};
struct IInvokeProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
constexpr IID IID_ValueProvider = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
constexpr IID IID_InvokeProvider = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};

// UI Automation core's functions, or nullptr where this Windows has none.
struct Uia {
  LRESULT(WINAPI* ReturnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
  HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**);
  HRESULT(WINAPI* RaiseAutomationEvent)(IRawElementProviderSimple*, int);
  HRESULT(WINAPI* RaiseAutomationPropertyChangedEvent)(IRawElementProviderSimple*, int, VARIANT, VARIANT);
  HRESULT(WINAPI* RaiseNotificationEvent)(IRawElementProviderSimple*, int, int, BSTR, BSTR);  // Windows 10 1709+
  HRESULT(WINAPI* DisconnectProvider)(IRawElementProviderSimple*);

  // Loads uiautomationcore.dll the first time; nullptr if it cannot.
  static const Uia* load();
  // The functions if load() has found them, else nullptr: no UIA client
  // has asked yet, so there is nobody to raise an event for.
  static const Uia* loaded();
};

// oleacc's functions, looked up when the first MSAA client asks.
struct Oleacc {
  LRESULT(WINAPI* LresultFromObject)(REFIID, WPARAM, LPUNKNOWN);
  HRESULT(WINAPI* CreateStdAccessibleObject)(HWND, LONG, REFIID, void**);
  HRESULT(WINAPI* AccessibleObjectFromWindow)(HWND, DWORD, REFIID, void**);
  static const Oleacc* load();
};

// What an object asks of the bridge that made it.
class Host {
 public:
  virtual Model& model() = 0;
  // The UIA provider of the element of Tk path `path`, if it has one yet.
  virtual ComPtr<IRawElementProviderSimple> provider(const std::string& path) = 0;
  // Runs the button's action once the caller has had its answer.
  virtual void press_later(const Element& element) = 0;

 protected:
  ~Host() = default;
};

// One widget's window to MSAA and UIA; `element` is nullptr for the
// application's window, named by its title.
class Object final : public IAccessible,
                     public IRawElementProviderSimple,
                     public IValueProvider,
                     public IInvokeProvider {
 public:
  static ComPtr<Object> make(Host& host, const Element* element, HWND hwnd);
  Object(Host& host, const Element* element, HWND hwnd) : host_(&host), element_(element), hwnd_(hwnd) {}

  // The widget is gone: every later call fails as "not available", and no
  // remote client keeps a connection to this object.
  void disconnect();
  IAccessible* accessible() { return this; }
  IRawElementProviderSimple* provider() { return this; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch: no type information; clients call IAccessible directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // IAccessible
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

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override;
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override;

  // IValueProvider (entries)
  HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) override;

  // IInvokeProvider (the button)
  HRESULT STDMETHODCALLTYPE Invoke() override;

 private:
  bool is(Role role) const { return element_ && element_->role == role; }
  std::string name() const;
  // The system's own object for this window's client area, for what it
  // knows better: parent, children, navigation. May be null.
  IAccessible* standard();

  std::atomic<ULONG> references_{1};
  Host* host_;  // null once disconnected
  const Element* element_;
  HWND hwnd_;
  ComPtr<IAccessible> standard_;
  bool standard_tried_ = false;
};

// UTF-8 and UTF-16, as Windows wants its text.
std::wstring utf16(const std::string& utf8);
std::string utf8(const wchar_t* utf16);

}  // namespace accessible::win
