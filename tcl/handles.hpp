// Tk's handlers: an event handler on one window and a generic handler that
// sees every event first, each removed with its handle (and Tcl's idle call
// and timer, later.hpp).
//
// The callbacks run from Tk's C frames, which nothing may unwind: an
// exception a callback throws is dropped there (there is no caller to hand
// it to). Callbacks should catch what they can tell about.
#pragma once

#include "tcl/later.hpp"

#include <tk.h>

#include <functional>

namespace tcl {

// A Tk event handler: `on_event` gets the events of `mask` that reach
// `window`. Tk drops a window's handlers with the window; this handle
// notices the window's DestroyNotify (after handing it on, if `mask` asked
// for it) and from then on has nothing to remove.
class EventHandler {
 public:
  EventHandler(Tk_Window window, unsigned long mask, std::function<void(XEvent&)> on_event);
  ~EventHandler() { remove(); }
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;

  void remove() noexcept;
  // The window, until it is destroyed or the handler removed.
  Tk_Window window() const noexcept { return window_; }

 private:
  static void on_x_event(ClientData self, XEvent* event) noexcept;
  Tk_Window window_;
  unsigned long mask_;
  std::function<void(XEvent&)> on_event_;
};

// A Tk generic handler: `on_event` sees every event Tk handles before any
// window's handler or binding does (keys after the input method has let
// them through). Returning true ends the event there: Tk does nothing more
// with it.
class GenericHandler {
 public:
  explicit GenericHandler(std::function<bool(XEvent&)> on_event);
  ~GenericHandler();
  GenericHandler(const GenericHandler&) = delete;
  GenericHandler& operator=(const GenericHandler&) = delete;

 private:
  static int on_x_event(ClientData self, XEvent* event) noexcept;
  std::function<bool(XEvent&)> on_event_;
};

}  // namespace tcl
