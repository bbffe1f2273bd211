// A reader may hold a widget's accessible object for as long as it likes:
// after the widget, the window or the whole interpreter has gone, every call
// on it must fail cleanly rather than reach what is gone. In process, so the
// calls reach the object itself, not a proxy that a dead server would fail.
#include "tests/window/app_probe.hpp"
#include "window/app.hpp"

#include <windows.h>
#include <oleacc.h>
#include <uiautomationcore.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int UIA_NAME = 30005;

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

VARIANT self() {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

HWND window_of(tcl::Interp& tk, const char* path) {
  return reinterpret_cast<HWND>(std::stoull(tk.call({"winfo", "id", path}).utf8(), nullptr, 0));
}

// The MSAA object the widget's window hands a reader; the caller owns it.
IAccessible* object_of(HWND hwnd) {
  const LRESULT result = SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  IAccessible* object = nullptr;
  if (result > 0) ObjectFromLresult(result, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&object));
  return object;
}

std::string name_of(IAccessible* object, HRESULT& result) {
  BSTR name = nullptr;
  result = object->get_accName(self(), &name);
  std::string out;
  for (const wchar_t* c = name; c && *c; ++c) out += static_cast<char>(*c < 0x80 ? *c : '?');
  SysFreeString(name);
  return out;
}

TEST(AccessibleLifetime, ObjectsHeldPastTheirWidgetAndTheInterpreterFailCleanly) {
  Com com;
  auto app = std::make_unique<App>();
  tcl::Interp& tk = AppProbe::interp(*app);
  tk.call({"update"});

  IAccessible* entry = object_of(window_of(tk, ".card1.entry"));
  IAccessible* button = object_of(window_of(tk, ".btns.clear"));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(button, nullptr);
  IRawElementProviderSimple* provider = nullptr;
  ASSERT_EQ(entry->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&provider)), S_OK);

  HRESULT result;
  EXPECT_EQ(name_of(entry, result), "?? mil?");  // 输入 mil： with only its ASCII kept
  EXPECT_EQ(result, S_OK);

  // The widget goes; the object stays with its reader.
  tk.call({"destroy", ".card1.entry"});
  name_of(entry, result);
  EXPECT_TRUE(FAILED(result)) << "name of a destroyed entry: " << std::hex << result;
  VARIANT value;
  VariantInit(&value);
  EXPECT_TRUE(FAILED(provider->GetPropertyValue(UIA_NAME, &value)));
  VariantClear(&value);
  EXPECT_TRUE(FAILED(entry->accDoDefaultAction(self())));

  // The button still answers, and its action waits for the event loop.
  EXPECT_EQ(button->accDoDefaultAction(self()), S_OK);
  // The interpreter goes with its pending action and every widget.
  app.reset();
  name_of(button, result);
  EXPECT_TRUE(FAILED(result)) << "name of a button after the interpreter: " << std::hex << result;
  EXPECT_TRUE(FAILED(button->accDoDefaultAction(self())));

  provider->Release();
  entry->Release();
  button->Release();
}

}  // namespace
