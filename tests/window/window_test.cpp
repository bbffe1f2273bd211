// The converter window on a real Tk, in this process, under the X server
// that the test command starts. Input goes in as key events to the focused
// entry (or as entry inserts, for pastes and for characters no key makes);
// what the window shows is read back from the widgets themselves.
#include "tests/window/app_probe.hpp"
#include "window/app.hpp"

#include <gtest/gtest.h>

#include <tk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tcl::Obj;

const std::string DASH = "\u2014";

class Window : public ::testing::Test {
 protected:
  Window() { tk.call({"update"}); }

  std::string eval(std::initializer_list<Obj> words) { return tk.call(words).utf8(); }
  int number(std::initializer_list<Obj> words) { return std::stoi(tk.call(words).utf8()); }
  std::string get(const char* path, const char* option) { return eval({path, "cget", option}); }
  std::string text(const char* path) { return get(path, "-text"); }
  std::string entry_text(const char* entry) { return eval({entry, "get"}); }
  std::string option_of(const char* manager, const char* path, const char* option) {
    return eval({"dict", "get", tk.call({manager, "info", path}), option});
  }
  int winfo(const char* what, const char* path) { return number({"winfo", what, path}); }

  // Gives `entry` the keyboard focus, as a click or Tab would.
  void focus(const char* entry) {
    tk.call({"focus", "-force", entry});
    tk.call({"update"});
  }

  // Presses the key `keysym` in the focused widget of the window.
  void press(const char* entry, const std::string& keysym) {
    tk.call({"event", "generate", entry, "<KeyPress>", "-keysym", keysym});
  }

  // Types `text` (ASCII) into `entry` key by key, calling `after_key` after
  // each key with the text typed so far.
  template <class AfterKey>
  void type(const char* entry, const std::string& text, AfterKey after_key) {
    static const std::map<char, std::string> names = {
        {'.', "period"},      {'-', "minus"},        {'+', "plus"},       {' ', "space"},
        {'[', "bracketleft"}, {']', "bracketright"}, {'$', "dollar"},     {'(', "parenleft"},
        {')', "parenright"},  {'{', "braceleft"},    {'\\', "backslash"}, {'"', "quotedbl"},
        {';', "semicolon"},   {'_', "underscore"},
    };
    focus(entry);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto name = names.find(text[i]);
#ifdef _WIN32
      // Under Wine "(" and ")" have no key: its keyboard map finds them on
      // the keypad first, which has no Windows key code. They go in as a
      // key's insert would.
      if (text[i] == '(' || text[i] == ')') {
        tk.call({entry, "insert", "insert", std::string(1, text[i])});
        after_key(text.substr(0, i + 1));
        continue;
      }
#endif
      press(entry, name != names.end() ? name->second : std::string(1, text[i]));
      after_key(text.substr(0, i + 1));
    }
  }
  void type(const char* entry, const std::string& text) {
    type(entry, text, [](const std::string&) {});
  }

  // Replaces the entry's text with `text`, as a paste over a selection would.
  void paste(const char* entry, const Obj& text) {
    tk.call({entry, "delete", 0, "end"});
    tk.call({entry, "insert", 0, text});
  }

  App app;
  tcl::Interp& tk = AppProbe::interp(app);
};

constexpr const char* MIL_ENTRY = ".card1.entry";
constexpr const char* MIL_RESULT = ".card1.result";
constexpr const char* MM_ENTRY = ".card2.entry";
constexpr const char* MM_RESULT = ".card2.result";

TEST_F(Window, RootWindowHasItsTitleFixedSizeAndBackground) {
  EXPECT_EQ(eval({"wm", "title", "."}), "mil / mm 单位转换工具");
  EXPECT_EQ(winfo("width", "."), 520);
  EXPECT_EQ(winfo("height", "."), 330);
  EXPECT_EQ(eval({"wm", "resizable", "."}), "0 0");
  EXPECT_EQ(get(".", "-background"), "#f5f6f8");
}

// The look comes from the clam theme and three configured styles; the button
// row's frame has no style of its own.
TEST_F(Window, ThemeIsClamWithThreeStyles) {
  EXPECT_EQ(eval({"ttk::style", "theme", "use"}), "clam");
  const struct {
    const char* style;
    const char* option;
    const char* value;
  } settings[] = {
      {"TLabel", "-background", "#f5f6f8"},
      {"TLabel", "-foreground", "#333333"},
      {"TLabel", "-font", "{Microsoft YaHei UI} 11"},
      {"TButton", "-font", "{Microsoft YaHei UI} 10"},
      {"Card.TFrame", "-background", "#ffffff"},
      {"Card.TFrame", "-relief", "solid"},
      {"Card.TFrame", "-borderwidth", "1"},
  };
  for (const auto& s : settings)
    EXPECT_EQ(eval({"ttk::style", "lookup", s.style, s.option}), s.value)
        << s.style << " " << s.option;
  EXPECT_EQ(get(".btns", "-style"), "");
}

TEST_F(Window, EveryWidgetHasItsClassTextFontAndColours) {
  struct Row {
    std::string path;
    const char* option;  // nullptr: the widget's class
    std::string value;
  };
  std::vector<Row> rows = {
      {".title", nullptr, "TLabel"},
      {".title", "-text", "mil ⇄ mm 英制 / 公制转换"},
      {".title", "-font", "{Microsoft YaHei UI} 14 bold"},
      {".btns", nullptr, "TFrame"},
      {".btns.clear", nullptr, "TButton"},
      {".btns.clear", "-text", "清空"},
      {".tip", nullptr, "TLabel"},
      {".tip", "-text", "换算关系：1 mil = 0.0254 mm（1 mil = 1/1000 英寸）"},
      {".tip", "-foreground", "#888888"},
      {".tip", "-font", "{Microsoft YaHei UI} 9"},
      {".footer", nullptr, "Label"},
      {".footer", "-background", "#f5f6f8"},
      {".footer", "-foreground", "#aaaaaa"},
      {".footer", "-font", "{Microsoft YaHei UI} 9"},
  };
  // The two cards are alike but for the prompt and the unit.
  const struct {
    std::string card;
    const char* prompt;
    const char* unit;
  } cards[] = {{".card1", "输入 mil：", "mm"}, {".card2", "输入 mm：", "mil"}};
  for (const auto& c : cards) {
    rows.insert(rows.end(), {
        {c.card, nullptr, "TFrame"},
        {c.card, "-style", "Card.TFrame"},
        {c.card, "-padding", "14"},
        {c.card + ".prompt", "-text", c.prompt},
        {c.card + ".entry", nullptr, "TEntry"},
        {c.card + ".entry", "-width", "18"},
        {c.card + ".entry", "-font", "Consolas 12"},
        {c.card + ".equals", "-text", "= "},
        {c.card + ".result", nullptr, "TLabel"},
        {c.card + ".result", "-text", DASH},
        {c.card + ".result", "-font", "Consolas 13 bold"},
        {c.card + ".result", "-foreground", "#1a6fb5"},
        {c.card + ".unit", "-text", c.unit},
    });
  }
  for (const auto& row : rows) {
    const std::string value =
        row.option ? get(row.path.c_str(), row.option) : eval({"winfo", "class", row.path});
    EXPECT_EQ(value, row.value) << row.path << " " << (row.option ? row.option : "class");
  }
  // The credit line: a site's title, one blank, and a reserved example domain.
  EXPECT_TRUE(std::regex_match(text(".footer"), std::regex("[^ ]+ example\\.(com|org|net)")))
      << text(".footer");
}

TEST_F(Window, EntriesAreBoundToTheirOwnTextVariables) {
  paste(MIL_ENTRY, "7");
  paste(MM_ENTRY, "8");
  EXPECT_EQ(eval({"set", get(MIL_ENTRY, "-textvariable")}), "7");
  EXPECT_EQ(eval({"set", get(MM_ENTRY, "-textvariable")}), "8");
}

// Each card is one grid row: prompt, entry, "= ", result, unit, created in
// that order (which is also the keyboard traversal order).
TEST_F(Window, CardRowsAreGriddedInOrder) {
  for (const std::string card : {".card1", ".card2"}) {
    EXPECT_EQ(eval({"winfo", "children", card}), card + ".prompt " + card + ".entry " + card +
                                                     ".equals " + card + ".result " + card +
                                                     ".unit");
    const struct {
      const char* name;
      const char* column;
      const char* sticky;
      const char* padx;
    } cells[] = {{".prompt", "0", "w", "0"},
                 {".entry", "1", "", "8"},
                 {".equals", "2", "", "0"},
                 {".result", "3", "", "4 0"},
                 {".unit", "4", "", "0"}};
    for (const auto& cell : cells) {
      const std::string path = card + cell.name;
      EXPECT_EQ(option_of("grid", path.c_str(), "-row"), "0") << path;
      EXPECT_EQ(option_of("grid", path.c_str(), "-column"), cell.column) << path;
      EXPECT_EQ(option_of("grid", path.c_str(), "-sticky"), cell.sticky) << path;
      EXPECT_EQ(option_of("grid", path.c_str(), "-padx"), cell.padx) << path;
      EXPECT_EQ(option_of("grid", path.c_str(), "-pady"), "0") << path;
    }
  }
}

TEST_F(Window, WidgetsArePackedTopToBottomAndTheFooterIsPlaced) {
  EXPECT_EQ(eval({"pack", "slaves", "."}), ".title .card1 .card2 .btns .tip");
  EXPECT_EQ(eval({"place", "slaves", "."}), ".footer");
  EXPECT_EQ(eval({"pack", "slaves", ".btns"}), ".btns.clear");
  const struct {
    const char* path;
    const char* option;
    const char* value;
  } packing[] = {
      {".title", "-pady", "16 12"}, {".title", "-padx", "0"},    {".title", "-fill", "none"},
      {".title", "-side", "top"},   {".title", "-anchor", "center"},
      {".card1", "-fill", "x"},     {".card1", "-padx", "24"},   {".card1", "-pady", "6"},
      {".card2", "-fill", "x"},     {".card2", "-padx", "24"},   {".card2", "-pady", "6"},
      {".btns", "-pady", "14"},     {".btns", "-padx", "0"},     {".btns", "-fill", "none"},
      {".btns", "-anchor", "center"},
      {".btns.clear", "-side", "left"}, {".btns.clear", "-padx", "8"}, {".btns.clear", "-pady", "0"},
      {".tip", "-pady", "0"},       {".tip", "-padx", "0"},      {".tip", "-fill", "none"},
      {".tip", "-side", "top"},     {".tip", "-anchor", "center"}, {".tip", "-expand", "0"},
  };
  for (const auto& p : packing)
    EXPECT_EQ(option_of("pack", p.path, p.option), p.value) << p.path << " " << p.option;
  const struct {
    const char* option;
    const char* value;
  } placing[] = {{"-relx", "1"}, {"-rely", "1"}, {"-x", "-10"}, {"-y", "-8"}, {"-anchor", "se"}};
  for (const auto& p : placing) EXPECT_EQ(option_of("place", ".footer", p.option), p.value) << p.option;
}

// The window's geometry as drawn: checked with short and with very long
// results, since a label that asks for more room must not grow anything.
class Geometry : public Window {
 protected:
  void expect_layout() {
    EXPECT_EQ(winfo("width", "."), 520);
    EXPECT_EQ(winfo("height", "."), 330);
    for (const char* card : {".card1", ".card2"}) {
      EXPECT_EQ(winfo("x", card), 24) << card;
      EXPECT_EQ(winfo("width", card), 472) << card;
    }
    // Stacked in packing order, each clear of the next (the cards 6 + 6 apart).
    EXPECT_EQ(winfo("y", ".title"), 16);
    const char* stack[] = {".title", ".card1", ".card2", ".btns", ".tip"};
    for (int i = 0; i + 1 < 5; ++i)
      EXPECT_LT(winfo("y", stack[i]) + winfo("height", stack[i]), winfo("y", stack[i + 1]))
          << stack[i] << " touches " << stack[i + 1];
    EXPECT_EQ(winfo("y", ".card2") - (winfo("y", ".card1") + winfo("height", ".card1")), 12);
    for (const char* centred : {".title", ".btns", ".tip"})
      EXPECT_LE(std::abs(2 * winfo("x", centred) + winfo("width", centred) - 520), 1) << centred;
    EXPECT_EQ(winfo("x", ".footer") + winfo("width", ".footer"), 520 - 10);
    EXPECT_EQ(winfo("y", ".footer") + winfo("height", ".footer"), 330 - 8);
  }
};

TEST_F(Geometry, HoldsAtStart) { expect_layout(); }

TEST_F(Geometry, HoldsWhenAResultIsFarWiderThanItsCard) {
  paste(MIL_ENTRY, "1e308");
  paste(MM_ENTRY, "1e307");
  tk.call({"update"});
  ASSERT_EQ(text(MIL_RESULT).size(), 307u);
  expect_layout();
  // The label holds the whole text; what lies past the card is cut off.
  EXPECT_GT(winfo("reqwidth", MIL_RESULT), 472);
  EXPECT_GE(winfo("x", ".card1.unit"), 472);
}

TEST_F(Window, FocusGoesMilEntryThenMmEntryThenClear) {
  EXPECT_EQ(eval({"focus", "-lastfor", "."}), MIL_ENTRY);  // the first key typed lands there
  EXPECT_EQ(eval({"tk_focusNext", "."}), MIL_ENTRY);
  EXPECT_EQ(eval({"tk_focusNext", MIL_ENTRY}), MM_ENTRY);
  EXPECT_EQ(eval({"tk_focusNext", MM_ENTRY}), ".btns.clear");
  EXPECT_EQ(eval({"tk_focusNext", ".btns.clear"}), MIL_ENTRY);
}

// Each keystroke writes the variable, and each write converts the text as it
// stands then, half-typed or not. The other card is never touched.
TEST_F(Window, TypingConvertsEveryIntermediateText) {
  const std::map<std::string, std::string> mil_card = {
      {"1", "0.0254"},
      {"1e", DASH},
      {"1e4", "254"},
      {"1e40", "254000000000000002215552642799330394112"},
      {"1e400", "inf"},
  };
  type(MIL_ENTRY, "1e400", [&](const std::string& typed) {
    EXPECT_EQ(entry_text(MIL_ENTRY), typed);
    EXPECT_EQ(text(MIL_RESULT), mil_card.at(typed)) << typed;
    EXPECT_EQ(entry_text(MM_ENTRY), "");
    EXPECT_EQ(text(MM_RESULT), DASH);
  });

  const std::map<std::string, std::string> mm_card = {
      {"2", "78.740157"}, {"25", "984.251969"}, {"25.", "984.251969"}, {"25.4", "1000"}};
  type(MM_ENTRY, "25.4", [&](const std::string& typed) {
    EXPECT_EQ(text(MM_RESULT), mm_card.at(typed)) << typed;
    EXPECT_EQ(entry_text(MIL_ENTRY), "1e400");
    EXPECT_EQ(text(MIL_RESULT), "inf");
  });

  // Deleting back to the empty text shows the placeholder again.
  for (const char* shown : {"984.251969", "984.251969", "78.740157", DASH.c_str()}) {
    press(MM_ENTRY, "BackSpace");
    EXPECT_EQ(text(MM_RESULT), shown);
  }
  EXPECT_EQ(text(MIL_RESULT), "inf");
}

// One row of card_results.txt: a text typed into each card, and what the
// mil card and the mm card must then show.
struct CardRow {
  std::string input, mil, mm;
};

std::vector<CardRow> card_results() {
  // The path is UTF-8 and may hold any script; as a u8string it reaches
  // Windows' file functions whole, not through the ANSI code page.
  constexpr std::string_view table = MILMM_CARD_RESULTS;
  std::ifstream file(std::filesystem::path(std::u8string(table.begin(), table.end())));
  if (!file) throw std::runtime_error("cannot read " MILMM_CARD_RESULTS);
  std::vector<CardRow> rows;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab1 = line.find('\t');
    const auto tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string::npos || tab2 == std::string::npos)
      throw std::runtime_error("card_results.txt: not INPUT<TAB>MIL<TAB>MM: " + line);
    rows.push_back({line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
  }
  return rows;
}

// The window's own results, against texts worked out outside milmm: each
// input typed key by key into an emptied entry of each card.
TEST_F(Window, CardsShowTheResultsOfTheTable) {
  const auto rows = card_results();
  ASSERT_GE(rows.size(), 20u);
  for (const auto& row : rows) {
    for (const char* entry : {MIL_ENTRY, MM_ENTRY}) tk.call({entry, "delete", 0, "end"});
    type(MIL_ENTRY, row.input);
    type(MM_ENTRY, row.input);
    EXPECT_EQ(text(MIL_RESULT), row.mil) << "mil card, typed " << row.input;
    EXPECT_EQ(text(MM_RESULT), row.mm) << "mm card, typed " << row.input;
  }
}

// Text that would act if it were ever evaluated as Tcl is, here, only text
// that is not a number: typed in as is, kept as is, and shown as "—".
TEST_F(Window, TclMetacharactersAreOnlyText) {
  for (const std::string typed : {"[destroy .]", "$env(HOME)", "{", "\\", "\"", "1;exit", "[exit 3]"}) {
    for (const char* entry : {MIL_ENTRY, MM_ENTRY}) {
      tk.call({entry, "delete", 0, "end"});
      type(entry, typed);
      EXPECT_EQ(entry_text(entry), typed);
    }
    EXPECT_EQ(text(MIL_RESULT), DASH) << typed;
    EXPECT_EQ(text(MM_RESULT), DASH) << typed;
    ASSERT_EQ(eval({"winfo", "exists", "."}), "1") << typed;
  }
}

// The text of a Tcl object made from UTF-16 code units, as a script would make it.
Obj from_utf16(const std::u16string& units) {
  const std::vector<Tcl_UniChar> chars(units.begin(), units.end());
  return Obj(Tcl_NewUnicodeObj(chars.data(), static_cast<int>(chars.size())));
}

// Tk 8.6 holds the same text in more than one byte form: a non-BMP character
// typed into an entry as 4 raw bytes, one made by a script as a CESU-8
// surrogate pair, and NUL as C0 80. Each must reach the conversion as the
// code points it stands for.
TEST_F(Window, PastedTextIsReadAsItsCodePoints) {
  // The two forms of U+1D7D9 below really are different bytes in Tcl.
  int raw_length = 0;
  int cesu_length = 0;
  Tcl_GetStringFromObj(Obj("\U0001D7D9").get(), &raw_length);
  Tcl_GetStringFromObj(from_utf16(u"\U0001D7D9").get(), &cesu_length);
  ASSERT_EQ(raw_length, 4);
  ASSERT_EQ(cesu_length, 6);

  const struct {
    const char* name;
    Obj text;
    std::string mil_card;
    std::string mm_card;
  } cases[] = {
      {"blanks around", " 12 ", "0.3048", "472.440945"},
      {"ideographic spaces around", "\u3000 12\u3000", "0.3048", "472.440945"},
      {"fullwidth digits", "１２", "0.3048", "472.440945"},
      {"fullwidth thousand", "１０００", "25.4", "39370.07874"},
      {"non-BMP digit as raw UTF-8", "\U0001D7D9", "0.0254", "39.370079"},
      {"non-BMP digit as a surrogate pair", from_utf16(u"1\U0001D7D9"), "0.2794", "433.070866"},
      {"NUL after a digit", from_utf16(std::u16string(u"1\0", 2)), DASH, DASH},
      {"NUL before a digit", from_utf16(std::u16string(u"\0" "1", 2)), DASH, DASH},
      {"lone high surrogate", from_utf16(u"1\xD835"), DASH, DASH},
      {"lone low surrogate", from_utf16(u"\xDFD9" "1"), DASH, DASH},
      {"fullwidth full stop", "１２．５", DASH, DASH},
  };
  for (const auto& c : cases) {
    paste(MIL_ENTRY, c.text);
    paste(MM_ENTRY, c.text);
    EXPECT_EQ(text(MIL_RESULT), c.mil_card) << c.name;
    EXPECT_EQ(text(MM_RESULT), c.mm_card) << c.name;
  }
}

TEST_F(Window, ClearEmptiesBothCardsAndLeavesTheFocus) {
  type(MIL_ENTRY, "abc");
  type(MM_ENTRY, "25.4");
  ASSERT_EQ(text(MM_RESULT), "1000");
  for (int press_count = 1; press_count <= 2; ++press_count) {
    tk.call({".btns.clear", "invoke"});
    for (const char* entry : {MIL_ENTRY, MM_ENTRY}) {
      EXPECT_EQ(entry_text(entry), "") << "after Clear #" << press_count;
      EXPECT_EQ(eval({"set", get(entry, "-textvariable")}), "");
    }
    EXPECT_EQ(text(MIL_RESULT), DASH) << "after Clear #" << press_count;
    EXPECT_EQ(text(MM_RESULT), DASH) << "after Clear #" << press_count;
    EXPECT_EQ(eval({"focus"}), MM_ENTRY);
  }
  // The cards still convert afterwards.
  type(MIL_ENTRY, "2");
  EXPECT_EQ(text(MIL_RESULT), "0.0508");
}

TEST_F(Window, ClickingClearEmptiesBothCards) {
  type(MIL_ENTRY, "1");
  type(MM_ENTRY, "1");
  const Obj x = winfo("width", ".btns.clear") / 2;
  const Obj y = winfo("height", ".btns.clear") / 2;
  for (const char* event : {"<Enter>", "<ButtonPress-1>", "<ButtonRelease-1>"})
    tk.call({"event", "generate", ".btns.clear", event, "-x", x, "-y", y});
  EXPECT_EQ(entry_text(MIL_ENTRY), "");
  EXPECT_EQ(entry_text(MM_ENTRY), "");
  EXPECT_EQ(text(MIL_RESULT), DASH);
  EXPECT_EQ(text(MM_RESULT), DASH);
}

// The Tcl layer's boundaries: a C++ exception in a callback reaches Tcl as an
// error with its message, and a command Tcl deleted first is not deleted again.
TEST_F(Window, CallbackExceptionsBecomeTclErrors) {
  auto boom = [] { throw std::runtime_error("boom"); };
  {
    tcl::Command command(tk, "::test::boom", boom);
    try {
      tk.call({"::test::boom"});
      ADD_FAILURE() << "no error";
    } catch (const tcl::Error& e) {
      EXPECT_STREQ(e.what(), "boom");
    }
    tk.call({"rename", "::test::boom", ""});
  }
  tcl::WriteTrace trace(tk, "traced", boom);
  try {
    tk.set_var("traced", "1");
    ADD_FAILURE() << "no error";
  } catch (const tcl::Error& e) {
    EXPECT_EQ(std::string(e.what()), "can't set \"traced\": boom");
  }
}

TEST_F(Window, RunReturnsOnceTheWindowIsDestroyed) {
  type(MIL_ENTRY, "12e");  // even with unparsable text in an entry
  tk.call({"after", "idle", Obj::list({"destroy", "."})});
  app.run();
  EXPECT_EQ(Tk_GetNumMainWindows(), 0);
}

}  // namespace
