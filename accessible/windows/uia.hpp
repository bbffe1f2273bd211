// UI Automation as this bridge uses it: its numbers (UIAutomationClient.h),
// the pattern interfaces mingw-w64's headers lack, and UI Automation core's
// functions, looked up at run time: mingw-w64 has no import library for
// them, and a start with no reader should not load the library at all.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <uiautomationcore.h>

namespace accessible::win {

namespace uia {
// Patterns
constexpr int INVOKE_PATTERN = 10000;
constexpr int VALUE_PATTERN = 10002;
constexpr int TEXT_PATTERN = 10014;
// Events
constexpr int FOCUS_CHANGED_EVENT = 20005;
constexpr int TEXT_SELECTION_CHANGED_EVENT = 20014;
constexpr int LIVE_REGION_CHANGED_EVENT = 20024;
// Properties
constexpr int CONTROL_TYPE = 30003;
constexpr int NAME = 30005;
constexpr int HAS_KEYBOARD_FOCUS = 30008;
constexpr int IS_KEYBOARD_FOCUSABLE = 30009;
constexpr int AUTOMATION_ID = 30011;
constexpr int LABELED_BY = 30018;
constexpr int IS_TEXT_PATTERN_AVAILABLE = 30040;
constexpr int VALUE_VALUE = 30045;
constexpr int VALUE_IS_READ_ONLY = 30046;
constexpr int LIVE_SETTING = 30135;
// Control types
constexpr int BUTTON = 50000;
constexpr int EDIT = 50004;
constexpr int TEXT = 50020;
constexpr int WINDOW = 50032;
// LiveSetting
constexpr int LIVE_OFF = 0;
constexpr int LIVE_POLITE = 1;
// A notification's kind and processing
constexpr int NOTIFICATION_KIND_OTHER = 4;
constexpr int NOTIFICATION_CURRENT_THEN_MOST_RECENT = 4;
// The object id a UIA client sends with WM_GETOBJECT (UiaRootObjectId)
constexpr LONG ROOT_OBJECT_ID = -25;
// Errors
constexpr HRESULT ELEMENT_NOT_AVAILABLE = static_cast<HRESULT>(0x80040201);
constexpr HRESULT INVALID_OPERATION = static_cast<HRESULT>(0x80131509);
}  // namespace uia

enum class TextUnit { character = 0, format = 1, word = 2, line = 3, paragraph = 4, page = 5, document = 6 };
enum class Endpoint { start = 0, end = 1 };
struct UiaPoint {
  double x, y;
};

struct IValueProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) = 0;
};
struct IInvokeProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
struct ITextRangeProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* same) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(Endpoint endpoint, ITextRangeProvider* target,
                                                     Endpoint target_endpoint, int* difference) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAttribute(int attribute, VARIANT value, BOOL backward,
                                                  ITextRangeProvider** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case,
                                             ITextRangeProvider** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(int attribute, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(Endpoint endpoint, TextUnit unit, int count, int* moved) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(Endpoint endpoint, ITextRangeProvider* target,
                                                        Endpoint target_endpoint) = 0;
  virtual HRESULT STDMETHODCALLTYPE Select() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) = 0;
};
struct ITextProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child, ITextRangeProvider** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(int* selection) = 0;
};
constexpr IID IID_ValueProvider = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
constexpr IID IID_InvokeProvider = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
constexpr IID IID_TextProvider = {0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};
constexpr IID IID_TextRangeProvider = {0x5347ad7b, 0xc355, 0x46f8, {0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63}};

// UI Automation core's functions, or nullptr where this Windows has none.
struct Uia {
  LRESULT(WINAPI* ReturnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
  HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**);
  HRESULT(WINAPI* RaiseAutomationEvent)(IRawElementProviderSimple*, int);
  HRESULT(WINAPI* RaiseAutomationPropertyChangedEvent)(IRawElementProviderSimple*, int, VARIANT, VARIANT);
  HRESULT(WINAPI* RaiseNotificationEvent)(IRawElementProviderSimple*, int, int, BSTR, BSTR);  // Windows 10 1709+
  HRESULT(WINAPI* DisconnectProvider)(IRawElementProviderSimple*);
  HRESULT(WINAPI* GetReservedNotSupportedValue)(IUnknown**);  // may be missing

  // Loads uiautomationcore.dll the first time; nullptr if it cannot.
  static const Uia* load();
  // The functions if load() has found them, else nullptr: no UIA client
  // has asked yet, so there is nobody to raise an event for.
  static const Uia* loaded();
  // For tests, where Wine cannot deliver UIA's events: from now on load()
  // and loaded() give `functions` (nullptr: UI Automation core's again).
  static void replace(const Uia* functions);
};

// oleacc's functions, looked up when the first MSAA client asks.
struct Oleacc {
  LRESULT(WINAPI* LresultFromObject)(REFIID, WPARAM, LPUNKNOWN);
  HRESULT(WINAPI* CreateStdAccessibleObject)(HWND, LONG, REFIID, void**);
  HRESULT(WINAPI* AccessibleObjectFromWindow)(HWND, DWORD, REFIID, void**);
  static const Oleacc* load();
};

}  // namespace accessible::win
