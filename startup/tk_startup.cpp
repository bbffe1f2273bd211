#include "startup/tk_startup.hpp"

#include "tk_startup_tcl.hpp"  // TK_STARTUP_TCL, built from tk_startup.tcl

#include <tk.h>

#include <cstdlib>
#include <cstring>

#if !defined(_WIN32) && !defined(__APPLE__)
#define MILMM_X11_INPUT_METHOD 1
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xresource.h>
#include <fontconfig/fontconfig.h>

#include "startup/libx11.hpp"

#include <cstdio>
#include <thread>
#endif

namespace tk_startup {
namespace {

InputMethodStart im_start;
bool last_mismatch = false;
bool turned_off = false;

bool environment_says(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

bool on() {
  static const bool switched_off = environment_says("MILMM_NO_STARTUP_CUTS");
  return !switched_off && !turned_off;
}

void off() { turned_off = true; }

const InputMethodStart& input_method_start() { return im_start; }
bool mismatched() { return last_mismatch; }

bool strict() { return environment_says("MILMM_STRICT_STARTUP"); }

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
// libX11's own input method parses the locale's Compose table (a large
// file for most locales). Where Tk's first open gave it an input method, the registration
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

bool in_tk_init = false;
XIM tk_im = nullptr;  // the input method Tk opened while Tk_Init ran, if it kept it

void start_fontconfig();  // below

}  // namespace

extern "C" XIM XOpenIM(Display* display, XrmDatabase db, char* res_name, char* res_class) {
  static const auto real = libx11::next<decltype(&XOpenIM)>("XOpenIM");
  const unsigned long next_request = display ? XNextRequest(display) : 0;
  XIM im = real(display, db, res_name, res_class);
  if (im && tk_startup::on()) libx11::note_input_method(im, XNextRequest(display) != next_request);
  if (in_tk_init) {
    ++tk_startup::im_start.opens;
    tk_im = im;
    start_fontconfig();
  }
  return im;
}

extern "C" Status XCloseIM(XIM im) {
  static const auto real = libx11::next<decltype(&XCloseIM)>("XCloseIM");
  // Tk closes an input method it has just opened when it finds no style it
  // can use: it has none then.
  if (in_tk_init && im == tk_im) tk_im = nullptr;
  libx11::forget_input_method(im);
  return real(im);
}

extern "C" Bool XRegisterIMInstantiateCallback(Display* display, XrmDatabase db, char* res_name,
                                               char* res_class, XIDProc callback,
                                               XPointer client_data) {
  static const auto real =
      libx11::next<decltype(&XRegisterIMInstantiateCallback)>("XRegisterIMInstantiateCallback");
  auto& start = tk_startup::im_start;
  if (in_tk_init && tk_im && !db && !res_name && !res_class) {
    start.registration_skipped = true;
    return True;
  }
  const Bool registered = real(display, db, res_name, res_class, callback, client_data);
  if (in_tk_init) start.registered = registered;
  return registered;
}

// 3. Fontconfig starts on a thread of its own while Tk's scripts run.
//
// Fontconfig's start (its XML configuration, the font caches) takes as long
// as all of Tk's scripts, and Tk needs it only for the first font it draws,
// after Tk_Init. It is started once Tk's input method is open, not before:
// a second thread makes every later getc() of the process lock its file,
// and the input method's open reads the Compose table with getc(), one byte
// at a time. Tk_Init waits for it at its end, so that nothing else asks
// fontconfig while it starts; should some Tk ask earlier, fontconfig makes
// that call wait or start a configuration of its own, and keeps one.
namespace {

std::thread fontconfig_start;

void start_fontconfig() {
  if (!fontconfig_start.joinable()) fontconfig_start = std::thread([] { FcInit(); });
}

void wait_for_fontconfig() {
  if (fontconfig_start.joinable()) fontconfig_start.join();
}

}  // namespace

// 4. Tk's atoms are interned in one round trip.
//
// Tk interns the atoms it needs one XInternAtom at a time as it starts
// (its send registry, the selection's targets, the window manager's
// protocols and states), each a round trip to the X server. libX11 keeps
// every atom it has interned in a cache of its own and answers XInternAtom
// from it; so when Tk has opened its display, these are interned at once
// with XInternAtoms, one round trip, and Tk's calls then find them in the
// cache. Only atoms Tk creates anyway are named (none it merely looks up),
// so the server ends up with the same atoms. A Tk that needs others interns
// them itself, as before. The proper fix is in Tk: intern them in a batch.
namespace {

void intern_tk_atoms(Display* display) {
  static const char* const names[] = {
      "Comm", "InterpRegistry", "TK_APPLICATION", "TK_WINDOW", "MULTIPLE", "INCR", "TARGETS",
      "TIMESTAMP", "TEXT", "COMPOUND_TEXT", "CLIPBOARD", "ATOM_PAIR", "UTF8_STRING",
      "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING", "_NET_WM_NAME", "_NET_WM_STATE",
      "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
      "_NET_WM_STATE_FULLSCREEN"};
  constexpr int count = sizeof names / sizeof names[0];
  Atom atoms[count];
  XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
}

}  // namespace

extern "C" Display* XkbOpenDisplay(const char* name, int* event, int* error, int* major, int* minor,
                                   int* reason) {
  static const auto real = libx11::next<decltype(&XkbOpenDisplay)>("XkbOpenDisplay");
  Display* display = real(name, event, error, major, minor, reason);
  if (in_tk_init && display) intern_tk_atoms(display);
  return display;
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
  wait_for_fontconfig();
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
