#include "window/tk_startup.hpp"

#include <tk.h>

#if !defined(_WIN32) && !defined(__APPLE__)
#define MILMM_X11_INPUT_METHOD 1
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dlfcn.h>
#endif

namespace tk_startup {
namespace {

InputMethodStart im_start;

}  // namespace

const InputMethodStart& input_method_start() { return im_start; }

}  // namespace tk_startup

#ifdef MILMM_X11_INPUT_METHOD
// 1. The input method opens once, and after the window's first paint.
//
// Tk 8.6's TkpOpenDisplay opens the display's input method (XOpenIM), then
// calls XRegisterIMInstantiateCallback so as to hear of an input method
// server that starts later. libX11 answers that call by opening and closing
// an input method of its own to see whether one can be had, and if so calls
// Tk back at once; Tk's callback opens the input method again (dropping the
// first one without closing it) and unregisters itself. Each open of
// libX11's own input method parses the locale's Compose table (about
// 600 KB), and every window that then gets an event before the first paint
// gets an input context (two round trips each). None of that is needed to
// show the window.
//
// Tk itself copes with an input method that comes later: that is what its
// callback is for, and each window keeps the input method generation its
// context was made for, so that every window makes a new context on its
// next event once the generation moves on. Here, while Tk_Init runs, Tk's
// XOpenIM is answered "none yet" and its registration is held back. After
// the first paint (the root's first Expose, then nothing left to draw)
// milmm calls Tk's own callback, as libX11 would when a server starts:
// Tk opens the input method once, takes its style, moves the generation on
// and unregisters, which is where its start would have ended. Should Tk
// still have no input method then, the registration goes to libX11 as Tk
// made it, so that a server that starts later is still found. Outside these
// moments the definitions below only pass the call on. (Tk registers again
// by itself when a server's input method goes away.)
//
// What this changes is only when: keys that reach the window in the few
// milliseconds between its first paint and the open are read without an
// input method, as Tk reads them when none is running.
//
// The proper fix is in Tk: open the input method when a window first takes
// the focus, and register only when the open failed. Should a newer Tk ask
// for its input method another way, init() fails (an open answered with no
// registration to make up for it), and the tests see the counts change.
namespace {

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

enum class Phase { passing, tk_init, opening };
Phase phase = Phase::passing;

// Tk's registration, held from Tk_Init to the first paint. Tk opens a
// display once per process: a second interpreter on it finds the
// registration still held if no window has been painted yet.
struct Registration {
  Display* display = nullptr;
  XIDProc callback = nullptr;
  XPointer client_data = nullptr;
};
Registration held;
XIM opened_im = nullptr;

// libX11's own XRegisterIMInstantiateCallback.
Bool libx11_register(Display* display, XrmDatabase db, char* res_name, char* res_class,
                     XIDProc callback, XPointer client_data) {
  static const auto real =
      next<decltype(&XRegisterIMInstantiateCallback)>("XRegisterIMInstantiateCallback");
  return real(display, db, res_name, res_class, callback, client_data);
}

// Tk's callback, called as libX11 would call it, then the registration passed
// on if Tk still has no input method.
void open_input_method() {
  const Registration registration = held;
  held = {};
  phase = Phase::opening;
  opened_im = nullptr;
  registration.callback(registration.display, registration.client_data, nullptr);
  phase = Phase::passing;
  auto& start = tk_startup::im_start;
  start.opened = opened_im != nullptr;
  if (!start.opened) {
    start.registered = libx11_register(registration.display, nullptr, nullptr, nullptr,
                                       registration.callback, registration.client_data);
  }
}

// Once the window is drawn. Each round is an idle pass, then a timer (Tcl's
// "after idle {after 0 ...}"): the timer syncs with the server and ends the
// wait when that brought no events (the Expose of widgets mapped late, say)
// and no idle work was left (the redraws those set off; one pass of them is
// run here). The check is a timer, not an idle handler, and runs one pass,
// not until none is left: inside a nested `update idletasks`, which runs
// idle work only (Tk's dialogs run it), an idle check that found events
// would be run again and again, and the events never handled.
void check_drawn(ClientData);
void idle_round(ClientData) { Tcl_CreateTimerHandler(0, check_drawn, nullptr); }

void check_drawn(ClientData) {
  if (!held.callback) return;  // opened already, for another window
  XSync(held.display, False);
  if (QLength(held.display) > 0 || Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
    Tcl_DoWhenIdle(idle_round, nullptr);
    return;
  }
  open_input_method();
}

void on_first_expose(ClientData client_data, XEvent*) {
  Tk_DeleteEventHandler(static_cast<Tk_Window>(client_data), ExposureMask, on_first_expose,
                        client_data);
  Tcl_DoWhenIdle(idle_round, nullptr);
}

}  // namespace

extern "C" XIM XOpenIM(Display* display, XrmDatabase db, char* res_name, char* res_class) {
  static const auto real = next<decltype(&XOpenIM)>("XOpenIM");
  auto& start = tk_startup::im_start;
  if (phase == Phase::tk_init) {
    ++start.deferred;
    return nullptr;
  }
  XIM im = real(display, db, res_name, res_class);
  if (phase == Phase::opening) {
    ++start.opens;
    opened_im = im;
  }
  return im;
}

extern "C" Status XCloseIM(XIM im) {
  static const auto real = next<decltype(&XCloseIM)>("XCloseIM");
  // Tk closes an input method it has just opened when it finds no style it
  // can use: it has none then.
  if (phase == Phase::opening && im == opened_im) opened_im = nullptr;
  return real(im);
}

extern "C" Bool XRegisterIMInstantiateCallback(Display* display, XrmDatabase db, char* res_name,
                                               char* res_class, XIDProc callback,
                                               XPointer client_data) {
  if (phase == Phase::tk_init && !held.callback && !db && !res_name && !res_class) {
    held = {display, callback, client_data};
    return True;
  }
  return libx11_register(display, db, res_name, res_class, callback, client_data);
}

extern "C" Bool XUnregisterIMInstantiateCallback(Display* display, XrmDatabase db,
                                                 char* res_name, char* res_class,
                                                 XIDProc callback, XPointer client_data) {
  // Tk's callback unregisters itself: there is nothing at libX11's to undo.
  if (phase == Phase::opening) return True;
  static const auto real =
      next<decltype(&XUnregisterIMInstantiateCallback)>("XUnregisterIMInstantiateCallback");
  return real(display, db, res_name, res_class, callback, client_data);
}

namespace {

// Runs Tk_Init with the input method held back until the first paint.
int tk_init_deferring_input_method(Tcl_Interp* interp) {
  tk_startup::im_start = {};
  phase = Phase::tk_init;
  const int status = Tk_Init(interp);
  phase = Phase::passing;
  if (status != TCL_OK) return status;
  auto& start = tk_startup::im_start;
  if (held.callback) {
    start.held = true;
    Tk_Window root = Tk_MainWindow(interp);
    Tk_CreateEventHandler(root, ExposureMask, on_first_expose, root);
  } else if (start.deferred > 0) {
    // Tk was told "none yet" and will not ask again: it would never have an
    // input method.
    Tcl_SetObjResult(interp, Tcl_NewStringObj("Tk's input method start is not the one milmm was "
                                              "made for: no registration after the open",
                                              -1));
    return TCL_ERROR;
  }
  return TCL_OK;
}

}  // namespace
#else
namespace {
int tk_init_deferring_input_method(Tcl_Interp* interp) { return Tk_Init(interp); }
}  // namespace
#endif

namespace tk_startup {
namespace {

// 2. Tk's scripts: what the window never uses loads when first needed.
//
// Tk_Init runs Tk's own `tkInit` unless the application has defined one,
// which is Tk's hook for this. Ours runs Tk's library as Tk would, with two
// changes while tk.tcl and ttk.tcl run:
// - `source` leaves out the class bindings of widgets the window never
//   creates, classic and themed (listed below), and keeps each such call.
//   The first time any of those widgets is created (each widget command is
//   stood in for until then), all the kept files are sourced at global
//   level in their original order, as tk.tcl and ttk.tcl would have, and
//   the widget commands are themselves again. The window's own classes
//   (TEntry, TButton, TLabel, TFrame, Label, the root) and `all` are bound
//   at start exactly as before; menu.tcl binds `all` and stays.
// - `package require msgcat` is refused once, in tk.tcl, which then defines
//   its own ::tk::msgcat::mc and mcmax; these are replaced by commands that
//   load msgcat and Tk's message catalogue (as tk.tcl would) on first use,
//   which only Tk's dialogs make, then pass the call on with the caller's
//   namespace, which is where msgcat looks for the messages.
// Procedures of the classic files are in Tk's tclIndex and load by
// themselves, as ever; those of the themed ones serve only their own
// widgets. What differs is seen only by introspection before first use: the
// stand-ins are procedures, `bind Text` is empty, msgcat is not yet loaded.
// The proper fix is in Tk: load class bindings per class on first use. At
// the end the script checks that Tk did what this relies on (every skipped
// file seen, msgcat asked for once, tk.tcl's own mc defined) and fails
// Tk_Init with a message otherwise.
constexpr const char* INIT_SCRIPT = R"tcl(
namespace eval ::milmm::startup {
    variable skipped {
        button.tcl entry.tcl listbox.tcl panedwindow.tcl scale.tcl scrlbar.tcl
        spinbox.tcl text.tcl
        ttk/menubutton.tcl ttk/scrollbar.tcl ttk/scale.tcl ttk/progress.tcl
        ttk/notebook.tcl ttk/panedwindow.tcl ttk/combobox.tcl ttk/spinbox.tcl
        ttk/treeview.tcl ttk/sizegrip.tcl
    }
    variable triggers {
        ::button ::checkbutton ::radiobutton ::entry ::listbox ::panedwindow
        ::scale ::scrollbar ::spinbox ::text
        ::ttk::menubutton ::ttk::scrollbar ::ttk::scale ::ttk::progressbar
        ::ttk::notebook ::ttk::panedwindow ::ttk::combobox ::ttk::spinbox
        ::ttk::treeview ::ttk::sizegrip
    }
    variable kept {}          ;# the skipped `source` calls, in order
    variable msgcat_asked 0

    # "text.tcl" for Tk's library/text.tcl, "ttk/entry.tcl" for library/ttk/entry.tcl.
    proc library_name {file} {
        set name [file tail $file]
        if {[file tail [file dirname $file]] eq "ttk"} { set name ttk/$name }
        return $name
    }
    # These two stand in for `source` and `package` (so they run in the
    # global namespace, and name everything of theirs in full).
    proc filter_source {args} {
        namespace upvar ::milmm::startup skipped skipped kept kept
        if {[::milmm::startup::library_name [lindex $args end]] in $skipped} {
            lappend kept [list ::source {*}$args]
            return
        }
        tailcall ::milmm::startup::real_source {*}$args
    }
    proc filter_package {args} {
        namespace upvar ::milmm::startup msgcat_asked msgcat_asked
        if {$args eq {require msgcat}} {
            incr msgcat_asked
            return -code error "msgcat loads on first use"
        }
        tailcall ::milmm::startup::real_package {*}$args
    }

    # The kept files, once, when the first of the widgets is created.
    proc load_kept {} {
        variable triggers; variable kept
        foreach command $triggers {
            rename $command {}
            rename ::milmm::startup::widget$command $command
        }
        foreach call $kept { uplevel #0 $call }
        set kept {}
    }
    proc stand_in {} {
        variable triggers
        foreach command $triggers {
            rename $command ::milmm::startup::widget$command
            proc $command {args} "::milmm::startup::load_kept; tailcall $command {*}\$args"
        }
    }

    proc load_msgcat {} {
        if {[catch {package require msgcat}]} {
            # Without msgcat, tk.tcl's own mc and mcmax, as Tk would have kept.
            foreach command {mc mcmax} {
                rename ::tk::msgcat::$command {}
                rename ::milmm::startup::tk_$command ::tk::msgcat::$command
            }
            return
        }
        proc ::tk::msgcat::mc {args} {tailcall ::msgcat::mc {*}$args}
        proc ::tk::msgcat::mcmax {args} {tailcall ::msgcat::mcmax {*}$args}
        namespace eval ::tk::msgcat {::msgcat::mcload [file join $::tk_library msgs]}
    }
    proc defer_msgcat {} {
        foreach command {mc mcmax} {
            rename ::tk::msgcat::$command ::milmm::startup::tk_$command
            proc ::tk::msgcat::$command {args} \
                "::milmm::startup::load_msgcat; tailcall ::tk::msgcat::$command {*}\$args"
        }
    }

    proc check {} {
        variable skipped; variable kept; variable msgcat_asked
        set seen {}
        foreach call $kept { lappend seen [library_name [lindex $call end]] }
        foreach name $skipped {
            if {$name ni $seen} { lappend missing "$name not sourced" }
        }
        if {$msgcat_asked != 1} { lappend missing "msgcat asked for $msgcat_asked times" }
        foreach command {mc mcmax} {
            if {[info procs ::tk::msgcat::$command] eq ""} {
                lappend missing "no ::tk::msgcat::$command"
            }
        }
        if {[info exists missing]} {
            error "Tk's start-up scripts are not those milmm was made for: [join $missing {, }]"
        }
    }
}

proc tkInit {} {
    global tk_library tk_version tk_patchLevel
    rename tkInit {}
    rename ::source ::milmm::startup::real_source
    rename ::package ::milmm::startup::real_package
    rename ::milmm::startup::filter_source ::source
    rename ::milmm::startup::filter_package ::package
    try {
        tcl_findLibrary tk $tk_version $tk_patchLevel tk.tcl TK_LIBRARY tk_library
    } finally {
        rename ::source {}
        rename ::package {}
        rename ::milmm::startup::real_source ::source
        rename ::milmm::startup::real_package ::package
    }
    ::milmm::startup::check
    ::milmm::startup::stand_in
    ::milmm::startup::defer_msgcat
}
)tcl";

}  // namespace

int init(Tcl_Interp* interp) {
  if (Tcl_Init(interp) != TCL_OK) return TCL_ERROR;
  if (Tcl_EvalEx(interp, INIT_SCRIPT, -1, TCL_EVAL_GLOBAL) != TCL_OK) return TCL_ERROR;
  return tk_init_deferring_input_method(interp);
}

}  // namespace tk_startup
