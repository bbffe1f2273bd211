// The display's scale factor: the window is designed in pixels for a
// 96-DPI display, and on a denser one every pixel of the design is
// multiplied by this factor, so that the layout grows with the fonts
// (which are in points, and which Tk draws at the display's resolution),
// as far as the screen has room for the window.
#pragma once

#include <functional>
#include <memory>

namespace tcl {
class Interp;
}

namespace scale {

// A width and a height in pixels.
struct Size {
  int width = 0;
  int height = 0;
};

// The factor for a display of `dpi` dots per inch: dpi / 96 rounded to the
// nearest quarter (a half rounds up), never below 1. So 96-107 DPI is 1,
// 108-131 is 1.25, 144 is 1.5 and 192 is 2. A resolution that is not a
// positive finite number gives 1.
double factor_for_dpi(double dpi);

// factor_for_dpi(dpi), lowered by quarters until a window of `design` at
// the factor fits within `area` (each side at most the area's), never
// below 1. An area with a side of 0 or less is taken as unknown: no limit.
double factor_for(double dpi, Size design, Size area);

// A design's `pixels` at `factor`, rounded to the nearest pixel (a half
// away from zero); beyond int's range, the nearest int.
int scaled(int pixels, double factor);

// An Xft.dpi resource's value read as Xft reads it (strtod: the number the
// text begins with, decimal or hexadecimal), or 0, which stands for unset,
// if the text begins with no number or the number is outside 48-960 DPI.
double resource_dpi(const char* text);

// The resolution at which Tk draws fonts, found once at start. On X11 the
// desktop's Xft.dpi resource where it is set to a value resource_dpi takes
// (Xft draws point sizes at it), else the X server's resolution; on Windows
// the system DPI.
double display_dpi(tcl::Interp& interp);

// The resolution the desktop asks for now, read afresh: on X11 the Xft.dpi
// of the root window's RESOURCE_MANAGER property where it is set to a value
// resource_dpi takes, else the X server's resolution; on Windows the
// system DPI, as display_dpi.
double current_dpi(tcl::Interp& interp);

// Calls `changed` with current_dpi() once after each change of the
// desktop's resources (on X11 the root window's RESOURCE_MANAGER, as xrdb
// and the desktop's settings daemon set it), from Tk's event loop, once
// the events at hand are handled: a burst of changes is read once. They
// are read once more after the window's first paint, for a change made
// while Tk started, before the watch began. The
// window is told of every change, also of one that leaves the resolution
// as it was; nothing is polled. On Windows it watches nothing: milmm is
// system DPI-aware, and Windows stretches it when the DPI changes.
class DpiWatch {
 public:
  DpiWatch(tcl::Interp& interp, std::function<void(double dpi)> changed);
  DpiWatch(const DpiWatch&) = delete;
  DpiWatch& operator=(const DpiWatch&) = delete;
  ~DpiWatch();

 private:
  struct Watch;  // Tk's handler and the idle calls, in scale.cpp
  std::unique_ptr<Watch> watch_;
};

// The part of the screen a window may take: on X11 the work area the
// window manager announces (_NET_WORKAREA, for the current desktop), else
// the whole screen; on Windows the work area (the screen less the taskbar).
Size work_area(tcl::Interp& interp);

}  // namespace scale
