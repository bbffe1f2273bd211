#include "window/scale.hpp"

#include "window/tcl.hpp"

#include <tk.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace scale {
#ifndef _WIN32
namespace {

// The number `text` begins with, read in the C locale whatever the
// program's; 0 if it begins with none.
double leading_number(std::string_view text) {
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}

}  // namespace
#endif

double factor_for_dpi(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0) return 1;
  return std::max(1.0, std::round(dpi / 96 * 4) / 4);
}

int scaled(int pixels, double factor) { return static_cast<int>(std::lround(pixels * factor)); }

double display_dpi(tcl::Interp& interp) {
#ifdef _WIN32
  // With the manifest's system DPI awareness Windows reports the real
  // system DPI here, the one Tk sizes fonts by, instead of 96.
  (void)interp;
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
#else
  // The same lookup as Xft's own: the display's resource database (its
  // RESOURCE_MANAGER property, as xrdb sets it, else ~/.Xdefaults), the
  // value read as a number's prefix.
  Display* display = Tk_Display(Tk_MainWindow(interp.get()));
  if (const char* xft_dpi = XGetDefault(display, "Xft", "dpi")) {
    if (const double dpi = leading_number(xft_dpi); dpi > 0) return dpi;
  }
  // Tk's scaling is pixels per point, from the server's screen size.
  return leading_number(interp.call({"tk", "scaling"}).utf8()) * 72;
#endif
}

}  // namespace scale
