// Round trips to the X server that Tk makes one at a time and that its
// windows need not wait for: stand-ins for libX11's calls, each passing
// the call on except where the answer is known not to change anything
// (X11 only; see tk_startup.hpp for the list).
#include "startup/libx11.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

// 5. Input contexts of libX11's own input method ask the X server nothing.
//
// Tk makes an input context for each of its windows on the window's first
// event (20 here, before the window is shown). Making one, libX11 fills in
// defaults for the preedit and status attributes: the window's area twice
// (XGetGeometry) and its colormap twice (XGetWindowAttributes), four round
// trips. Only an input method server draws preedit or status text and reads
// them; libX11's own input methods (the locale's Compose table, and Thai)
// never do. So while an input context of one of those is made, the two calls
// fail at once, as for a window that is gone, which leaves those defaults
// unset, and nothing is asked. An input method is libX11's own when opening
// it sent the X server no request: a server's is reached over the X
// connection as it opens, and its input contexts are made as before. The
// proper fix is in libX11: fill in those defaults only for a server.
namespace {

std::vector<XIM> own_input_methods;          // opened without asking the server
thread_local Display* making_own_ic = nullptr;  // set while XCreateIC makes one of theirs

bool own(XIM im) {
  return std::find(own_input_methods.begin(), own_input_methods.end(), im) !=
         own_input_methods.end();
}

}  // namespace

// XCreateIC takes name-value pairs up to a null name; they are passed on as
// they came, followed by nulls, which libX11 never reads past the first.
extern "C" XIC XCreateIC(XIM im, ...) {
  static const auto real = libx11::next<XIC (*)(XIM, ...)>("XCreateIC");
  constexpr int most = 16;  // pairs; Tk passes four at most
  void* words[2 * most] = {};
  std::va_list list;
  va_start(list, im);
  int count = 0;
  while (void* name = va_arg(list, void*)) {
    if (count == 2 * most) {
      std::fprintf(stderr, "milmm: XCreateIC with more than %d values\n", most);
      std::abort();
    }
    words[count++] = name;
    words[count++] = va_arg(list, void*);
  }
  va_end(list);
  if (own(im)) making_own_ic = XDisplayOfIM(im);
  XIC ic = real(im, words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7],
                words[8], words[9], words[10], words[11], words[12], words[13], words[14],
                words[15], words[16], words[17], words[18], words[19], words[20], words[21],
                words[22], words[23], words[24], words[25], words[26], words[27], words[28],
                words[29], words[30], words[31], nullptr);
  making_own_ic = nullptr;
  return ic;
}

extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y,
                               unsigned* width, unsigned* height, unsigned* border,
                               unsigned* depth) {
  static const auto real = libx11::next<decltype(&XGetGeometry)>("XGetGeometry");
  if (making_own_ic && display == making_own_ic) return 0;
  return real(display, drawable, root, x, y, width, height, border, depth);
}

extern "C" Status XGetWindowAttributes(Display* display, Window window,
                                       XWindowAttributes* attributes) {
  static const auto real = libx11::next<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
  if (making_own_ic && display == making_own_ic) return 0;
  return real(display, window, attributes);
}

// 6. Xft's colours are answered from the colours Tk allocated.
//
// Tk draws text with Xft, which wants a colour's red, green and blue; Tk
// finds them for the pixel it draws with by XQueryColor, a round trip the
// first time each font draws in each colour (6 in the first paint, each
// waiting for the server to finish all drawing sent before it). That pixel
// is one Tk allocated with XAllocColor or XAllocNamedColor, whose reply
// gave the pixel's values as the colormap holds them. In a colormap no
// client can change (a default colormap whose visual is TrueColor,
// StaticColor or StaticGray) those are what XQueryColor answers, now and
// later; so XQueryColor answers from them there, and asks the server for
// any other pixel or colormap.
namespace {

struct Allocated {
  Display* display;
  Colormap colormap;
  unsigned long pixel;
  unsigned short red, green, blue;
};
std::vector<Allocated> allocated;

bool read_only(Display* display, Colormap colormap) {
  for (int screen = 0; screen < ScreenCount(display); ++screen) {
    if (DefaultColormap(display, screen) != colormap) continue;
    const int kind = DefaultVisual(display, screen)->c_class;
    return kind == TrueColor || kind == StaticColor || kind == StaticGray;
  }
  return false;
}

void note_colour(Display* display, Colormap colormap, const XColor& colour) {
  if (!read_only(display, colormap)) return;
  for (const Allocated& known : allocated)
    if (known.display == display && known.colormap == colormap && known.pixel == colour.pixel)
      return;
  allocated.push_back({display, colormap, colour.pixel, colour.red, colour.green, colour.blue});
}

}  // namespace

extern "C" Status XAllocColor(Display* display, Colormap colormap, XColor* colour) {
  static const auto real = libx11::next<decltype(&XAllocColor)>("XAllocColor");
  const Status status = real(display, colormap, colour);
  if (status) note_colour(display, colormap, *colour);
  return status;
}

extern "C" Status XAllocNamedColor(Display* display, Colormap colormap, const char* name,
                                   XColor* screen, XColor* exact) {
  static const auto real = libx11::next<decltype(&XAllocNamedColor)>("XAllocNamedColor");
  const Status status = real(display, colormap, name, screen, exact);
  if (status) note_colour(display, colormap, *screen);  // the colormap's own values
  return status;
}

extern "C" int XQueryColor(Display* display, Colormap colormap, XColor* colour) {
  static const auto real = libx11::next<decltype(&XQueryColor)>("XQueryColor");
  for (const Allocated& known : allocated) {
    if (known.display == display && known.colormap == colormap && known.pixel == colour->pixel) {
      colour->red = known.red;
      colour->green = known.green;
      colour->blue = known.blue;
      colour->flags = DoRed | DoGreen | DoBlue;
      return 1;
    }
  }
  return real(display, colormap, colour);
}

extern "C" int XCloseDisplay(Display* display) {
  static const auto real = libx11::next<decltype(&XCloseDisplay)>("XCloseDisplay");
  std::erase_if(allocated, [display](const Allocated& known) { return known.display == display; });
  return real(display);
}

namespace libx11 {

void note_input_method(XIM im, bool asked_server) {
  // An address once an input method that was never closed may come back as
  // another: each open decides anew.
  std::erase(own_input_methods, im);
  if (!asked_server) own_input_methods.push_back(im);
}

void forget_input_method(XIM im) { std::erase(own_input_methods, im); }

}  // namespace libx11
