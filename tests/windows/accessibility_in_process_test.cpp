// A reader's calls on milmm's accessible objects, in process under Wine, so
// that they reach the objects themselves, not a proxy a dead server would
// fail, and so that UI Automation's events, which Wine cannot deliver to a
// client, can be counted as the bridge raises them (uia.hpp's replace):
// objects held past their widget, the window's wrapper remade, the focus
// the window gives as Tk's moves, each result told once with its unit, and
// the entries read by character through the Text pattern and the MSAA caret.
#include "accessible/windows/uia.hpp"
#include "tests/window/app_probe.hpp"
#include "tests/windows/reader_support.hpp"
#include "tests/windows/uia_ids.hpp"
#include "window/app.hpp"

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using accessible::win::Endpoint;
using accessible::win::ITextProvider;
using accessible::win::ITextRangeProvider;
using accessible::win::TextUnit;

struct Com {
  Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Com() { CoUninitialize(); }
};

using reader::Ref;
using reader::self;
using reader::utf8;

HWND window_of(tcl::Interp& tk, const char* path) {
  return reinterpret_cast<HWND>(std::stoull(tk.call({"winfo", "id", path}).utf8(), nullptr, 0));
}

// The MSAA object the window hands a reader for `id`, or nullptr if the
// window answers nothing itself (as one without milmm's subclass does).
IAccessible* object_of(HWND hwnd, LONG id = OBJID_CLIENT) {
  const LRESULT result = SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(id));
  IAccessible* object = nullptr;
  if (result > 0) ObjectFromLresult(result, __uuidof(IAccessible), 0, reinterpret_cast<void**>(&object));
  return object;
}

std::string name_of(IAccessible* object, HRESULT& result) {
  BSTR name = nullptr;
  result = object->get_accName(self(), &name);
  std::string out = utf8(name);
  SysFreeString(name);
  return out;
}

std::string name_of(IAccessible* object) {
  HRESULT ignored;
  return name_of(object, ignored);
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
  EXPECT_EQ(name_of(entry, result), "输入 mil：");
  EXPECT_EQ(result, S_OK);

  // The widget goes; the object stays with its reader.
  tk.call({"destroy", ".card1.entry"});
  name_of(entry, result);
  EXPECT_TRUE(FAILED(result)) << "name of a destroyed entry: " << std::hex << result;
  VARIANT value;
  VariantInit(&value);
  EXPECT_TRUE(FAILED(provider->GetPropertyValue(uia_id::NAME, &value)));
  VariantClear(&value);
  EXPECT_TRUE(FAILED(entry->accDoDefaultAction(self())));

  // The button still answers, and its action waits for the event loop.
  EXPECT_EQ(button->accDoDefaultAction(self()), S_OK);
  // The interpreter goes with its pending action and every widget.
  app.reset();
  name_of(button, result);
  EXPECT_TRUE(FAILED(result)) << "name of a button after the interpreter: " << std::hex << result;
  EXPECT_TRUE(FAILED(button->accDoDefaultAction(self())));
  // What an object is stays as it was (COM asks the same answer of every
  // QueryInterface); what it is asked to do fails as not available.
  Ref<accessible::win::IValueProvider> value_pattern;
  ASSERT_EQ(entry->QueryInterface(accessible::win::IID_ValueProvider, value_pattern.out_any()),
            S_OK);
  BSTR text = nullptr;
  EXPECT_EQ(value_pattern->get_Value(&text), uia_id::ELEMENT_NOT_AVAILABLE);
  EXPECT_EQ(text, nullptr);
  Ref<accessible::win::IInvokeProvider> invoke_pattern;
  ASSERT_EQ(button->QueryInterface(accessible::win::IID_InvokeProvider,
                                   invoke_pattern.out_any()),
            S_OK);
  EXPECT_EQ(invoke_pattern->Invoke(), uia_id::ELEMENT_NOT_AVAILABLE);
  void* none = nullptr;
  EXPECT_EQ(button->QueryInterface(accessible::win::IID_ValueProvider, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  provider->Release();
  entry->Release();
  button->Release();
}

// `wm overrideredirect` makes the toplevel's wrapper, the window with the
// title bar, anew: the application's object must come with the new one.
TEST(AccessibleLifetime, TheWindowsObjectFollowsTheWrapperTkRemakes) {
  Com com;
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  tk.call({"update"});
  const HWND entry = window_of(tk, ".card1.entry");
  const HWND old_wrapper = GetAncestor(entry, GA_ROOT);
  Ref<IAccessible> old_window(object_of(old_wrapper));
  ASSERT_NE(old_window.p, nullptr);
  ASSERT_EQ(name_of(old_window.p), "mil / mm 单位转换工具");

  tk.call({"wm", "overrideredirect", ".", 1});
  tk.call({"update"});
  tk.call({"wm", "overrideredirect", ".", 0});
  tk.call({"update"});
  const HWND wrapper = GetAncestor(entry, GA_ROOT);
  ASSERT_NE(wrapper, old_wrapper) << "Tk kept its wrapper: nothing here was remade";

  Ref<IAccessible> window(object_of(wrapper));
  ASSERT_NE(window.p, nullptr) << "the new wrapper answers no reader";
  EXPECT_EQ(name_of(window.p), "mil / mm 单位转换工具");
  HRESULT result;
  name_of(old_window.p, result);
  EXPECT_TRUE(FAILED(result)) << "the old wrapper's object still answers: " << std::hex << result;
  Ref<IAccessible> entry_object(object_of(entry));
  ASSERT_NE(entry_object.p, nullptr);
  EXPECT_EQ(name_of(entry_object.p), "输入 mil：");
}

// --- Where the keyboard is ---------------------------------------------------
// Tk keeps Windows' keyboard focus on "." whichever widget has its own, so a
// reader that asks the focus window (or the wrapper around it) for its focus
// must be given that widget: MSAA's accFocus, UI Automation's GetFocus, and
// the caret of the focus window, which is the entry's.
TEST(AccessibleFocus, TheWindowGivesTheWidgetWithTksFocus) {
  Com com;
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  tk.call({"update"});
  const HWND dot = window_of(tk, ".");
  const HWND wrapper = GetAncestor(dot, GA_ROOT);
  ASSERT_NE(dot, wrapper);
  const struct {
    const char* path;
    std::string name;
    bool caret;  // only an entry has one
  } steps[] = {
      {".card1.entry", "输入 mil：", true},
      {".card2.entry", "输入 mm：", true},
      {".btns.clear", "清空", false},
  };
  for (const HWND window : {dot, wrapper}) {
    SCOPED_TRACE(window == dot ? "\".\"" : "the wrapper");
    Ref<IAccessible> object(object_of(window));
    ASSERT_NE(object.p, nullptr);
    EXPECT_EQ(name_of(object.p), utf8(reader::TITLE));
    Ref<IRawElementProviderFragmentRoot> root;
    ASSERT_EQ(object->QueryInterface(__uuidof(IRawElementProviderFragmentRoot), root.out_any()), S_OK);
    for (const auto& step : steps) {
      tk.call({"focus", "-force", step.path});
      tk.call({"update"});
      VARIANT focus;
      VariantInit(&focus);
      ASSERT_EQ(object->get_accFocus(&focus), S_OK) << step.path;
      std::string msaa_name = "<vt " + std::to_string(focus.vt) + ">";
      if (focus.vt == VT_DISPATCH) {
        Ref<IAccessible> focused;
        if (SUCCEEDED(focus.pdispVal->QueryInterface(__uuidof(IAccessible), focused.out_any())))
          msaa_name = name_of(focused.p);
      }
      VariantClear(&focus);
      EXPECT_EQ(msaa_name, step.name) << "accFocus with " << step.path << " focused";

      Ref<IRawElementProviderFragment> fragment;
      ASSERT_EQ(root->GetFocus(fragment.out()), S_OK);
      std::string uia_name = "<none>";
      Ref<IRawElementProviderSimple> simple;
      if (fragment.p && SUCCEEDED(fragment->QueryInterface(__uuidof(IRawElementProviderSimple), simple.out_any()))) {
        VARIANT name;
        VariantInit(&name);
        simple->GetPropertyValue(uia_id::NAME, &name);
        uia_name = name.vt == VT_BSTR ? utf8(name.bstrVal) : "<vt " + std::to_string(name.vt) + ">";
        VariantClear(&name);
      }
      EXPECT_EQ(uia_name, step.name) << "UIA's GetFocus with " << step.path << " focused";

      Ref<IAccessible> caret(object_of(window, OBJID_CARET));
      std::string caret_of = "<none>";
      if (caret.p) {
        Ref<IDispatch> parent;
        Ref<IAccessible> entry;
        if (SUCCEEDED(caret->get_accParent(parent.out())) && parent.p &&
            SUCCEEDED(parent->QueryInterface(__uuidof(IAccessible), entry.out_any())))
          caret_of = name_of(entry.p);
      }
      EXPECT_EQ(caret_of, step.caret ? step.name : "<none>") << "the caret with " << step.path << " focused";
    }
  }
}

// --- Each change told once, with its unit -----------------------------------
// What the bridge raised through UI Automation core, one line each.
std::vector<std::string> raised;

std::string path_of(IRawElementProviderSimple* provider) {
  VARIANT id;
  VariantInit(&id);
  provider->GetPropertyValue(uia_id::AUTOMATION_ID, &id);
  std::string out = id.vt == VT_BSTR ? utf8(id.bstrVal) : "?";
  VariantClear(&id);
  return out;
}
HRESULT WINAPI record_event(IRawElementProviderSimple* provider, int event) {
  if (event == uia_id::LIVE_REGION_CHANGED) raised.push_back(path_of(provider) + ": live region");
  return S_OK;
}
HRESULT WINAPI record_notification(IRawElementProviderSimple* provider, int kind, int processing, BSTR text,
                                   BSTR activity) {
  raised.push_back(path_of(provider) + ": \"" + utf8(text) + "\" kind " + std::to_string(kind) +
                   ", processing " + std::to_string(processing) + ", " + utf8(activity));
  return S_OK;
}
// Whose value changed, as UIA clients hear it (the Value property) and as
// MSAA clients do (EVENT_OBJECT_VALUECHANGE, from a window).
std::vector<std::string> uia_values, msaa_values;
std::vector<std::pair<HWND, std::string>> windows;
HRESULT WINAPI record_property(IRawElementProviderSimple* provider, int property, VARIANT, VARIANT) {
  if (property == uia_id::VALUE) uia_values.push_back(path_of(provider));
  return S_OK;
}
void CALLBACK record_win_event(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
  if (object != OBJID_CLIENT || child != CHILDID_SELF) return;
  std::string path = "?";
  for (const auto& [window, name] : windows)
    if (window == hwnd) path = name;
  msaa_values.push_back(path);
}
HRESULT WINAPI ignore_disconnect(IRawElementProviderSimple*) { return S_OK; }
HRESULT WINAPI no_host(HWND, IRawElementProviderSimple** host) {
  *host = nullptr;
  return E_NOTIMPL;
}
LRESULT WINAPI no_return(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) { return 0; }

// Both ways a result is told through UI Automation: a notification, which
// Windows 10 1709 and later have (kind Other, processing
// CurrentThenMostRecent, which lets the echo of the key just typed finish,
// one activity for all, so that a reader keeps only the latest of a burst),
// or where there is none, a live region change, which a reader reads the
// name of. Each value that changes is told once, however many parts the
// change has; only an entry has a value whose change is told.
TEST(AccessibleAnnouncements, EachResultThatChangesIsToldOnceWithItsUnit) {
  const std::string mil = ".card1.result: ", mm = ".card2.result: ";
  const std::string notified = "\" kind 4, processing 4, DisplayUpdated";
  for (const bool notifications : {true, false}) {
    SCOPED_TRACE(notifications ? "with notifications" : "with live regions");
    auto told = [&](const std::string& result, const std::string& text) {
      return result + (notifications ? "\"" + text + notified : "live region");
    };
    const accessible::win::Uia recording{no_return,         no_host, record_event, record_property,
                                         notifications ? record_notification : nullptr,
                                         ignore_disconnect, nullptr};
    accessible::win::Uia::replace(&recording);
    {
      Com com;
      App app;
      tcl::Interp& tk = AppProbe::interp(app);
      tk.call({"update"});
      windows.clear();
      for (const char* path : {".card1.entry", ".card1.result", ".card2.entry", ".card2.result"})
        windows.emplace_back(window_of(tk, path), path);
      const HWINEVENTHOOK hook =
          SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, record_win_event,
                          GetCurrentProcessId(), GetCurrentThreadId(), WINEVENT_OUTOFCONTEXT);
      ASSERT_NE(hook, nullptr);
      const std::vector<std::string> mil_entry = {".card1.entry"}, mm_entry = {".card2.entry"};
      const struct {
        const char* what;
        std::vector<tcl::Obj> command;
        std::vector<std::string> told;
        std::vector<std::string> values;  // whose value changed, once each
      } steps[] = {
          {"1 into the mil entry", {".card1.entry", "insert", "end", "1"}, {told(mil, "0.0254 mm")}, mil_entry},
          {"2 after it", {".card1.entry", "insert", "end", "2"}, {told(mil, "0.3048 mm")}, mil_entry},
          {"a blank after it: the same result", {".card1.entry", "insert", "end", " "}, {}, {".card1.entry"}},
          {"25.4 into the mm entry", {".card2.entry", "insert", "end", "25.4"}, {told(mm, "1000 mil")}, mm_entry},
          {"a 0 after it: the same result", {".card2.entry", "insert", "end", "0"}, {}, {".card2.entry"}},
          {"the mil entry's text selected", {".card1.entry", "selection", "range", 0, "end"}, {}, {}},
          {"7 typed over it: one change", {"tk::EntryInsert", ".card1.entry", "7"}, {told(mil, "0.1778 mm")},
           mil_entry},
          {"Clear",
           {"::milmm::clear"},
           {told(mil, "无结果"), told(mm, "无结果")},
           {".card1.entry", ".card2.entry"}},
          {"Clear once more: nothing changes", {"::milmm::clear"}, {}, {}},
          {"a letter into the mm entry: still no result", {".card2.entry", "insert", "end", "x"}, {}, {".card2.entry"}},
      };
      for (const auto& step : steps) {
        raised.clear();
        uia_values.clear();
        msaa_values.clear();
        tk.call(step.command);
        tk.call({"update"});
        EXPECT_EQ(raised, step.told) << step.what;
        EXPECT_EQ(uia_values, step.values) << step.what << ", UIA";
        EXPECT_EQ(msaa_values, step.values) << step.what << ", MSAA";
      }
      UnhookWinEvent(hook);
    }
    accessible::win::Uia::replace(nullptr);
  }
}

// --- The entries read by character ------------------------------------------
std::wstring text_of(ITextRangeProvider* range) {
  BSTR text = nullptr;
  if (FAILED(range->GetText(-1, &text))) return L"<error>";
  std::wstring out = text ? text : L"";
  SysFreeString(text);
  return out;
}

Ref<ITextProvider> text_pattern(tcl::Interp& tk, const char* path) {
  Ref<IAccessible> object(object_of(window_of(tk, path)));
  Ref<ITextProvider> text;
  Ref<IRawElementProviderSimple> provider;
  if (!object.p || FAILED(object->QueryInterface(__uuidof(IRawElementProviderSimple),
                                                 provider.out_any())))
    return text;
  Ref<IUnknown> pattern;
  if (SUCCEEDED(provider->GetPatternProvider(uia_id::TEXT_PATTERN, pattern.out())) && pattern.p)
    pattern->QueryInterface(accessible::win::IID_TextProvider, text.out_any());
  return text;
}

// A range's rectangle on the screen: left, top, width, height; empty if it
// has none.
std::vector<double> rectangle_of(ITextRangeProvider* range) {
  SAFEARRAY* rectangles = nullptr;
  std::vector<double> out;
  if (FAILED(range->GetBoundingRectangles(&rectangles)) || !rectangles) return out;
  LONG last = -1;
  SafeArrayGetUBound(rectangles, 1, &last);
  for (LONG i = 0; i <= last; ++i) {
    double value = -1;
    SafeArrayGetElement(rectangles, &i, &value);
    out.push_back(value);
  }
  SafeArrayDestroy(rectangles);
  return out;
}

// "12𝟏𝟎": two digits beyond the BMP, each two UTF-16 units in Tk 8.6 and
// one character to a reader, with the caret between them.
TEST(AccessibleText, AnEntryIsReadByCharacterThroughTheTextPattern) {
  Com com;
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  tk.call({".card1.entry", "insert", 0, "12\U0001D7CF\U0001D7CE"});
  tk.call({".card1.entry", "icursor", 4});  // Tk's units: after 𝟏
  tk.call({".card2.entry", "insert", 0, "25.4 \U0001D7CF\U0001D7CE"});
  tk.call({"update"});
  Ref<ITextProvider> text = text_pattern(tk, ".card1.entry");
  ASSERT_NE(text.p, nullptr) << "the mil entry has no Text pattern";

  Ref<ITextRangeProvider> document;
  ASSERT_EQ(text->get_DocumentRange(document.out()), S_OK);
  EXPECT_EQ(text_of(document.p), L"12\U0001D7CF\U0001D7CE");
  // A length that ends inside a pair gives the characters before it.
  const std::pair<int, const wchar_t*> cuts[] = {{3, L"12"}, {4, L"12\U0001D7CF"}, {0, L""}};
  for (const auto& [length, expected] : cuts) {
    BSTR part = nullptr;
    ASSERT_EQ(document->GetText(length, &part), S_OK);
    EXPECT_EQ(std::wstring(part ? part : L""), expected) << "at most " << length << " units";
    SysFreeString(part);
  }

  // The caret, as the selection: an empty range three characters in.
  SAFEARRAY* selection = nullptr;
  ASSERT_EQ(text->GetSelection(&selection), S_OK);
  LONG last = -1;
  SafeArrayGetUBound(selection, 1, &last);
  ASSERT_EQ(last, 0) << "one range";
  Ref<ITextRangeProvider> caret;
  LONG index = 0;
  Ref<IUnknown> first;
  SafeArrayGetElement(selection, &index, first.out());
  SafeArrayDestroy(selection);
  ASSERT_EQ(first->QueryInterface(accessible::win::IID_TextRangeProvider, caret.out_any()), S_OK);
  int offset = -1, width = -1;
  caret->CompareEndpoints(Endpoint::start, document.p, Endpoint::start, &offset);
  caret->CompareEndpoints(Endpoint::end, caret.p, Endpoint::start, &width);
  EXPECT_EQ(offset, 3);
  EXPECT_EQ(width, 0);

  // By character: the one after the caret, the one before, then back to
  // the start, which stops two short.
  ASSERT_EQ(caret->ExpandToEnclosingUnit(TextUnit::character), S_OK);
  EXPECT_EQ(text_of(caret.p), L"\U0001D7CE");
  int moved = 0;
  caret->Move(TextUnit::character, -1, &moved);
  EXPECT_EQ(moved, -1);
  EXPECT_EQ(text_of(caret.p), L"\U0001D7CF");
  caret->MoveEndpointByUnit(Endpoint::start, TextUnit::character, -5, &moved);
  EXPECT_EQ(moved, -2);
  EXPECT_EQ(text_of(caret.p), L"12\U0001D7CF");
  // Forward past the end: a range that holds a character stops on the last.
  caret->ExpandToEnclosingUnit(TextUnit::character);
  caret->Move(TextUnit::character, 9, &moved);
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(text_of(caret.p), L"\U0001D7CE");

  // Each character's place: inside the entry's window, each wider than
  // nothing and to the right of the one before.
  RECT entry_window{};
  ASSERT_TRUE(GetWindowRect(window_of(tk, ".card1.entry"), &entry_window));
  std::vector<std::vector<double>> boxes;
  Ref<ITextRangeProvider> character;
  document->Clone(character.out());
  character->MoveEndpointByRange(Endpoint::end, character.p, Endpoint::start);
  character->ExpandToEnclosingUnit(TextUnit::character);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("character " + std::to_string(i));
    const std::vector<double> box = rectangle_of(character.p);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_GE(box[0], entry_window.left);
    EXPECT_GE(box[1], entry_window.top);
    EXPECT_GT(box[2], 0);
    EXPECT_GT(box[3], 0);
    EXPECT_LE(box[0] + box[2], entry_window.right);
    EXPECT_LE(box[1] + box[3], entry_window.bottom);
    if (!boxes.empty()) {
      EXPECT_GT(box[0], boxes.back()[0]);
    }
    boxes.push_back(box);
    character->Move(TextUnit::character, 1, &moved);
  }

  // A range selected is Tk's selection, in Tk's units.
  Ref<ITextRangeProvider> part;
  document->Clone(part.out());
  part->MoveEndpointByUnit(Endpoint::start, TextUnit::character, 1, &moved);
  part->MoveEndpointByUnit(Endpoint::end, TextUnit::character, -1, &moved);
  EXPECT_EQ(text_of(part.p), L"2\U0001D7CF");
  ASSERT_EQ(part->Select(), S_OK);
  EXPECT_EQ(tk.call({".card1.entry", "index", "sel.first"}).utf8(), "1");
  EXPECT_EQ(tk.call({".card1.entry", "index", "sel.last"}).utf8(), "4");
  EXPECT_EQ(tk.call({".card1.entry", "index", "insert"}).utf8(), "4");

  // The caret to MSAA readers: before the character after it.
  Ref<IAccessible> msaa_caret(object_of(window_of(tk, ".card1.entry"), OBJID_CARET));
  ASSERT_NE(msaa_caret.p, nullptr);
  VARIANT role;
  VariantInit(&role);
  msaa_caret->get_accRole(self(), &role);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_CARET);
  long left = -1, top = -1, w = -1, h = -1;
  ASSERT_EQ(msaa_caret->accLocation(&left, &top, &w, &h, self()), S_OK);
  // Where the character before it, 𝟏, ends.
  EXPECT_EQ(left, static_cast<long>(boxes[2][0] + boxes[2][2]));
  EXPECT_GE(top, entry_window.top);
  EXPECT_GT(h, 0);
  EXPECT_LE(top + h, entry_window.bottom);

  // By word, in the mm entry: a word runs to the next, with its blank.
  Ref<ITextProvider> mm_text = text_pattern(tk, ".card2.entry");
  ASSERT_NE(mm_text.p, nullptr) << "the mm entry has no Text pattern";
  Ref<ITextRangeProvider> word;
  ASSERT_EQ(mm_text->get_DocumentRange(word.out()), S_OK);
  word->MoveEndpointByRange(Endpoint::end, word.p, Endpoint::start);
  word->ExpandToEnclosingUnit(TextUnit::word);
  EXPECT_EQ(text_of(word.p), L"25.4 ");
  word->Move(TextUnit::word, 1, &moved);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(text_of(word.p), L"\U0001D7CF\U0001D7CE");
  word->Move(TextUnit::word, 1, &moved);
  EXPECT_EQ(moved, 0);
  word->ExpandToEnclosingUnit(TextUnit::document);
  EXPECT_EQ(text_of(word.p), L"25.4 \U0001D7CF\U0001D7CE");

  // A range made before the text shrank selects what is left of it.
  Ref<ITextRangeProvider> stale;
  ASSERT_EQ(mm_text->get_DocumentRange(stale.out()), S_OK);
  tk.call({".card2.entry", "delete", 2, "end"});
  ASSERT_EQ(stale->Select(), S_OK);
  EXPECT_EQ(tk.call({".card2.entry", "index", "sel.first"}).utf8(), "0");
  EXPECT_EQ(tk.call({".card2.entry", "index", "sel.last"}).utf8(), "2");
  EXPECT_EQ(tk.call({".card2.entry", "index", "insert"}).utf8(), "2");
}

}  // namespace
