// What a UI Automation client hears of the running milmm.exe while the user
// works in it, as Narrator and NVDA listen: the focus moving into each entry
// with a click and through the window with Tab. (Wine 10's GetFocusedElement
// gives a pane with no window whatever has the focus, so the focused element
// UI Automation core finds through the window's GetFocus is checked in
// process instead.)
// It also listens for the mil card's result told as a live region while the
// user types, and says what it heard: milmm tells results as notifications
// where UI Automation core has them, and Wine 10's (a stub) reach no client.
// Needs UI Automation's client object (CLSID_CUIAutomation: Windows, Wine 10;
// Wine 8 has none). Its elements are reached window by window
// (ElementFromHandle), as Wine 10's tree walkers find nothing. Run by
// accessibility.sh, which clicks and types for it ("click X Y", "type TEXT",
// "close" on its standard output). Every check prints "ok: ..." or
// "FAIL: ..."; the exit status is 1 if any failed.
#include <initguid.h>  // the GUIDs of Wine's header, defined here
#include <windows.h>
#include <ole2.h>
#include <uiautomationclient.h>

#include "reader_support.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using reader::check;
using reader::failed;
using reader::passed;
using reader::NO_RESULT;
using reader::Ref;
using reader::say;
using reader::TITLE;
using reader::utf8;

std::string name_of(IUIAutomationElement* element) {
  BSTR name = nullptr;
  if (FAILED(element->get_CurrentName(&name))) return "<error>";
  std::string out = utf8(name);
  SysFreeString(name);
  return out;
}
long type_of(IUIAutomationElement* element) {
  CONTROLTYPEID type = 0;
  return SUCCEEDED(element->get_CurrentControlType(&type)) ? type : -1;
}

// What the client heard: "focus" or "live", the sender's control type and
// name when the event came. Events come on UI Automation's own threads.
struct Heard {
  std::string event;
  long type;
  std::string name;
};
std::mutex heard_lock;
std::vector<Heard> heard;
void record(const char* event, IUIAutomationElement* sender) {
  Heard h{event, sender ? type_of(sender) : -1, sender ? name_of(sender) : "<no sender>"};
  say(std::string("uia: ") + h.event + ": ControlType " + std::to_string(h.type) + " \"" + h.name + "\"");
  std::lock_guard<std::mutex> hold(heard_lock);
  heard.push_back(h);
}
// Whether `event` from such an element came, from the `since`th heard on.
bool was_heard(const std::string& event, long type, const std::string& name, size_t since = 0) {
  std::lock_guard<std::mutex> hold(heard_lock);
  for (size_t i = since; i < heard.size(); ++i)
    if (heard[i].event == event && heard[i].type == type && heard[i].name == name) return true;
  return false;
}
size_t heard_so_far() {
  std::lock_guard<std::mutex> hold(heard_lock);
  return heard.size();
}

// The handlers live as long as the program: their counts are fixed.
template <class Interface, const IID& interface_id>
struct Lasting : Interface {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == interface_id) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};
struct FocusHandler
    : Lasting<IUIAutomationFocusChangedEventHandler, IID_IUIAutomationFocusChangedEventHandler> {
  HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement* sender) override {
    record("focus", sender);
    return S_OK;
  }
};
struct LiveRegionHandler : Lasting<IUIAutomationEventHandler, IID_IUIAutomationEventHandler> {
  HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement* sender, EVENTID event) override {
    if (event == UIA_LiveRegionChangedEventId) record("live", sender);
    return S_OK;
  }
};

// Waits until `done`, or 20 s.
template <class Done>
bool wait_until(Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// One of milmm's windows as an element.
struct Element {
  HWND hwnd;
  Ref<IUIAutomationElement> element;
  long type;
  std::string name;
};
struct Collect {
  IUIAutomation* uia;
  std::vector<Element>* elements;
};
BOOL CALLBACK collect(HWND hwnd, LPARAM data) {
  const Collect& c = *reinterpret_cast<Collect*>(data);
  Ref<IUIAutomationElement> element;
  if (SUCCEEDED(c.uia->ElementFromHandle(hwnd, element.out())) && element.p) {
    const long type = type_of(element.p);
    std::string name = name_of(element.p);
    c.elements->push_back({hwnd, std::move(element), type, std::move(name)});
  }
  return TRUE;
}

constexpr long EDIT = UIA_EditControlTypeId, TEXT = UIA_TextControlTypeId;
// Spelt TreeScope_SubTree by Wine 8's header, TreeScope_Subtree by Wine 10's.
constexpr auto SUBTREE = static_cast<TreeScope>(TreeScope_Element | TreeScope_Children | TreeScope_Descendants);

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Ref<IUIAutomation> uia;
  const HRESULT created = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IUIAutomation, uia.out_any());
  check(SUCCEEDED(created) && uia.p, "UI Automation's client object (CLSID_CUIAutomation)");
  if (!uia.p) return 1;

  HWND top = nullptr;
  wait_until([&] { return (top = FindWindowW(nullptr, TITLE)) != nullptr; });
  check(top != nullptr, "milmm's window is found by its title");
  if (!top) return 1;
  std::vector<Element> elements;
  Collect c{uia.p, &elements};
  collect(top, reinterpret_cast<LPARAM>(&c));
  EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&c));
  auto find = [&](long type, const std::string& name) -> const Element* {
    const Element* found = nullptr;
    RECT best{}, r;
    for (const Element& e : elements) {
      if (e.type != type || e.name != name) continue;
      GetWindowRect(e.hwnd, &r);
      if (!found || r.top < best.top) found = &e, best = r;  // the topmost: the mil card's
    }
    return found;
  };
  const Element* mil_entry = find(EDIT, "输入 mil：");
  const Element* mm_entry = find(EDIT, "输入 mm：");
  const Element* mil_result = find(TEXT, NO_RESULT);
  check(mil_entry && mm_entry && mil_result, "elements for both entries and the mil card's result");
  if (!mil_entry || !mm_entry || !mil_result) return 1;

  FocusHandler focus;
  LiveRegionHandler live;
  check(SUCCEEDED(uia->AddFocusChangedEventHandler(nullptr, &focus)), "AddFocusChangedEventHandler");
  check(SUCCEEDED(uia->AddAutomationEventHandler(UIA_LiveRegionChangedEventId, elements.front().element.p,
                                                 SUBTREE, nullptr, &live)),
        "AddAutomationEventHandler(LiveRegionChanged) on the window's subtree");

  auto click = [&](const Element& e) {
    RECT r{};
    e.element->get_CurrentBoundingRectangle(&r);
    say("click " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2));
  };
  // Each move (asked for after `since` events were heard) is heard as a
  // focus change to the element it reaches.
  auto heard_focus = [&](const std::string& what, size_t since, long type, const std::string& name) {
    check(wait_until([&] { return was_heard("focus", type, name, since); }),
          what + ": a focus change to \"" + name + "\"");
  };
  // First into the mm entry, which has no focus at start whichever element
  // milmm starts in, so that every move below is one.
  size_t since = heard_so_far();
  click(*mm_entry);
  heard_focus("a click into the mm entry", since, EDIT, "输入 mm：");
  since = heard_so_far();
  click(*mil_entry);
  heard_focus("a click into the mil entry", since, EDIT, "输入 mil：");
  say("type 12");
  since = heard_so_far();
  say("key Tab");
  heard_focus("Tab from the mil entry", since, EDIT, "输入 mm：");
  since = heard_so_far();
  say("key Tab");
  heard_focus("a second Tab", since, UIA_ButtonControlTypeId, "清空");
  since = heard_so_far();
  click(*mm_entry);
  heard_focus("a click into the mm entry after two Tabs", since, EDIT, "输入 mm：");

  size_t live_heard = 0;
  {
    std::lock_guard<std::mutex> hold(heard_lock);
    for (const Heard& h : heard) live_heard += h.event == "live";
  }
  say("uia: " + std::to_string(live_heard) + " LiveRegionChanged heard while typing 12");
  uia->RemoveAllEventHandlers();
  say("close");
  say("uia events client: " + std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  return failed ? 1 : 0;
}
