// The scale factor for a display's resolution, and the design's pixels at
// that factor, the factor a screen's work area leaves room for, and the
// desktop's Xft.dpi text read as Xft reads it: no display needed.
#include "window/scale.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace {

// Quarters, rounded to the nearest; the edges of each step are where a
// rounding rule shows itself (a half rounds up: 108 / 96 * 4 is 4.5).
TEST(Scale, FactorIsTheDpiOver96ToTheNearestQuarterNeverBelowOne) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double dpi;
    double factor;
  } cases[] = {
      {96, 1},    {100, 1},   {107, 1},   {108, 1.25}, {120, 1.25}, {131, 1.25},
      {132, 1.5}, {144, 1.5}, {155, 1.5}, {156, 1.75}, {168, 1.75}, {192, 2},
      {240, 2.5}, {288, 3},   {384, 4},
      {143.7, 1.5},  // Xvfb -dpi 144: its screen size in whole millimetres
      // Below the design's resolution, or no resolution at all.
      {72, 1},    {0, 1},     {-96, 1},   {inf, 1},    {nan, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(scale::factor_for_dpi(c.dpi), c.factor) << c.dpi << " DPI";
}

TEST(Scale, ScaledPixelsRoundToTheNearestHalvesAwayFromZero) {
  const struct {
    int pixels;
    double factor;
    int scaled;
  } cases[] = {
      {520, 1, 520},    {330, 1, 330},   {-10, 1, -10},  {1, 1, 1},
      {520, 1.25, 650}, {330, 1.25, 413}, {14, 1.25, 18}, {6, 1.25, 8}, {-10, 1.25, -13},
      {1, 1.25, 1},     {1, 1.5, 2},      {-8, 1.5, -12}, {330, 1.5, 495}, {0, 2, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scale::scaled(c.pixels, c.factor), c.scaled) << c.pixels << " x " << c.factor;
}

// A factor far beyond any screen must not wrap around int (it once gave
// Tk the geometry "1121699414x-857467268").
TEST(Scale, ScaledPixelsBeyondIntStopAtIntsEnds) {
  EXPECT_EQ(scale::scaled(520, 1e9), INT_MAX);
  EXPECT_EQ(scale::scaled(-10, 1e9), INT_MIN);
  EXPECT_EQ(scale::scaled(330, 1e7), 2147483647);  // 3.3e9
  EXPECT_EQ(scale::scaled(214748364, 10), 2147483640);  // just inside
}

// The 520 x 330 design must fit the work area: the largest quarter step at
// which it does, at most the resolution's own factor, never below 1. The
// edges are where a side's rounded size meets the area's exactly.
TEST(Scale, FactorIsLoweredByQuartersUntilTheWindowFitsTheWorkArea) {
  const scale::Size design{520, 330};
  const struct {
    double dpi;
    scale::Size area;
    double factor;
  } cases[] = {
      {192, {800, 600}, 1.5},     // 1.75 would be 910 wide
      {192, {1024, 768}, 1.75},   // 2 would be 1040 wide
      {192, {1280, 1024}, 2},     // room to spare: the resolution decides
      {384, {800, 600}, 1.5},
      {192, {1280, 500}, 1.5},    // the height decides: 1.75 is 578 high
      {144, {780, 495}, 1.5},     // exactly 780 x 495
      {144, {779, 495}, 1.25},
      {144, {780, 494}, 1.25},
      {192, {400, 300}, 1},       // not even 1 fits: never below it
      {96, {400, 300}, 1},
      {192, {0, 0}, 2},           // no area known: no limit
      {192, {-1, 600}, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scale::factor_for(c.dpi, design, c.area), c.factor)
        << c.dpi << " DPI in " << c.area.width << "x" << c.area.height;
}

// Xft reads Xft.dpi with strtod: a number's prefix, hexadecimal too; what
// is not a number, or not a resolution anyone means (outside 48-960), is
// taken as unset (0), so that the server's resolution is used instead.
TEST(Scale, XftDpiIsReadAsXftReadsItWithinASaneRange) {
  const struct {
    const char* text;
    double dpi;
  } cases[] = {
      {"96", 96},     {"192", 192},   {"96.5", 96.5}, {" 144", 144}, {"144abc", 144},
      {"0x90", 144},  // hexadecimal, as strtod reads it
      {"1.44e2", 144},
      {"48", 48},     {"960", 960},   {"47.9", 0},    {"960.5", 0},
      {"1e9", 0},     {"-192", 0},    {"0", 0},       {"inf", 0},    {"nan", 0},
      {"abc", 0},     {"", 0},        {nullptr, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scale::resource_dpi(c.text), c.dpi) << (c.text ? c.text : "(none)");
}

}  // namespace
