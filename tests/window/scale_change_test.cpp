// The desktop's resolution changing while the window runs, on a 96-DPI X
// server of its own (scale_change_test XWIN): the resources are merged with
// xrdb, as the desktop's settings daemon sets them, and after each change
// the window must have the scale the change asks for, at once and once, with
// the layout of a window started at its factor (tests/window/layout_checks.hpp),
// the text typed before the change and the focus where they were. A change
// that leaves the factor as it was changes nothing.
#include "tests/window/app_probe.hpp"
#include "tests/window/layout_checks.hpp"
#include "window/app.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string xwin;  // tests/window/xwin.cpp, from the command line

// Runs a shell command line; true if it succeeded.
bool shell(const std::string& line) { return std::system(line.c_str()) == 0; }

bool merge(const std::string& resource) {
  return shell("echo '" + resource + "' | xrdb -nocpp -merge");
}

struct Step {
  const char* resource;   // merged into the resource database
  const char* work_area;  // the window manager's work area set first, or none
  double factor;          // the window's factor after it
  int changes;            // how many changes of scale so far
  const char* label_font;
  const char* result_font;
};

struct Sequence {
  const char* name;
  const char* start;  // the resource the window starts with, or none
  std::vector<Step> steps;
};

// The fonts are in points where Xft draws them at the resolution asked
// for, else in pixels: 11 and 13 points at 144 DPI are 22 and 26 pixels, at
// 192 DPI 29.3 and 34.7, at 1.75 (168 DPI) 25.7 and 30.3, at 96 DPI 14.7 and
// 17.3.
const Sequence SEQUENCES[] = {
    {"from96", nullptr,
     {
         {"Xft.dpi: 144", nullptr, 1.5, 1, "{Microsoft YaHei UI} -22", "Consolas -26 bold"},
         // 1.5625 is 1.5 to the nearest quarter: nothing changes.
         {"Xft.dpi: 150", nullptr, 1.5, 1, "{Microsoft YaHei UI} -22", "Consolas -26 bold"},
         {"Xcursor.size: 48", nullptr, 1.5, 1, "{Microsoft YaHei UI} -22", "Consolas -26 bold"},
         {"Xft.dpi: 192", nullptr, 2, 2, "{Microsoft YaHei UI} -29", "Consolas -35 bold"},
         // 2 no longer fits: 1.75, the fonts with it.
         {"Xft.dpi: 192", "1024x740", 1.75, 3, "{Microsoft YaHei UI} -26", "Consolas -30 bold"},
         {"Xft.dpi: 96", nullptr, 1, 4, "{Microsoft YaHei UI} 11", "Consolas 13 bold"},
     }},
    // Xft keeps the resolution it read at start: fonts in pixels go to it
    // through Tk's scaling, which must be Xft's.
    {"from192", "Xft.dpi: 192",
     {
         {"Xft.dpi: 96", nullptr, 1, 1, "{Microsoft YaHei UI} -15", "Consolas -17 bold"},
         {"Xft.dpi: 192", nullptr, 2, 2, "{Microsoft YaHei UI} 11", "Consolas 13 bold"},
     }},
};

class ScaleChange : public ::testing::TestWithParam<Sequence> {};

// Handles Tk's events until `done` holds or 5 s have passed; then one more
// round, so that anything a change would still do is done.
template <class Done>
void handle_events(tcl::Interp& tk, Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  tk.call({"update"});
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    tk.call({"update"});
  }
  tk.call({"update"});
}

TEST_P(ScaleChange, TheWindowTakesEachNewFactorOnceKeepingItsTextAndFocus) {
  const Sequence& sequence = GetParam();
  if (sequence.start) {
    ASSERT_TRUE(merge(sequence.start));
  }
  // The pointer away from any size of the window: with no window manager
  // the focus follows the pointer, and Tk drops it when the pointer leaves
  // a window it entered before the focus was set.
  ASSERT_TRUE(shell("xdotool mousemove 1279 1023"));
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  layout::Reader read(tk);
  tk.call({"update"});

  // Typed with real keys into the focused entry.
  auto type = [&](const char* entry, const char* text) {
    tk.call({"focus", "-force", entry});
    tk.call({"update"});
    ASSERT_TRUE(shell(std::string("xdotool type --delay 10 ") + text));
    handle_events(tk, [&] { return tk.call({entry, "get"}).utf8() == text; });
    ASSERT_EQ(tk.call({entry, "get"}).utf8(), text);
  };
  type(".card1.entry", "1000");
  type(".card2.entry", "25.4");

  for (const Step& step : sequence.steps) {
    SCOPED_TRACE(step.resource + std::string(step.work_area ? " in " : "") +
                 (step.work_area ? step.work_area : ""));
    if (step.work_area) {
      ASSERT_TRUE(shell("'" + xwin + "' workarea " + step.work_area));
    }
    ASSERT_TRUE(merge(step.resource));
    handle_events(tk, [&] { return AppProbe::scale_changes(app) >= step.changes; });
    EXPECT_EQ(AppProbe::scale_changes(app), step.changes);
    std::cout << step.resource << ": window " << read.winfo("width", ".") << "x"
              << read.winfo("height", ".") << "\n";
    read.expect_scaled(step.factor, step.label_font, step.result_font);
    read.expect_nothing_cut_off();
    EXPECT_EQ(tk.call({".card1.entry", "get"}).utf8(), "1000");
    EXPECT_EQ(tk.call({".card2.entry", "get"}).utf8(), "25.4");
    EXPECT_EQ(tk.call({".card1.result", "cget", "-text"}).utf8(), "25.4");
    EXPECT_EQ(tk.call({".card2.result", "cget", "-text"}).utf8(), "1000");
    EXPECT_EQ(tk.call({"focus"}).utf8(), ".card2.entry");
  }
}

INSTANTIATE_TEST_SUITE_P(Xft, ScaleChange, ::testing::ValuesIn(SEQUENCES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::cerr << "usage: scale_change_test [GTEST_OPTIONS] XWIN\n";
    return 2;
  }
  xwin = argv[1];
  return RUN_ALL_TESTS();
}
