// Tcl and Tk's start for the converter window, with two pieces of work that
// Tk 8.6 does at every start and that this window does not need done
// before it is shown. Each is a workaround for Tk, kept here in one place;
// each says why it keeps Tk's behaviour, where Tk itself should be fixed,
// and how it fails loudly if a newer Tk no longer works the way it relies
// on, instead of silently doing nothing or breaking input.
//
// 1. The X input method is opened once, not three times, and after the
//    window's first paint (X11 only).
// 2. Tk's class bindings for widgets the window never creates, and msgcat,
//    load the first time they are needed instead of at start.
#pragma once

#include <tcl.h>

namespace tk_startup {

// Runs Tcl_Init and Tk_Init on `interp` with the cuts above. Returns TCL_OK,
// or TCL_ERROR with the message in the interpreter's result: Tk's own when
// Tk cannot start, or one saying which assumption about Tk no longer holds.
int init(Tcl_Interp* interp);

// What the last init() saw of Tk's input method start, and what happened
// after the first paint (for the tests).
struct InputMethodStart {
  int deferred = 0;          // XOpenIM calls during Tk_Init, answered "none yet"
  bool held = false;         // Tk's registration held until the first paint
  int opens = 0;             // XOpenIM calls made by Tk's callback since
  bool opened = false;       // ... which left Tk with an input method
  bool registered = false;   // the registration then passed on to libX11
};
const InputMethodStart& input_method_start();

}  // namespace tk_startup
