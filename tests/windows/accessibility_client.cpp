// A screen reader's view of the running milmm.exe, from another process, as
// a reader on Windows gets it: MSAA objects from AccessibleObjectFromWindow
// on each of its windows, walked in the order a reader walks them, UI
// Automation properties through UI Automation core's client functions, and
// the WinEvents an out-of-context hook hears while the user moves through
// the window and types into both cards and clears them, counted, and where
// a reader that follows Windows' focus finds the keyboard after each move. Run by accessibility.sh, which does the clicking and
// typing this asks for on its standard output:
//   "click X Y"  a click at screen pixel X, Y
//   "type TEXT"  TEXT typed where the keyboard focus is
//   "key KEY"    KEY (an X keysym, such as Tab) pressed there
//   "close"      close milmm's window; this then checks the object it holds
// Every check prints "ok: ..." or "FAIL: ..."; the last line counts them,
// and the exit status is 1 if any failed.
#include "reader_support.hpp"
#include "uia_ids.hpp"

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using reader::check;
using reader::failed;
using reader::FOCUS_AT_START;
using reader::NO_RESULT;
using reader::passed;
using reader::Ref;
using reader::say;
using reader::self;
using reader::TITLE;
using reader::utf8;

// A BSTR answer of `object`, as UTF-8; "<error 0x...>" when it fails.
template <class Get>
std::string text_of(IAccessible* object, Get get) {
  BSTR text = nullptr;
  const HRESULT result = (object->*get)(self(), &text);
  if (FAILED(result)) {
    char error[32];
    std::snprintf(error, sizeof error, "<error 0x%08lx>", static_cast<unsigned long>(result));
    return error;
  }
  std::string out = utf8(text);
  SysFreeString(text);
  return out;
}
std::string name_of(IAccessible* o) { return text_of(o, &IAccessible::get_accName); }
std::string value_of(IAccessible* o) { return text_of(o, &IAccessible::get_accValue); }
long role_of(IAccessible* object) {
  VARIANT role;
  VariantInit(&role);
  if (FAILED(object->get_accRole(self(), &role)) || role.vt != VT_I4) return -1;
  return role.lVal;
}
long state_of(IAccessible* object) {
  VARIANT state;
  VariantInit(&state);
  if (FAILED(object->get_accState(self(), &state)) || state.vt != VT_I4) return 0;
  return state.lVal;
}

// One of milmm's windows and its MSAA object.
struct Window {
  HWND hwnd;
  IAccessible* object;  // owned by `objects` below
  long role;
  std::string name;
};
std::vector<Window> windows;
std::vector<Ref<IAccessible>> objects(64);

void collect(HWND hwnd) {
  if (windows.size() >= objects.size()) return;
  Ref<IAccessible>& object = objects[windows.size()];
  const HRESULT result =
      AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), object.out_any());
  if (SUCCEEDED(result) && object.p) {
    windows.push_back({hwnd, object.p, role_of(object.p), name_of(object.p)});
  } else {
    char line[64];
    std::snprintf(line, sizeof line, "msaa: no object for a window (0x%08lx)", static_cast<unsigned long>(result));
    say(line);
  }
}

// Each window, then its child windows from the top of the stacking order
// down (GW_CHILD, then GW_HWNDNEXT), as a reader reads a whole window and
// as the system's own object for a window gives its children.
void walk(HWND hwnd) {
  collect(hwnd);
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) walk(child);
}

const Window* find(long role, const std::string& name) {
  for (const Window& window : windows)
    if (window.role == role && window.name == name) return &window;
  return nullptr;
}

// --- What an out-of-context WinEvent hook hears -----------------------------
struct Event {
  DWORD event;
  HWND hwnd;
  LONG object;
  std::string name;  // a focus event's: the object it names, as a reader asks
};
std::vector<Event> events;
void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  // Kept in the order heard: asking for the object lets the next event in
  // while this one waits for its answer.
  const size_t at = events.size();
  events.push_back({event, hwnd, object, {}});
  if (event == EVENT_OBJECT_FOCUS) {
    Ref<IAccessible> focused;
    VARIANT id;
    VariantInit(&id);
    if (SUCCEEDED(AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child), focused.out(),
                                            &id)) &&
        focused.p) {
      BSTR text = nullptr;
      focused->get_accName(id, &text);
      events[at].name = utf8(text);
      SysFreeString(text);
    }
    VariantClear(&id);
  }
}
// The names of the focus events heard from event `since` on.
std::vector<std::string> focus_events(size_t since) {
  std::vector<std::string> names;
  for (size_t i = since; i < events.size(); ++i)
    if (events[i].event == EVENT_OBJECT_FOCUS) names.push_back(events[i].name);
  return names;
}
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "\"" : ", \"") + name + "\"";
  return out.empty() ? "none" : out;
}
int count(DWORD event, HWND hwnd, LONG object = OBJID_CLIENT) {
  int n = 0;
  for (const Event& e : events)
    if (e.event == event && e.hwnd == hwnd && e.object == object) ++n;
  return n;
}

// Pumps messages (the hook's calls arrive with them) until `done` or 20 s.
template <class Done>
bool wait_until(Done done) {
  const ULONGLONG end = GetTickCount64() + 20000;
  while (!done()) {
    if (GetTickCount64() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

// --- Where a reader that follows Windows' focus finds the keyboard ----------
// Windows' focus window (GetGUIThreadInfo), its MSAA object's accFocus, and
// the caret of that window: what Narrator's and JAWS's view starts from.
struct Focus {
  std::string window;  // the focus window's object's name
  std::string focus;   // what its accFocus names; the window's own name for CHILDID_SELF
  std::string caret;   // the object whose caret the focus window gives, or "none"
};
Focus focus_of(DWORD thread) {
  Focus out{"<no focus window>", "none", "none"};
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return out;
  Ref<IAccessible> window;
  if (FAILED(AccessibleObjectFromWindow(info.hwndFocus, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        window.out_any())) ||
      !window.p)
    return out;
  out.window = name_of(window.p);
  VARIANT focus;
  VariantInit(&focus);
  window->get_accFocus(&focus);
  if (focus.vt == VT_I4 && focus.lVal == CHILDID_SELF) out.focus = out.window;
  if (focus.vt == VT_DISPATCH && focus.pdispVal) {
    Ref<IAccessible> focused;
    if (SUCCEEDED(focus.pdispVal->QueryInterface(__uuidof(IAccessible), focused.out_any())))
      out.focus = name_of(focused.p);
  }
  VariantClear(&focus);
  Ref<IAccessible> caret;
  Ref<IDispatch> parent;
  Ref<IAccessible> owner;
  if (SUCCEEDED(AccessibleObjectFromWindow(info.hwndFocus, static_cast<DWORD>(OBJID_CARET), __uuidof(IAccessible),
                                           caret.out_any())) &&
      caret.p && role_of(caret.p) == ROLE_SYSTEM_CARET && SUCCEEDED(caret->get_accParent(parent.out())) &&
      parent.p && SUCCEEDED(parent->QueryInterface(__uuidof(IAccessible), owner.out_any())))
    out.caret = name_of(owner.p);
  return out;
}

// --- UI Automation core's client side, looked up as mingw has no import
// library for it --------------------------------------------------------------
using HUIANODE = void*;
struct UiaClient {
  HRESULT(WINAPI* NodeFromHandle)(HWND, HUIANODE*);
  HRESULT(WINAPI* GetPropertyValue)(HUIANODE, int, VARIANT*);
  BOOL(WINAPI* NodeRelease)(HUIANODE);
};
template <class F>
bool lookup(HMODULE module, const char* name, F& f) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return f != nullptr;
}

using uia_id::CONTROL_TYPE, uia_id::NAME, uia_id::LABELED_BY, uia_id::LIVE_SETTING;

std::string uia_text(const UiaClient& uia, HUIANODE node, int property) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(uia.GetPropertyValue(node, property, &v))) return "<error>";
  std::string out = v.vt == VT_BSTR ? utf8(v.bstrVal) : "<vt " + std::to_string(v.vt) + ">";
  VariantClear(&v);
  return out;
}
long uia_int(const UiaClient& uia, HUIANODE node, int property) {
  VARIANT v;
  VariantInit(&v);
  if (FAILED(uia.GetPropertyValue(node, property, &v))) return -1;
  const long out = v.vt == VT_I4 ? v.lVal : -1;
  VariantClear(&v);
  return out;
}

void check_uia(const Window& mil_entry, const Window& mil_result, const Window& clear, HWND top) {
  HMODULE module = LoadLibraryW(L"uiautomationcore.dll");
  UiaClient uia{};
  if (!module || !lookup(module, "UiaNodeFromHandle", uia.NodeFromHandle) ||
      !lookup(module, "UiaGetPropertyValue", uia.GetPropertyValue) ||
      !lookup(module, "UiaNodeRelease", uia.NodeRelease)) {
    check(false, "UI Automation core's client functions");
    return;
  }
  auto node_of = [&](HWND hwnd) {
    HUIANODE node = nullptr;
    return SUCCEEDED(uia.NodeFromHandle(hwnd, &node)) ? node : nullptr;
  };
  const struct {
    const char* what;
    HWND hwnd;
    long control_type;
    std::string name;
    long live;  // -1: not asked
  } cases[] = {
      {"the window", top, 50032, utf8(TITLE), -1},
      {"the mil entry", mil_entry.hwnd, 50004, "输入 mil：", -1},
      {"the mil result", mil_result.hwnd, 50020, NO_RESULT, 1},
      {"Clear", clear.hwnd, 50000, "清空", -1},
  };
  for (const auto& c : cases) {
    HUIANODE node = node_of(c.hwnd);
    if (!node) {
      check(false, std::string("UIA: a node for ") + c.what);
      continue;
    }
    const long type = uia_int(uia, node, CONTROL_TYPE);
    const std::string name = uia_text(uia, node, NAME);
    say(std::string("uia: ") + c.what + ": ControlType " + std::to_string(type) + ", Name \"" + name + "\"");
    check(type == c.control_type && name == c.name,
          std::string("UIA: ") + c.what + " is ControlType " + std::to_string(c.control_type) + " \"" + c.name + "\"");
    if (c.live >= 0) {
      const long live = uia_int(uia, node, LIVE_SETTING);
      check(live == c.live, std::string("UIA: ") + c.what + " has LiveSetting " + std::to_string(c.live) +
                                " (polite), got " + std::to_string(live));
    }
    if (c.hwnd == mil_entry.hwnd) {
      VARIANT label;
      VariantInit(&label);
      const HRESULT got = uia.GetPropertyValue(node, LABELED_BY, &label);
      std::string label_name = "<none: " + std::to_string(got) + ", vt " + std::to_string(label.vt) + ">";
      // An element comes as a node: VT_UNKNOWN on Windows, Wine's handle as VT_I8.
      HUIANODE label_node = nullptr;
      if (SUCCEEDED(got) && label.vt == VT_UNKNOWN) label_node = label.punkVal;
      if (SUCCEEDED(got) && label.vt == VT_I8) label_node = reinterpret_cast<HUIANODE>(label.llVal);
      if (label_node) label_name = uia_text(uia, label_node, NAME);
      if (label.vt == VT_I8 && label_node) uia.NodeRelease(label_node);
      VariantClear(&label);
      check(label_name == "输入 mil：", "UIA: the mil entry is LabeledBy its prompt, got \"" + label_name + "\"");
    }
    uia.NodeRelease(node);
  }
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HWND top = nullptr;
  wait_until([&] { return (top = FindWindowW(nullptr, TITLE)) != nullptr; });
  if (!top) {
    check(false, "milmm's window is found by its title");
    return 1;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(top, &process);

  // --- The tree: every window's MSAA object -----------------------------------
  walk(top);
  std::string order;  // what a reader meets, windows with a name only
  for (const Window& w : windows) {
    say("msaa: role " + std::to_string(w.role) + " \"" + w.name + "\"" +
        (w.role == ROLE_SYSTEM_TEXT ? " value \"" + value_of(w.object) + "\"" : ""));
    if (!w.name.empty() && w.name != utf8(TITLE)) order += (order.empty() ? "" : " | ") + w.name;
  }
  say("reading order: " + order);
  // As a sighted user reads it: the heading, each card from its prompt to
  // its unit, the button, the hint, the footer; a result is named as it is
  // said. The window's own two ("." and the wrapper) are named by its title.
  const std::string visual_order =
      "mil ⇄ mm 英制 / 公制转换 | 输入 mil： | 输入 mil： | =  | 无结果 | mm | 输入 mm： | 输入 mm： | =  | 无结果 | mil | 清空 | "
      "换算关系：1 mil = 0.0254 mm（1 mil = 1/1000 英寸） | milmm换算站 example.com";
  check(order == visual_order, "a reader walking the window meets it in the order it is read");
  check(!windows.empty() && windows.front().hwnd == top && windows.front().role == ROLE_SYSTEM_CLIENT &&
            windows.front().name == utf8(TITLE),
        "the window is named by its title");
  for (const char* text : {"mil ⇄ mm 英制 / 公制转换", "输入 mil：", "输入 mm：", "mil", "mm",
                           "换算关系：1 mil = 0.0254 mm（1 mil = 1/1000 英寸）", "milmm换算站 example.com"})
    check(find(ROLE_SYSTEM_STATICTEXT, text) != nullptr, std::string("static text \"") + text + "\"");
  const Window* mil_entry = find(ROLE_SYSTEM_TEXT, "输入 mil：");
  const Window* mm_entry = find(ROLE_SYSTEM_TEXT, "输入 mm：");
  check(mil_entry && value_of(mil_entry->object).empty(), "an editable text \"输入 mil：\", empty");
  check(mm_entry && value_of(mm_entry->object).empty(), "an editable text \"输入 mm：\", empty");
  std::vector<const Window*> results;
  for (const Window& w : windows)
    if (w.role == ROLE_SYSTEM_STATICTEXT && w.name == NO_RESULT) results.push_back(&w);
  check(results.size() == 2, "two results named \"无结果\", found " + std::to_string(results.size()));
  const Window* clear = find(ROLE_SYSTEM_PUSHBUTTON, "清空");
  check(clear && text_of(clear->object, &IAccessible::get_accDefaultAction) == "按下",
        "a push button \"清空\" with a default action");
  if (!mil_entry || !mm_entry || results.size() != 2 || !clear) {
    say("accessibility client: " + std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
    return 1;
  }
  // The mil card is above the mm card.
  RECT a, b;
  GetWindowRect(results[0]->hwnd, &a);
  GetWindowRect(results[1]->hwnd, &b);
  const Window& mil_result = a.top < b.top ? *results[0] : *results[1];
  const Window& mm_result = a.top < b.top ? *results[1] : *results[0];

  check_uia(*mil_entry, mil_result, *clear, top);

  // --- Moving through the window and typing, as a reader hears it -----------
  const DWORD thread = GetWindowThreadProcessId(top, nullptr);
  // After each move: where Windows' focus leads a reader, and the focus
  // events heard since `mark`: one, naming the element now focused.
  auto moved_to = [&](const std::string& what, const std::string& name, bool caret, size_t mark) {
    const Focus seen = focus_of(thread);
    say("msaa: " + what + ": focus window \"" + seen.window + "\", its accFocus \"" + seen.focus +
        "\", its caret in " + (seen.caret == "none" ? "none" : "\"" + seen.caret + "\"") +
        (mark == SIZE_MAX ? "" : "; focus events heard: " + joined(focus_events(mark))));
    check(seen.window == utf8(TITLE) && seen.focus == name,
          what + ": Windows' focus window is the window, named by its title, and its accFocus is \"" + name + "\"");
    check(seen.caret == (caret ? name : "none"),
          what + ": the focus window's caret is " + (caret ? "\"" + name + "\"'s" : "none"));
    if (mark != SIZE_MAX)
      check(focus_events(mark) == std::vector<std::string>{name}, what + ": one focus event, naming \"" + name + "\"");
  };
  // An entry has a caret; the window itself none.
  moved_to("at start", FOCUS_AT_START, FOCUS_AT_START != utf8(TITLE), SIZE_MAX);
  check(state_of(mil_entry->object) & STATE_SYSTEM_FOCUSED, "the mil entry's state is focused at start");

  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
                                       on_event, process, 0, WINEVENT_OUTOFCONTEXT);
  check(hook != nullptr, "an out-of-context WinEvent hook on milmm");
  // A click's focus is heard after all that was raised before it: the
  // mark that what came before has all been heard.
  auto click = [&](const Window& entry, int heard) {
    long left, top_px, width, height;
    entry.object->accLocation(&left, &top_px, &width, &height, self());
    say("click " + std::to_string(left + width / 2) + " " + std::to_string(top_px + height / 2));
    return wait_until([&] { return count(EVENT_OBJECT_FOCUS, entry.hwnd) >= heard; });
  };
  // Tab, and the focus event of the element it reaches.
  auto tab = [&](const Window& to, int heard) {
    say("key Tab");
    return wait_until([&] { return count(EVENT_OBJECT_FOCUS, to.hwnd) >= heard; });
  };
  // First into the mm entry, which has no focus at start whichever element
  // milmm starts in, so that every move below is one.
  size_t mark = events.size();
  check(click(*mm_entry, 1), "EVENT_OBJECT_FOCUS on the mm entry after a click");
  moved_to("a click into the mm entry", "输入 mm：", true, mark);
  mark = events.size();
  check(click(*mil_entry, 1), "EVENT_OBJECT_FOCUS on the mil entry after a click");
  moved_to("a click into the mil entry", "输入 mil：", true, mark);
  check(state_of(mil_entry->object) & STATE_SYSTEM_FOCUSED, "the mil entry's state is focused");
  // Types `text` a key at a time, each once the entry has told the one
  // before: keys that came together would be told as one change, as a
  // burst of typing is.
  auto type_each = [&](const std::string& text, const Window& entry) {
    bool each = true;
    for (const char key : text) {
      const int before = count(EVENT_OBJECT_VALUECHANGE, entry.hwnd);
      say(std::string("type ") + key);
      each = wait_until([&] { return count(EVENT_OBJECT_VALUECHANGE, entry.hwnd) > before; }) && each;
    }
    return each;
  };
  // "12", then a blank that leaves the result as it was.
  mark = events.size();
  check(type_each("12 ", *mil_entry), "EVENT_OBJECT_VALUECHANGE on the mil entry for each of 3 keys");
  check(value_of(mil_entry->object) == "12 " && name_of(mil_result.object) == "0.3048 mm",
        "after typing \"12 \": the entry reads \"" + value_of(mil_entry->object) + "\", the result is named \"" +
            name_of(mil_result.object) + "\" (expected \"12 \" and \"0.3048 mm\")");
  // The caret, where MSAA readers look for it: the window's OBJID_CARET.
  check(wait_until([&] { return count(EVENT_OBJECT_LOCATIONCHANGE, mil_entry->hwnd, OBJID_CARET) > 0; }),
        "EVENT_OBJECT_LOCATIONCHANGE on the mil entry's caret while typing");
  {
    Ref<IAccessible> caret;
    AccessibleObjectFromWindow(mil_entry->hwnd, static_cast<DWORD>(OBJID_CARET), __uuidof(IAccessible), caret.out_any());
    long left = 0, top_px = 0, width = 0, height = 0, entry_left = 0, entry_top = 0, entry_width = 0;
    const bool placed = caret.p && role_of(caret.p) == ROLE_SYSTEM_CARET &&
                        SUCCEEDED(caret->accLocation(&left, &top_px, &width, &height, self())) &&
                        SUCCEEDED(mil_entry->object->accLocation(&entry_left, &entry_top, &entry_width, &height,
                                                                 self()));
    say("msaa: the mil entry's caret at x " + std::to_string(left - entry_left) + " in the entry");
    // After "12 " the caret is past three characters, not at the start.
    check(placed && left > entry_left + 15 && left < entry_left + entry_width,
          "the mil entry's caret object is a caret, inside the entry and past its text's start");
  }
  // Each real change once: "1" and "2" change the mil result, the blank
  // does not.
  const int mil_typed = count(EVENT_OBJECT_LIVEREGIONCHANGED, mil_result.hwnd);
  say("msaa: typing \"12 \": " + std::to_string(mil_typed) + " EVENT_OBJECT_LIVEREGIONCHANGED on the mil result");
  check(mil_typed == 2, "typing \"12 \": one EVENT_OBJECT_LIVEREGIONCHANGED per change of the result, none else");

  mark = events.size();
  check(tab(*mm_entry, 2), "EVENT_OBJECT_FOCUS on the mm entry after Tab");
  moved_to("Tab from the mil entry", "输入 mm：", true, mark);
  mark = events.size();
  check(tab(*clear, 1), "EVENT_OBJECT_FOCUS on Clear after a second Tab");
  moved_to("a second Tab", "清空", false, mark);

  mark = events.size();
  check(click(*mm_entry, 3), "EVENT_OBJECT_FOCUS on the mm entry after a click");
  moved_to("a click into the mm entry after two Tabs", "输入 mm：", true, mark);
  // "25." leaves "25"'s result as it was.
  check(type_each("25.4", *mm_entry), "EVENT_OBJECT_VALUECHANGE on the mm entry for each of 4 keys");
  check(name_of(mm_result.object) == "1000 mil", "after typing 25.4 the mm result is named \"" +
                                                     name_of(mm_result.object) + "\" (expected \"1000 mil\")");
  const int mm_typed = count(EVENT_OBJECT_LIVEREGIONCHANGED, mm_result.hwnd);
  check(SUCCEEDED(clear->object->accDoDefaultAction(self())), "accDoDefaultAction on Clear");
  check(wait_until([&] {
          return count(EVENT_OBJECT_VALUECHANGE, mil_entry->hwnd) >= 4 &&
                 count(EVENT_OBJECT_VALUECHANGE, mm_entry->hwnd) >= 5;
        }),
        "Clear: EVENT_OBJECT_VALUECHANGE on both entries");
  mark = events.size();
  check(click(*mil_entry, 2), "EVENT_OBJECT_FOCUS on the mil entry after a click");
  moved_to("a click into the mil entry after Clear", "输入 mil：", true, mark);
  const int mil_cleared = count(EVENT_OBJECT_LIVEREGIONCHANGED, mil_result.hwnd) - mil_typed;
  const int mm_cleared = count(EVENT_OBJECT_LIVEREGIONCHANGED, mm_result.hwnd) - mm_typed;
  say("msaa: EVENT_OBJECT_LIVEREGIONCHANGED on the mm result: " + std::to_string(mm_typed) + " for \"25.4\"; for Clear " +
      std::to_string(mil_cleared) + " on the mil result, " + std::to_string(mm_cleared) + " on the mm result; " +
      "the mil result is named \"" + name_of(mil_result.object) + "\"");
  // "2", "25" and "25.4" change the mm result, "25." does not.
  check(mm_typed == 3, "typing 25.4: one EVENT_OBJECT_LIVEREGIONCHANGED per change of the result, none else");
  check(mil_cleared == 1 && mm_cleared == 1, "Clear: one EVENT_OBJECT_LIVEREGIONCHANGED per result it reset");
  check(name_of(mil_result.object) == "无结果", "after Clear the mil result is named \"无结果\"");
  // Names change with them, for clients that keep a copy.
  check(count(EVENT_OBJECT_NAMECHANGE, mil_result.hwnd) == 3 && count(EVENT_OBJECT_NAMECHANGE, mm_result.hwnd) == 4,
        "EVENT_OBJECT_NAMECHANGE with each of them");
  // A label has no value: only the entries raise value changes.
  int label_values = 0;
  for (const Event& e : events)
    if (e.event == EVENT_OBJECT_VALUECHANGE && e.hwnd != mil_entry->hwnd && e.hwnd != mm_entry->hwnd) ++label_values;
  check(label_values == 0, "no EVENT_OBJECT_VALUECHANGE but the entries', found " + std::to_string(label_values));
  // Another window comes to the front and goes back behind milmm's, as
  // Alt+Tab away and back does: the focus is told again on its return.
  {
    HWND other = CreateWindowExW(0, L"STATIC", L"another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    check(wait_until([&] { return GetForegroundWindow() == other; }), "another window comes to the front");
    mark = events.size();
    SetForegroundWindow(top);
    check(wait_until([&] { return GetForegroundWindow() == top; }), "milmm's window comes back to the front");
    // The system tells of "." first, which names the window; the entry
    // is to come last, as the focus a reader ends on.
    wait_until([&] { return count(EVENT_OBJECT_FOCUS, mil_entry->hwnd) >= 3; });
    moved_to("milmm's window active again", "输入 mil：", true, SIZE_MAX);
    const std::vector<std::string> heard = focus_events(mark);
    say("msaa: milmm's window active again: focus events heard: " + joined(heard));
    check(!heard.empty() && heard.back() == "输入 mil：",
          "milmm's window active again: the last focus event names \"输入 mil：\"");
    DestroyWindow(other);
  }
  UnhookWinEvent(hook);

  // --- A value set by a client, then Clear pressed by one ---------------------
  BSTR mm_text = SysAllocString(L"25.4");
  check(SUCCEEDED(mm_entry->object->put_accValue(self(), mm_text)), "put_accValue on the mm entry");
  SysFreeString(mm_text);
  check(wait_until([&] { return name_of(mm_result.object) == "1000 mil"; }),
        "25.4 set into the mm entry: its result is named \"" + name_of(mm_result.object) + "\" (expected \"1000 mil\")");
  // Text, whatever it holds: a Tcl command in brackets stays text.
  BSTR script = SysAllocString(L"[destroy .]");
  mm_entry->object->put_accValue(self(), script);
  SysFreeString(script);
  check(value_of(mm_entry->object) == "[destroy .]" && name_of(mm_result.object) == NO_RESULT && IsWindow(top),
        "\"[destroy .]\" set as a value is text: the entry holds it, the result is named 无结果, the window stays");

  check(SUCCEEDED(clear->object->accDoDefaultAction(self())), "accDoDefaultAction on Clear");
  check(wait_until([&] {
          return name_of(mil_result.object) == NO_RESULT && name_of(mm_result.object) == NO_RESULT &&
                 value_of(mil_entry->object).empty() && value_of(mm_entry->object).empty();
        }),
        "Clear's default action empties both entries and resets both results (named \"无结果\")");

  // --- The window closes while this still holds its objects -------------------
  say("close");
  check(wait_until([&] { return !IsWindow(top); }), "milmm's window closes");
  BSTR name = nullptr;
  const HRESULT after = mil_entry->object->get_accName(self(), &name);
  SysFreeString(name);
  check(FAILED(after), "an object held past its window's end answers with an error, not a crash");

  say("accessibility client: " + std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  return failed ? 1 : 0;
}
