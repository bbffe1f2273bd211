// The scale factor for a display's resolution, and the design's pixels at
// that factor: pure arithmetic, no display needed.
#include "window/scale.hpp"

#include <gtest/gtest.h>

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

}  // namespace
