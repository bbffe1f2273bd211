// Tcl and Tk's start for the converter window, with pieces of work that
// Tk 8.6 does at every start cut short or run side by side, because this
// window does not need them done one after the other before it is shown. Each is a workaround for Tk, kept here in
// one place; each says why it keeps Tk's behaviour and where Tk itself
// should be fixed.
//
// 1. The X input method is opened once, not three times (X11 only). It is
//    still opened during Tk's start, as Tk does, so that every window makes
//    its input context as in plain Tk and keys typed the moment the window
//    is shown arrive in order.
// 2. Tk's class bindings for widgets the window never creates, and msgcat,
//    load the first time they are needed instead of at start
//    (tk_startup.tcl).
// 3. Fontconfig starts on a thread of its own while Tk's scripts run (X11).
// 4. The atoms Tk interns as it starts are interned in one round trip to the
//    X server instead of one each (X11).
// 5. The input contexts Tk makes for its windows with libX11's own input
//    method (no input method server) ask the X server nothing: libX11
//    would ask four times per window for values only a server reads (X11,
//    round_trips.cpp).
// 6. Xft's colours for the pixels Tk allocated are answered from the
//    allocations' replies where the colormap cannot change, instead of one
//    XQueryColor round trip each (X11, round_trips.cpp).
//
// Should Tk's scripts not be what the second cut relies on, init() fails
// and says so; the window then starts Tk the ordinary way (window/app.cpp),
// unless strict() asks for the error to stand. The ordinary start, and
// MILMM_NO_STARTUP_CUTS=1 in the environment, turn every cut off: the
// stand-ins for libX11's calls then pass each call on as it came.
#pragma once

#include <tcl.h>

namespace tk_startup {

// Whether the cuts are on: not with MILMM_NO_STARTUP_CUTS=1 in the
// environment, nor once off() was called. Changes nothing.
bool on();

// Turns every cut off for the rest of the process, for the ordinary start.
void off();

// Runs Tcl_Init and Tk_Init on `interp` with the cuts above (while on()). Returns TCL_OK,
// or TCL_ERROR with the message in the interpreter's result: Tk's own when
// Tk cannot start, or one saying which assumption about Tk no longer holds,
// and then mismatched() is true. Sets what mismatched() and
// input_method_start() report.
int init(Tcl_Interp* interp);

// Whether the last init() failed because Tk was not what a cut relies on
// (an interpreter started without the cuts would do). Changes nothing.
bool mismatched();

// Whether such a mismatch must stay an error: MILMM_STRICT_STARTUP=1 in
// the environment, as the project's tests set it, so that a change in Tk
// fails them instead of quietly costing the start its speed. Changes nothing.
bool strict();

// What the last init() saw of Tk's input method start (for the tests).
struct InputMethodStart {
  int opens = 0;               // XOpenIM calls while Tk_Init ran
  bool opened = false;         // ... which left Tk with an input method
  bool registration_skipped = false;  // Tk's registration for a later server not
                                      // made, since Tk had its input method
  bool registered = false;     // the registration passed on to libX11
};
const InputMethodStart& input_method_start();

}  // namespace tk_startup
