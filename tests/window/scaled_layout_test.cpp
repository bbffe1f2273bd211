// The window at one display scale, on the display the test is given:
// scaled_layout_test FACTOR, where FACTOR is the scale the display should
// give (1, 1.25, 1.5, ...). With "1000" in the mil entry and "25.4" in the mm
// entry, the window must be the design's 520 x 330 times FACTOR, every
// distance of the design scaled with it, and nothing but an overlong result
// cut off: every mapped widget at least as large as it asks to be and inside
// the window (and a card's cells inside their card), the footer clear of the
// packed rows, and an overlong result cut at its card. Run once per display
// by display_scale_test.py (X servers of its own) and, under Wine, at 150 %.
#include "tests/window/app_probe.hpp"
#include "window/app.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

namespace {

double factor = 1;  // from the command line
// The fonts the window must have, label's and result's: in points, drawn at
// the display's resolution, unless the screen was too small for the factor
// that resolution asks: then in pixels, given on the command line.
std::string label_font = "{Microsoft YaHei UI} 11";
std::string result_font = "Consolas 13 bold";

int scaled(int pixels) { return static_cast<int>(std::lround(pixels * factor)); }

struct Box {
  std::string path;
  int x, y, width, height;  // relative to the window
  bool overlaps(const Box& other) const {
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
           other.y < y + height;
  }
  bool inside(const Box& outer) const {
    return x >= outer.x && y >= outer.y && x + width <= outer.x + outer.width &&
           y + height <= outer.y + outer.height;
  }
};

class ScaledLayout : public ::testing::Test {
 protected:
  ScaledLayout() {
    tk.call({".card1.entry", "insert", 0, "1000"});
    tk.call({".card2.entry", "insert", 0, "25.4"});
    tk.call({"update"});
  }

  int winfo(const char* what, const std::string& path) {
    return std::stoi(tk.call({"winfo", what, path}).utf8());
  }
  Box box(const std::string& path) {
    return {path, winfo("rootx", path) - winfo("rootx", "."),
            winfo("rooty", path) - winfo("rooty", "."), winfo("width", path),
            winfo("height", path)};
  }
  std::vector<std::string> words(std::initializer_list<tcl::Obj> command) {
    tcl::Obj list = tk.call(command);
    int count = 0;
    Tcl_Obj** items = nullptr;
    Tcl_ListObjGetElements(nullptr, list.get(), &count, &items);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(tcl::Obj(items[i]).utf8());
    return result;
  }
  // Every widget of the window but the root, depth first.
  std::vector<std::string> widgets(const std::string& parent = ".") {
    std::vector<std::string> all;
    for (const std::string& child : words({"winfo", "children", parent})) {
      all.push_back(child);
      for (const std::string& grandchild : widgets(child)) all.push_back(grandchild);
    }
    return all;
  }

  App app;
  tcl::Interp& tk = AppProbe::interp(app);
};

TEST_F(ScaledLayout, ResultsAreThoseOfTheTypedNumbers) {
  EXPECT_EQ(tk.call({".card1.result", "cget", "-text"}).utf8(), "25.4");
  EXPECT_EQ(tk.call({".card2.result", "cget", "-text"}).utf8(), "1000");
}

TEST_F(ScaledLayout, WindowAndDistancesAreTheDesignsTimesTheFactor) {
  const int width = scaled(520), height = scaled(330);
  std::cout << "window " << winfo("width", ".") << "x" << winfo("height", ".") << " at scale "
            << factor << "\n";
  EXPECT_EQ(winfo("width", "."), width);
  EXPECT_EQ(winfo("height", "."), height);
  EXPECT_EQ(box(".title").y, scaled(16));
  for (const char* card : {".card1", ".card2"}) {
    EXPECT_EQ(box(card).x, scaled(24)) << card;
    EXPECT_EQ(box(card).width, width - 2 * scaled(24)) << card;
  }
  const Box footer = box(".footer");
  EXPECT_EQ(footer.x + footer.width, width - scaled(10));
  EXPECT_EQ(footer.y + footer.height, height - scaled(8));
  EXPECT_EQ(tk.call({"ttk::style", "lookup", "Card.TFrame", "-borderwidth"}).utf8(),
            std::to_string(scaled(1)));
  EXPECT_EQ(tk.call({"ttk::style", "lookup", "TLabel", "-font"}).utf8(), label_font);
  EXPECT_EQ(tk.call({".card1.result", "cget", "-font"}).utf8(), result_font);
}

TEST_F(ScaledLayout, NothingIsCutOffOrCovered) {
  const Box window = box(".");
  for (const std::string& path : widgets()) {
    if (!winfo("ismapped", path)) continue;
    const Box b = box(path);
    EXPECT_GE(b.width, winfo("reqwidth", path)) << path << " is narrower than it asks";
    EXPECT_GE(b.height, winfo("reqheight", path)) << path << " is lower than it asks";
    EXPECT_TRUE(b.inside(window)) << path << " reaches out of the window";
  }
  for (const std::string card : {".card1", ".card2"}) {
    for (const std::string& cell : words({"winfo", "children", card}))
      EXPECT_TRUE(box(cell).inside(box(card))) << cell << " reaches out of its card";
  }
  const Box footer = box(".footer");
  for (const std::string& row : words({"pack", "slaves", "."}))
    EXPECT_FALSE(footer.overlaps(box(row))) << "the footer covers " << row;
}

// An overlong result asks for far more room than its card has: it is cut at
// the card's edge, and neither the card nor the window grows.
TEST_F(ScaledLayout, AnOverlongResultIsCutAtTheCardsEdge) {
  tk.call({".card1.entry", "delete", 0, "end"});
  tk.call({".card1.entry", "insert", 0, "1e308"});
  tk.call({"update"});
  ASSERT_GT(winfo("reqwidth", ".card1.result"), box(".card1").width);
  EXPECT_EQ(winfo("width", "."), scaled(520));
  EXPECT_EQ(winfo("height", "."), scaled(330));
  EXPECT_EQ(box(".card1").width, scaled(520) - 2 * scaled(24));
  EXPECT_EQ(box(".card2").width, scaled(520) - 2 * scaled(24));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2 && argc != 4) {
    std::cerr << "usage: scaled_layout_test [GTEST_OPTIONS] FACTOR [LABEL_PIXELS RESULT_PIXELS]\n";
    return 2;
  }
  if (argc == 4) {
    label_font = std::string("{Microsoft YaHei UI} -") + argv[2];
    result_font = std::string("Consolas -") + argv[3] + " bold";
  }
  factor = std::atof(argv[1]);
  if (factor < 1) {
    std::cerr << "scaled_layout_test: the factor is at least 1, not " << argv[1] << "\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
