// Work that Tcl runs later on this thread: an idle call and a timer, each
// cancelled with its handle, so no owner keeps a "pending" flag of its own.
// Tcl alone: a caller that never meets Tk's windows needs no more
// (handles.hpp adds Tk's event handlers).
//
// The callbacks run from Tcl's C frames, which nothing may unwind: an
// exception a callback throws is dropped there (there is no caller to hand
// it to). Callbacks should catch what they can tell about.
#pragma once

#include <tcl.h>

#include <functional>
#include <utility>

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
  // Asked for, and not yet run.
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

 private:
  static void on_timer(ClientData self) noexcept;
  std::function<void()> run_;
  Tcl_TimerToken token_ = nullptr;
};

}  // namespace tcl
