// Round trips to the X server that Tk makes one at a time and that its
// windows need not wait for: stand-ins for libX11's calls, each passing
// the call on except where the answer is known not to change anything
// (X11 only; see tk_startup.hpp for the list).
#include "startup/libx11.hpp"
#include "startup/tk_startup.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <span>
#include <vector>

// 5. Input contexts of libX11's own input method ask the X server nothing.
//
// Tk makes an input context for each of its windows on the window's first
// event: one per widget before the window is shown. Making one, libX11
// fills in defaults for the preedit and status attributes: the window's area twice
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

// XCreateIC takes name-value pairs up to a null name, and a stand-in cannot
// pass a variable argument list on as such: it reads the pairs and calls
// libX11 with them. One call of ours carries `held` pairs, followed by
// nulls, which libX11 never reads past the first; more go in a nested list
// at the end of it (XNVaNestedList), which libX11 reads in place, pair by
// pair, as if they had been given one after the other.
namespace {

constexpr std::size_t held = 16;  // pairs; Tk passes four at most

// Calls `function` (XCreateIC or XVaCreateNestedList) with `first`, then the
// pairs of `words` (names and values, one after the other) and a null name.
// Returns what `function` returns.
template <class Result, class First>
Result call_with_pairs(Result (*function)(First, ...), First first, std::span<void* const> words) {
  std::array<void*, 2 * held> call{};
  XVaNestedList rest = nullptr;
  std::size_t direct = words.size();
  if (direct > call.size()) {
    direct = call.size() - 2;
    rest = call_with_pairs(&XVaCreateNestedList, 0, words.subspan(direct));
    call[direct] = const_cast<char*>(XNVaNestedList);
    call[direct + 1] = rest;
  }
  std::copy_n(words.begin(), direct, call.begin());
  const Result result =
      function(first, call[0], call[1], call[2], call[3], call[4], call[5], call[6], call[7],
               call[8], call[9], call[10], call[11], call[12], call[13], call[14], call[15],
               call[16], call[17], call[18], call[19], call[20], call[21], call[22], call[23],
               call[24], call[25], call[26], call[27], call[28], call[29], call[30], call[31],
               nullptr);
  if (rest) XFree(rest);  // its pairs copied by then
  return result;
}

}  // namespace

extern "C" XIC XCreateIC(XIM im, ...) {
  static const auto real = libx11::next<XIC (*)(XIM, ...)>("XCreateIC");
  std::vector<void*> words;
  std::va_list list;
  va_start(list, im);
  while (void* name = va_arg(list, void*)) {
    words.push_back(name);
    words.push_back(va_arg(list, void*));
  }
  va_end(list);
  if (tk_startup::on() && own(im)) making_own_ic = XDisplayOfIM(im);
  XIC ic = call_with_pairs(real, im, std::span<void* const>(words));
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
// first time each font draws in each colour (one per font and colour of
// the first paint, each waiting for the server to finish all drawing sent
// before it; docs/performance.md counts them). That pixel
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
  if (!tk_startup::on() || !read_only(display, colormap)) return;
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
  if (!tk_startup::on()) return real(display, colormap, colour);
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
