#include "window/scale.hpp"

#include "tcl/handles.hpp"
#include "tcl/tcl.hpp"

#include <tk.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#endif

namespace scale {
namespace {

// The Xft.dpi values taken as meant: from half the design's resolution to
// ten times it. Outside, a typing slip (1e9) or a unit mix-up (0.75).
constexpr double LOWEST_DPI = 48;
constexpr double HIGHEST_DPI = 960;

#ifndef _WIN32
// The number `text` begins with, read in the C locale whatever the
// program's; 0 if it begins with none.
double leading_number(std::string_view text) {
  double value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}
#endif

}  // namespace

double factor_for_dpi(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0) return 1;
  return std::max(1.0, std::round(dpi / 96 * 4) / 4);
}

double factor_for(double dpi, Size design, Size area) {
  double factor = factor_for_dpi(dpi);
  if (area.width <= 0 || area.height <= 0) return factor;
  auto fits = [&](double f) {
    return scaled(design.width, f) <= area.width && scaled(design.height, f) <= area.height;
  };
  while (factor > 1 && !fits(factor)) factor = std::max(1.0, factor - 0.25);
  return factor;
}

int scaled(int pixels, double factor) {
  const double value = std::round(pixels * factor);
  if (!(value > INT_MIN)) return value < 0 ? INT_MIN : 0;  // NaN: 0
  if (!(value < INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

double resource_dpi(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  const double dpi = std::strtod(text, &end);
  if (end == text || !(dpi >= LOWEST_DPI && dpi <= HIGHEST_DPI)) return 0;
  return dpi;
}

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
  // RESOURCE_MANAGER property, as xrdb sets it, else ~/.Xdefaults).
  Display* display = Tk_Display(Tk_MainWindow(interp.get()));
  if (const double dpi = resource_dpi(XGetDefault(display, "Xft", "dpi")); dpi > 0) return dpi;
  // Tk's scaling is pixels per point, from the server's screen size.
  return leading_number(interp.call({"tk", "scaling"}).utf8()) * 72;
#endif
}

double current_dpi(tcl::Interp& interp) {
#ifdef _WIN32
  return display_dpi(interp);
#else
  Tk_Window main = Tk_MainWindow(interp.get());
  Display* display = Tk_Display(main);
  Screen* screen = ScreenOfDisplay(display, Tk_ScreenNumber(main));
  // The property as it is now: XGetDefault keeps the database it read
  // when the display was opened.
  Atom type = None;
  int format = 0;
  unsigned long length = 0, left = 0;
  unsigned char* data = nullptr;
  double dpi = 0;
  if (XGetWindowProperty(display, RootWindowOfScreen(screen),
                         XA_RESOURCE_MANAGER, 0, LONG_MAX / 4, False,
                         XA_STRING, &type, &format, &length, &left, &data) == Success &&
      data) {
    if (format == 8) {
      XrmDatabase resources = XrmGetStringDatabase(reinterpret_cast<const char*>(data));
      char* kind = nullptr;
      XrmValue value{};
      // The names XGetDefault(display, "Xft", "dpi") looks up.
      if (resources && XrmGetResource(resources, "Xft.dpi", "Program.Name", &kind, &value))
        dpi = resource_dpi(value.addr);
      if (resources) XrmDestroyDatabase(resources);
    }
    XFree(data);
  }
  if (dpi > 0) return dpi;
  // The server's, as Tk's scaling has it at start.
  return WidthOfScreen(screen) * 25.4 / WidthMMOfScreen(screen);
#endif
}

#ifdef _WIN32
struct DpiWatch::Watch {};

DpiWatch::DpiWatch(tcl::Interp&, std::function<void(double dpi)>) {}
#else
struct DpiWatch::Watch {
  Watch(tcl::Interp& interp, std::function<void(double dpi)> changed)
      : read([&interp, changed = std::move(changed)] { changed(current_dpi(interp)); }),
        // Queued at the first paint's idle time, it runs at the next one,
        // after the redraws.
        after_first_paint([this] { read.schedule(); }),
        // Tk hands every X event to a generic handler first, the root
        // window's too.
        events([this](XEvent& event) {
          if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
            read.schedule();
          } else if (event.type == Expose && !std::exchange(exposed, true)) {
            // A change made while Tk started, before the root window was
            // watched, came with no event: the resources are read once more
            // after the first paint, which the widgets' redraws at this idle
            // time make.
            after_first_paint.schedule();
          }
          return false;  // others may want it too
        }) {}

  tcl::IdleCall read;               // the resources read, once the events at hand are handled
  tcl::IdleCall after_first_paint;  // asks for `read` after the first paint's redraws
  bool exposed = false;             // the window's first paint has come
  tcl::GenericHandler events;       // last: it schedules the two above
};

DpiWatch::DpiWatch(tcl::Interp& interp, std::function<void(double dpi)> changed)
    : watch_(std::make_unique<Watch>(interp, std::move(changed))) {
  Tk_Window main = Tk_MainWindow(interp.get());
  Display* display = Tk_Display(main);
  // Tk selects nothing on the root window, so this mask is the only one.
  XSelectInput(display, RootWindow(display, Tk_ScreenNumber(main)), PropertyChangeMask);
}
#endif

DpiWatch::~DpiWatch() = default;

Size work_area(tcl::Interp& interp) {
#ifdef _WIN32
  (void)interp;
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return {};
  return {static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top)};
#else
  Tk_Window root = Tk_MainWindow(interp.get());
  Display* display = Tk_Display(root);
  const int screen = Tk_ScreenNumber(root);
  const Size whole{DisplayWidth(display, screen), DisplayHeight(display, screen)};

  // A CARDINAL[] property of the root window, as longs; empty if unset.
  struct Free {
    void operator()(unsigned char* data) const { XFree(data); }
  };
  auto cardinals = [&](const char* name, unsigned long& count) {
    Atom type = None;
    int format = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    count = 0;
    if (XGetWindowProperty(display, RootWindow(display, screen), XInternAtom(display, name, False),
                           0, 1024, False, XA_CARDINAL, &type, &format, &count, &left,
                           &data) != Success || format != 32) {
      count = 0;
    }
    return std::unique_ptr<unsigned char, Free>(data);
  };
  unsigned long desktops = 0;
  const auto current = cardinals("_NET_CURRENT_DESKTOP", desktops);
  unsigned long values = 0;
  const auto areas = cardinals("_NET_WORKAREA", values);
  // Each desktop's area is x, y, width, height.
  unsigned long desktop = desktops > 0 ? reinterpret_cast<const long*>(current.get())[0] : 0;
  if (desktop >= values / 4) desktop = 0;
  if (values < 4) return whole;
  const auto* area = reinterpret_cast<const long*>(areas.get()) + 4 * desktop;
  if (area[2] <= 0 || area[3] <= 0) return whole;
  return {static_cast<int>(std::min<long>(area[2], INT_MAX)),
          static_cast<int>(std::min<long>(area[3], INT_MAX))};
#endif
}

}  // namespace scale
