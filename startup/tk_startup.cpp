#include "startup/tk_startup.hpp"

#include "tk_startup_tcl.hpp"  // TK_STARTUP_TCL, built from tk_startup.tcl

#include <tk.h>

#include <cstdlib>
#include <cstring>

#if !defined(_WIN32) && !defined(__APPLE__)
#define MILMM_X11_INPUT_METHOD 1
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dlfcn.h>

#include <cstdio>
#endif

namespace tk_startup {
namespace {

InputMethodStart im_start;
bool last_mismatch = false;

}  // namespace

const InputMethodStart& input_method_start() { return im_start; }
bool mismatched() { return last_mismatch; }

bool strict() {
  const char* value = std::getenv("MILMM_STRICT_STARTUP");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace tk_startup

#ifdef MILMM_X11_INPUT_METHOD
// 1. The input method opens once.
//
// Tk 8.6's TkpOpenDisplay opens the display's input method (XOpenIM), then
// calls XRegisterIMInstantiateCallback so as to hear of an input method
// server that starts later. libX11 answers that call by opening and closing
// an input method of its own to see whether one can be had, and if so calls
// Tk back at once; Tk's callback opens the input method again (dropping the
// first one without closing it) and unregisters itself. Each open of
// libX11's own input method parses the locale's Compose table (about
// 600 KB). Where Tk's first open gave it an input method, the registration
// therefore ends where it began: Tk with an input method, nothing
// registered. Here that registration is not passed on while Tk_Init runs
// and Tk holds the input method it opened; in every other case (no input
// method, or Tk closed it for want of a style it can use) it goes to
// libX11 as Tk made it, so that a server that starts later is still found.
// Tk registers again by itself when a server's input method goes away.
//
// The input method is opened where Tk opens it, before any window exists:
// each window then makes its input context on its first event, as in plain
// Tk, and the entries have theirs before the window is shown. (Opening it
// only after the first paint made the entries make theirs on the first
// click, while the keys were already arriving, and reordered fast typing.)
//
// The proper fix is in Tk: register only when the open failed.
namespace {

// libX11's own definition of `name`, which those below stand in for.
// Returns it; ends the program if there is none, which only a libX11
// linked in some other way than as a shared library could cause.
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

bool in_tk_init = false;
XIM tk_im = nullptr;  // the input method Tk opened while Tk_Init ran, if it kept it

}  // namespace

extern "C" XIM XOpenIM(Display* display, XrmDatabase db, char* res_name, char* res_class) {
  static const auto real = next<decltype(&XOpenIM)>("XOpenIM");
  XIM im = real(display, db, res_name, res_class);
  if (in_tk_init) {
    ++tk_startup::im_start.opens;
    tk_im = im;
  }
  return im;
}

extern "C" Status XCloseIM(XIM im) {
  static const auto real = next<decltype(&XCloseIM)>("XCloseIM");
  // Tk closes an input method it has just opened when it finds no style it
  // can use: it has none then.
  if (in_tk_init && im == tk_im) tk_im = nullptr;
  return real(im);
}

extern "C" Bool XRegisterIMInstantiateCallback(Display* display, XrmDatabase db, char* res_name,
                                               char* res_class, XIDProc callback,
                                               XPointer client_data) {
  static const auto real =
      next<decltype(&XRegisterIMInstantiateCallback)>("XRegisterIMInstantiateCallback");
  auto& start = tk_startup::im_start;
  if (in_tk_init && tk_im && !db && !res_name && !res_class) {
    start.registration_skipped = true;
    return True;
  }
  const Bool registered = real(display, db, res_name, res_class, callback, client_data);
  if (in_tk_init) start.registered = registered;
  return registered;
}

namespace {

// Runs Tk_Init, noting Tk's input method calls. Returns Tk_Init's status;
// sets tk_startup::im_start.
int tk_init_opening_input_method_once(Tcl_Interp* interp) {
  tk_startup::im_start = {};
  tk_im = nullptr;
  in_tk_init = true;
  const int status = Tk_Init(interp);
  in_tk_init = false;
  tk_startup::im_start.opened = tk_im != nullptr;
  return status;
}

}  // namespace
#else
namespace {
int tk_init_opening_input_method_once(Tcl_Interp* interp) { return Tk_Init(interp); }
}  // namespace
#endif

namespace tk_startup {

// 2. Tk's scripts: what the window never uses loads when first needed. The
// script (tk_startup.tcl) defines Tk's hook `tkInit`, which Tk_Init calls.
int init(Tcl_Interp* interp) {
  last_mismatch = false;
  if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
  if (Tcl_EvalEx(interp, TK_STARTUP_TCL, -1, TCL_EVAL_GLOBAL) != TCL_OK) return TCL_ERROR;
  if (tk_init_opening_input_method_once(interp) == TCL_OK) return TCL_OK;
  last_mismatch =
      Tcl_GetVar2(interp, "::milmm::startup::mismatch", nullptr, TCL_GLOBAL_ONLY) != nullptr;
  return TCL_ERROR;
}

}  // namespace tk_startup
