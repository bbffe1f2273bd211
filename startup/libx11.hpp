// What startup/'s stand-ins for libX11's calls share (X11 only).
#pragma once

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace libx11 {

// libX11's own definition of `name`, which a stand-in passes the call on to.
// Returns it; ends the program if there is none, which only a libX11 linked
// in some other way than as a shared library could cause.
template <class Function>
Function next(const char* name) {
  void* real = dlsym(RTLD_NEXT, name);
  if (!real) {
    const char* why = dlerror();
    std::fprintf(stderr, "milmm: libX11's %s not found: %s\n", name, why ? why : "no such symbol");
    std::abort();
  }
  return reinterpret_cast<Function>(real);
}

// Told by the XOpenIM stand-in of each input method opened, and whether
// opening it sent the X server a request; by XCloseIM's of each closed
// (round_trips.cpp).
void note_input_method(XIM im, bool asked_server);
void forget_input_method(XIM im);

}  // namespace libx11
