// The display's scale factor: the window is designed in pixels for a
// 96-DPI display, and on a denser one every pixel of the design is
// multiplied by this factor, so that the layout grows with the fonts
// (which are in points, and which Tk draws at the display's resolution).
#pragma once

namespace tcl {
class Interp;
}

namespace scale {

// The factor for a display of `dpi` dots per inch: dpi / 96 rounded to the
// nearest quarter (a half rounds up), never below 1. So 96-107 DPI is 1,
// 108-131 is 1.25, 144 is 1.5 and 192 is 2. A resolution that is not a
// positive finite number gives 1.
double factor_for_dpi(double dpi);

// A design's `pixels` at `factor`, rounded to the nearest pixel (a half
// away from zero).
int scaled(int pixels, double factor);

// The resolution at which Tk draws fonts, found once at start. On X11 the
// desktop's Xft.dpi resource where it is set (Xft draws point sizes at it),
// else the X server's resolution; on Windows the system DPI.
double display_dpi(tcl::Interp& interp);

}  // namespace scale
