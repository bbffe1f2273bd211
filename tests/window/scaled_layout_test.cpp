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
#include "tests/window/layout_checks.hpp"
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

class ScaledLayout : public ::testing::Test {
 protected:
  ScaledLayout() {
    tk.call({".card1.entry", "insert", 0, "1000"});
    tk.call({".card2.entry", "insert", 0, "25.4"});
    tk.call({"update"});
  }
  int winfo(const char* what, const std::string& path) { return read.winfo(what, path); }
  layout::Box box(const std::string& path) { return read.box(path); }

  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  layout::Reader read{tk};
};

TEST_F(ScaledLayout, ResultsAreThoseOfTheTypedNumbers) {
  EXPECT_EQ(tk.call({".card1.result", "cget", "-text"}).utf8(), "25.4");
  EXPECT_EQ(tk.call({".card2.result", "cget", "-text"}).utf8(), "1000");
}

TEST_F(ScaledLayout, WindowAndDistancesAreTheDesignsTimesTheFactor) {
  std::cout << "window " << winfo("width", ".") << "x" << winfo("height", ".") << " at scale "
            << factor << "\n";
  read.expect_scaled(factor, label_font, result_font);
}

TEST_F(ScaledLayout, NothingIsCutOffOrCovered) { read.expect_nothing_cut_off(); }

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
