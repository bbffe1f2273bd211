// The accessibility model on a real Tk window, with no bus and no bridge:
// a recording bridge stands where a platform's would, and the test reads
// what the model told it. Keys go in as Tk key events to the focused entry.
// GoogleTest before Tk's headers, whose X11 macros (None, Bool) it would trip on.
#include <gtest/gtest.h>

#include "accessible/model.hpp"
#include "tests/window/app_probe.hpp"
#include "window/app.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

using accessible::Element;
using accessible::Event;
using accessible::Model;
using accessible::Range;
namespace event = accessible::event;

const std::string MIL_ENTRY = ".card1.entry";
const std::string MIL_RESULT = ".card1.result";
const std::string MM_ENTRY = ".card2.entry";
const std::string MM_RESULT = ".card2.result";

// Every event in one line each, as a reader's log would have them.
std::string line(const Event& told) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, event::TextInserted>)
          return "insert " + e.element->path + " " + std::to_string(e.at) + " " + std::to_string(e.length) + " " + e.text;
        else if constexpr (std::is_same_v<E, event::TextRemoved>)
          return "remove " + e.element->path + " " + std::to_string(e.at) + " " + std::to_string(e.length) + " " + e.text;
        else if constexpr (std::is_same_v<E, event::CaretMoved>)
          return "caret " + e.element->path + " " + std::to_string(e.offset);
        else if constexpr (std::is_same_v<E, event::SelectionChanged>)
          return "selection " + e.element->path + " " + std::to_string(e.start) + " " + std::to_string(e.end);
        else if constexpr (std::is_same_v<E, event::FocusChanged>)
          return "focus " + e.element->path + (e.focused ? " in" : " out");
        else if constexpr (std::is_same_v<E, event::WindowFocusChanged>)
          return std::string("window focus") + (e.focused ? " in" : " out");
        else if constexpr (std::is_same_v<E, event::Announced>)
          return "announce " + e.element->path + " " + e.text;
        else if constexpr (std::is_same_v<E, event::Destroyed>)
          return "destroyed " + e.element->path;
        else
          return "window destroyed";
      },
      told);
}

// Stands where a platform's bridge would: forwards the window's word to the
// model and keeps what the model tells.
class Recorder final : public accessible::Bridge {
 public:
  Recorder(tcl::Interp& interp, std::vector<Element> elements, std::vector<std::string>& log)
      : model(interp, std::move(elements)) {
    model.listen([&log](const Event& told) { log.push_back(line(told)); });
  }
  void text_changed(const std::string& path) override { model.changed(path); }
  Model model;
};

class ModelTest : public ::testing::Test {
 protected:
  // The recorder takes the place of the window's own bridge before that
  // has started (it waits for the first paint).
  ModelTest() : tk(AppProbe::interp(app)) {
    auto recorder = std::make_unique<Recorder>(tk, AppProbe::accessible_elements(), log);
    model = &recorder->model;
    AppProbe::connect(app, std::move(recorder));
    tk.call({"update"});
  }

  const Element& element(const std::string& path) { return *model->find(path); }

  // Gives `entry` the focus, then forgets what that told.
  void focus(const std::string& entry) {
    tk.call({"focus", "-force", entry});
    tk.call({"update"});
    log.clear();
  }

  // Presses keys in the focused entry and gives what the model told.
  std::vector<std::string> keys(const std::string& entry, std::initializer_list<const char*> keysyms) {
    log.clear();
    for (const char* keysym : keysyms) tk.call({"event", "generate", entry, "<KeyPress>", "-keysym", keysym});
    tk.call({"update"});
    return log;
  }

  std::vector<std::string> after(std::initializer_list<tcl::Obj> command) {
    log.clear();
    tk.call(command);
    tk.call({"update"});
    return log;
  }

  App app;
  tcl::Interp& tk;
  Model* model = nullptr;
  std::vector<std::string> log;
};

using Lines = std::vector<std::string>;

// Each real change is told once, the entry's before its result's; what did
// not change is not told at all.
TEST_F(ModelTest, TellsEachChangeOnceInTheOrderItIsSeen) {
  focus(MIL_ENTRY);
  EXPECT_EQ(keys(MIL_ENTRY, {"1"}), (Lines{
      "insert .card1.entry 0 1 1", "caret .card1.entry 1",
      "remove .card1.result 0 1 \u2014", "insert .card1.result 0 6 0.0254", "announce .card1.result 0.0254 mm"}));
  EXPECT_EQ(keys(MIL_ENTRY, {"2"}), (Lines{
      "insert .card1.entry 1 1 2", "caret .card1.entry 2",
      "remove .card1.result 2 4 0254", "insert .card1.result 2 4 3048", "announce .card1.result 0.3048 mm"}));
  // "12." shows what "12" showed: the entry changed, the result did not.
  EXPECT_EQ(keys(MIL_ENTRY, {"period"}), (Lines{"insert .card1.entry 2 1 .", "caret .card1.entry 3"}));
  // A key that changes nothing tells nothing.
  EXPECT_EQ(keys(MIL_ENTRY, {"Right"}), Lines{});
  EXPECT_EQ(keys(MIL_ENTRY, {"BackSpace"}), (Lines{"remove .card1.entry 2 1 .", "caret .card1.entry 2"}));
  // Tab: the entry left is told, then the one the focus came to.
  EXPECT_EQ(keys(MIL_ENTRY, {"Tab"}), (Lines{"focus .card1.entry out", "focus .card2.entry in"}));
}

TEST_F(ModelTest, ClearTellsEachCardWhoseResultChangedOnce) {
  focus(MM_ENTRY);
  keys(MM_ENTRY, {"1"});
  focus(MIL_ENTRY);
  keys(MIL_ENTRY, {"1", "2"});
  const Lines cleared = after({"::milmm::clear"});
  EXPECT_EQ(cleared, (Lines{
      "remove .card1.entry 0 2 12", "caret .card1.entry 0",
      "remove .card1.result 0 6 0.3048", "insert .card1.result 0 1 \u2014", "announce .card1.result 无结果",
      "remove .card2.entry 0 1 1", "caret .card2.entry 0",
      "remove .card2.result 0 9 39.370079", "insert .card2.result 0 1 \u2014", "announce .card2.result 无结果"}));
  // A second Clear changes nothing.
  EXPECT_EQ(after({"::milmm::clear"}), Lines{});
}

// The placeholder is said as a word and a value with its unit, in the
// announcement and in the result's name alike; the label keeps showing
// the bare value or the dash.
TEST_F(ModelTest, ResultsAreAnnouncedAndNamedWithTheirUnitAndThePlaceholderAsAWord) {
  EXPECT_EQ(model->announcement(element(MIL_RESULT)), "无结果");
  EXPECT_EQ(model->name(element(MIL_RESULT)), "无结果");
  EXPECT_EQ(model->text(element(MIL_RESULT)), "\u2014");
  focus(MM_ENTRY);
  keys(MM_ENTRY, {"2", "5", "period", "4"});
  EXPECT_EQ(model->announcement(element(MM_RESULT)), "1000 mil");
  EXPECT_EQ(model->name(element(MM_RESULT)), "1000 mil");
  EXPECT_EQ(model->text(element(MM_RESULT)), "1000");
  EXPECT_EQ(model->name(element(MM_ENTRY)), "输入 mm：");
  // The element with Tk's focus, as a bridge reports it.
  EXPECT_EQ(model->focused_element(), &element(MM_ENTRY));
}

// The platform's windows, as a bridge that works with them reads them: the
// children of a window in the order the window was built, each with the
// id `winfo id` gives, toplevels left out.
TEST_F(ModelTest, GivesTheWindowsTkMadeInTheOrderItMadeThem) {
  std::vector<std::string> paths;
  for (const Model::Child& child : model->children(".")) {
    paths.push_back(child.path);
    EXPECT_EQ(child.native, std::stoull(tk.call({"winfo", "id", child.path}).utf8(), nullptr, 0)) << child.path;
  }
  EXPECT_EQ(paths, (std::vector<std::string>{".title", ".card1", ".card2", ".btns", ".tip", ".footer"}));
  std::vector<std::string> card;
  for (const Model::Child& child : model->children(".card1")) card.push_back(child.path);
  EXPECT_EQ(card, (std::vector<std::string>{".card1.prompt", ".card1.entry", ".card1.equals", ".card1.result",
                                            ".card1.unit"}));
  EXPECT_EQ(model->native_window(nullptr), std::stoull(tk.call({"winfo", "id", "."}).utf8(), nullptr, 0));
  EXPECT_EQ(model->native_window(&element(MIL_ENTRY)),
            std::stoull(tk.call({"winfo", "id", MIL_ENTRY}).utf8(), nullptr, 0));
  // A toplevel inside is a window of its own, not one to stack.
  tk.call({"toplevel", ".card1.other"});
  tk.call({"update"});
  EXPECT_EQ(model->children(".card1").size(), 5u);
}

// A bridge that keeps its objects on the platform's windows hears when a
// window is shown or moved, since Tk may have made it anew; a look with
// nothing changed tells nothing.
TEST_F(ModelTest, TellsWhenAWindowIsShownOrMoved) {
  std::vector<std::string> shown;
  model->follow_native_windows([&shown](const Element* element) { shown.push_back(element ? element->path : "."); });
  auto has = [&shown](const std::string& path) { return std::find(shown.begin(), shown.end(), path) != shown.end(); };
  tk.call({"update"});
  EXPECT_EQ(shown, std::vector<std::string>{});
  tk.call({"wm", "withdraw", "."});
  tk.call({"update"});
  tk.call({"wm", "deiconify", "."});
  tk.call({"update"});
  EXPECT_TRUE(has("."));
  shown.clear();
  // A wider entry is a window moved: its own, and none of the other card's
  // entry, which keeps its place.
  tk.call({MIL_ENTRY, "configure", "-width", "40"});
  tk.call({"update"});
  EXPECT_TRUE(has(MIL_ENTRY));
  EXPECT_FALSE(has(MM_ENTRY));
}

#ifndef _WIN32
// Keys go to the listener before Tk has them: one it keeps is never typed,
// the others are, and each comes as the display told it.
TEST_F(ModelTest, AKeyTheListenerKeepsIsNotTyped) {
  focus(MIL_ENTRY);
  std::vector<accessible::Key> heard;
  model->listen_keys([&heard](const accessible::Key& key) {
    heard.push_back(key);
    return key.text == "2" || (key.state & accessible::Key::control);
  });
  tk.call({"event", "generate", MIL_ENTRY, "<KeyPress>", "-keysym", "1"});
  tk.call({"event", "generate", MIL_ENTRY, "<KeyPress>", "-keysym", "2"});
  tk.call({"event", "generate", MIL_ENTRY, "<KeyRelease>", "-keysym", "2"});
  tk.call({"event", "generate", MIL_ENTRY, "<KeyPress>", "-keysym", "3"});
  tk.call({"event", "generate", MIL_ENTRY, "<Control-KeyPress>", "-keysym", "a"});
  tk.call({"event", "generate", MIL_ENTRY, "<KeyPress>", "-keysym", "BackSpace"});
  tk.call({"update"});
  EXPECT_EQ(tk.call({MIL_ENTRY, "get"}).utf8(), "1");
  ASSERT_EQ(heard.size(), 6u);
  const struct {
    bool press;
    unsigned long keysym;
    const char* text;
    const char* name;
    bool control;
  } expected[] = {
      {true, 0x31, "1", "1", false},  {true, 0x32, "2", "2", false}, {false, 0x32, "2", "2", false},
      {true, 0x33, "3", "3", false},  {true, 0x61, "a", "a", true},  {true, 0xff08, "\b", "BackSpace", false},
  };
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(heard[i].press, expected[i].press);
    EXPECT_EQ(heard[i].keysym, expected[i].keysym);
    EXPECT_EQ(heard[i].text, expected[i].text);
    EXPECT_EQ(heard[i].name(), expected[i].name);
    EXPECT_EQ((heard[i].state & accessible::Key::control) != 0, expected[i].control);
    EXPECT_NE(heard[i].keycode, 0u);
  }
  // With no listener every key is Tk's again.
  model->listen_keys(nullptr);
  tk.call({"event", "generate", MIL_ENTRY, "<KeyPress>", "-keysym", "2"});
  tk.call({"update"});
  EXPECT_EQ(heard.size(), 6u);
  EXPECT_EQ(tk.call({MIL_ENTRY, "get"}).utf8(), "12");
}
#endif

// Characters, not Tcl 8.6's UTF-16 units: "12𝟏𝟎" is four characters, the
// last two each a surrogate pair to Tk.
TEST_F(ModelTest, OffsetsCountCharactersBeyondTheBmp) {
  const Element& entry = element(MIL_ENTRY);
  focus(MIL_ENTRY);
  keys(MIL_ENTRY, {"1", "2"});
  log.clear();
  ASSERT_TRUE(model->insert_text(entry, 2, tcl::Obj("𝟏𝟎")));
  tk.call({"update"});
  EXPECT_EQ(log, (Lines{"insert .card1.entry 2 2 𝟏𝟎", "caret .card1.entry 4",
                        "remove .card1.result 0 6 0.3048", "insert .card1.result 0 6 30.734",
                        "announce .card1.result 30.734 mm"}));
  EXPECT_EQ(model->length(entry), 4);
  EXPECT_EQ(model->caret(entry), 4);
  ASSERT_TRUE(model->set_caret(entry, 3));
  EXPECT_EQ(model->caret(entry), 3);
  EXPECT_EQ(tk.call({MIL_ENTRY, "index", "insert"}).utf8(), "4");  // units: 1, 2, 𝟏 (two)
  ASSERT_TRUE(model->set_selection(entry, {2, 4}));
  EXPECT_EQ(model->selection(entry), (Range{2, 4}));
  EXPECT_EQ(tk.call({"selection", "get"}).utf8(), "𝟏𝟎");
  log.clear();
  ASSERT_TRUE(model->delete_text(entry, 2, 3));
  tk.call({"update"});
  EXPECT_EQ(log.front(), "remove .card1.entry 2 1 𝟏");
  EXPECT_EQ(model->text(entry), "12𝟎");
}

// A U+0000 in a Tcl string is a character like any other (UTF-8 has it as
// a 0x00 byte): counted, and offsets after it are where they look.
TEST_F(ModelTest, AU0000IsOneCharacter) {
  const Element& entry = element(MIL_ENTRY);
  focus(MIL_ENTRY);
  tk.call({MIL_ENTRY, "insert", "0", tk.call({"format", "1%c2", "0"})});
  tk.call({"update"});
  EXPECT_EQ(model->length(entry), 3);
  log.clear();
  ASSERT_TRUE(model->insert_text(entry, 2, tcl::Obj("5")));
  tk.call({"update"});
  EXPECT_EQ(log.front(), "insert .card1.entry 2 1 5");
  EXPECT_EQ(model->text(entry), std::string("1\0" "52", 4));
}

// What a reader sends is checked: nothing out of range deletes text, and
// only the entries and the button take the focus.
TEST_F(ModelTest, OutOfRangeWritesChangeNothing) {
  const Element& entry = element(MIL_ENTRY);
  focus(MIL_ENTRY);
  keys(MIL_ENTRY, {"1", "2"});
  const struct {
    const char* what;
    bool (*write)(Model&, const Element&);
    bool changes;
    const char* text;
  } cases[] = {
      {"insert at -1 appends", [](Model& m, const Element& e) { return m.insert_text(e, -1, tcl::Obj("5")); }, true, "125"},
      {"insert past the end appends", [](Model& m, const Element& e) { return m.insert_text(e, 99, tcl::Obj("6")); }, true, "1256"},
      {"delete from -1", [](Model& m, const Element& e) { return m.delete_text(e, -1, 2); }, false, "1256"},
      {"delete to -1", [](Model& m, const Element& e) { return m.delete_text(e, 0, -1); }, false, "1256"},
      {"delete reversed", [](Model& m, const Element& e) { return m.delete_text(e, 3, 1); }, false, "1256"},
      {"delete past the end stops at it", [](Model& m, const Element& e) { return m.delete_text(e, 3, 99); }, true, "125"},
      {"caret at -1", [](Model& m, const Element& e) { return m.set_caret(e, -1); }, false, "125"},
      {"caret past the end", [](Model& m, const Element& e) { return m.set_caret(e, 4); }, false, "125"},
      {"selection past the end", [](Model& m, const Element& e) { return m.set_selection(e, {1, 4}); }, false, "125"},
      {"selection reversed", [](Model& m, const Element& e) { return m.set_selection(e, {2, 1}); }, false, "125"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.write(*model, entry), c.changes) << c.what;
    EXPECT_EQ(model->text(entry), c.text) << c.what;
  }
  EXPECT_EQ(model->selection(entry), (Range{}));
  EXPECT_FALSE(model->focus(element(".tip")));
  EXPECT_FALSE(model->focus(element(MIL_RESULT)));
  EXPECT_FALSE(model->insert_text(element(MIL_RESULT), 0, tcl::Obj("5")));
  EXPECT_EQ(tk.call({"focus"}).utf8(), MIL_ENTRY);
  EXPECT_TRUE(model->focus(element(".btns.clear")));
  EXPECT_EQ(tk.call({"focus"}).utf8(), ".btns.clear");
}

// A widget that goes is told once; it then reads as empty and takes no
// write, and the rest of the window goes on.
TEST_F(ModelTest, ADestroyedWidgetIsToldOnceAndAnswersNothing) {
  const Element& entry = element(MM_ENTRY);
  EXPECT_EQ(after({"destroy", ".card2"}), (Lines{"destroyed .card2.prompt", "destroyed .card2.entry",
                                                "destroyed .card2.equals", "destroyed .card2.result",
                                                "destroyed .card2.unit"}));
  EXPECT_FALSE(model->exists(entry));
  EXPECT_EQ(model->text(entry), "");
  EXPECT_EQ(model->name(entry), "");
  EXPECT_FALSE(model->insert_text(entry, 0, tcl::Obj("1")));
  EXPECT_FALSE(model->focus(entry));
  EXPECT_FALSE(model->screen_box(&entry));
  EXPECT_TRUE(model->window_exists());
  focus(MIL_ENTRY);
  EXPECT_EQ(keys(MIL_ENTRY, {"1"}).back(), "announce .card1.result 0.0254 mm");
}

// A model that goes with a look still pending leaves nothing behind that
// would run later (AddressSanitizer would see it).
TEST_F(ModelTest, AModelGoneWithWorkPendingLeavesNothingBehind) {
  focus(MIL_ENTRY);
  tk.call({"event", "generate", MIL_ENTRY, "<KeyPress>", "-keysym", "1"});
  ASSERT_EQ(log, Lines{});  // the change is looked at once Tcl is idle
  AppProbe::connect(app, nullptr);
  tk.call({"update"});
  EXPECT_EQ(tk.call({MIL_ENTRY, "get"}).utf8(), "1");
  EXPECT_EQ(log, Lines{});
}

}  // namespace

// A selection the focus leaves behind, lost when the entry the focus went
// to takes the selection, is not told after the new focus; one cleared in
// the focused entry is.
TEST_F(ModelTest, ASelectionLostBehindTheFocusIsNotTold) {
  const Element& mil = element(MIL_ENTRY);
  const Element& mm = element(MM_ENTRY);
  auto select = [&](const Element& entry, Range range) {
    log.clear();
    EXPECT_TRUE(model->set_selection(entry, range));
    tk.call({"update"});
    return log;
  };
  focus(MIL_ENTRY);
  keys(MIL_ENTRY, {"1", "2"});
  EXPECT_EQ(select(mil, {0, 2}), (Lines{"selection .card1.entry 0 2"}));
  EXPECT_EQ(select(mil, {0, 0}), (Lines{"selection .card1.entry 0 0"}));
  select(mil, {0, 2});
  keys(MIL_ENTRY, {"Tab"});
  keys(MM_ENTRY, {"5"});
  // The mm entry takes the selection from the mil entry, which loses it.
  EXPECT_EQ(select(mm, {0, 1}), (Lines{"selection .card2.entry 0 1"}));
  EXPECT_EQ(model->selection(mil), Range{});
}

// How the texts are drawn, as a reader asks for them: the window's fonts in
// points and its colours, in X's 16-bit channels.
TEST_F(ModelTest, TextStylesAreTheWindowsFontsAndColours) {
  const struct {
    std::string path;
    int points;
    int weight;
    accessible::Colour foreground;
    accessible::Colour background;
  } cases[] = {
      {MIL_ENTRY, 12, 400, {0, 0, 0}, {0xffff, 0xffff, 0xffff}},
      {MIL_RESULT, 13, 700, {0x1a1a, 0x6f6f, 0xb5b5}, {0xf5f5, 0xf6f6, 0xf8f8}},
      {".tip", 9, 400, {0x8888, 0x8888, 0x8888}, {0xf5f5, 0xf6f6, 0xf8f8}},
      {".footer", 9, 400, {0xaaaa, 0xaaaa, 0xaaaa}, {0xf5f5, 0xf6f6, 0xf8f8}},
  };
  auto rgb = [](const std::optional<accessible::Colour>& colour) {
    return colour ? std::vector<int>{colour->red, colour->green, colour->blue} : std::vector<int>{};
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.path);
    const auto style = model->text_style(element(expected.path));
    ASSERT_TRUE(style.has_value());
    EXPECT_FALSE(style->family.empty());
    EXPECT_EQ(style->points, expected.points);
    EXPECT_EQ(style->weight, expected.weight);
    EXPECT_EQ(rgb(style->foreground), rgb(expected.foreground));
    EXPECT_EQ(rgb(style->background), rgb(expected.background));
  }
  EXPECT_FALSE(model->text_style(element(".btns.clear")).has_value());
}
