// Handles for work that Tcl and Tk run later on this thread: an idle call,
// a timer, a Tk event handler on one window and a generic handler that
// sees every event first. Each is cancelled or removed with its handle, so
// no owner keeps a "pending" flag of its own.
//
// The callbacks run from Tcl's and Tk's C frames, which nothing may unwind:
// an exception a callback throws is dropped there (there is no caller to
// hand it to). Callbacks should catch what they can tell about.
#pragma once

#include <tk.h>

#include <functional>

namespace tcl {

// One call of `run` at Tcl's next idle moment, once asked for.
class IdleCall {
 public:
  explicit IdleCall(std::function<void()> run) : run_(std::move(run)) {}
  ~IdleCall() { cancel(); }
  IdleCall(const IdleCall&) = delete;
  IdleCall& operator=(const IdleCall&) = delete;

  // Asks for a call; asking again before it has run changes nothing.
  void schedule();
  void cancel() noexcept;
  bool pending() const noexcept { return pending_; }

 private:
  static void on_idle(ClientData self) noexcept;
  std::function<void()> run_;
  bool pending_ = false;
};

// One call of `run` after a delay, once started.
class Timer {
 public:
  explicit Timer(std::function<void()> run) : run_(std::move(run)) {}
  ~Timer() { cancel(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Starts the delay of `ms` milliseconds, dropping one already running.
  void start(int ms);
  void cancel() noexcept;
  bool pending() const noexcept { return token_ != nullptr; }

 private:
  static void on_timer(ClientData self) noexcept;
  std::function<void()> run_;
  Tcl_TimerToken token_ = nullptr;
};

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
