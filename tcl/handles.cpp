/*
 * Each handle registers a static callback with its own address as client data; the callback casts
 * that address back and runs the stored function through contained(). Idle calls and timers clear
 * their pending mark before the function runs, while a window's handler forgets a destroyed window
 * after it. Tcl and Tk keep the bare address, so a handle must stay in place while registered.
 */
#include "tcl/handles.hpp"

#include <exception>
#include <utility>

namespace tcl {

namespace {

// Runs a callback in a C frame of Tcl's or Tk's.
template <class Run>
auto contained(Run run, decltype(run()) fallback) noexcept {
  try {
    return run();
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

void IdleCall::schedule() {
  if (pending_) return;
  pending_ = true;
  Tcl_DoWhenIdle(on_idle, this);
}

void IdleCall::cancel() noexcept {
  if (pending_) Tcl_CancelIdleCall(on_idle, this);
  pending_ = false;
}

void IdleCall::on_idle(ClientData data) noexcept {
  auto* self = static_cast<IdleCall*>(data);
  // Cleared first, so that the function may call schedule() again for a later idle moment.
  self->pending_ = false;
  contained([self] { self->run_(); return true; }, false);
}

void Timer::start(int ms) {
  cancel();
  token_ = Tcl_CreateTimerHandler(ms, on_timer, this);
}

void Timer::cancel() noexcept {
  if (token_) Tcl_DeleteTimerHandler(token_);
  token_ = nullptr;
}

void Timer::on_timer(ClientData data) noexcept {
  auto* self = static_cast<Timer*>(data);
  // The token is spent once the timer fires; clearing it first lets the function call start()
  // again without cancel() deleting a stale one.
  self->token_ = nullptr;
  contained([self] { self->run_(); return true; }, false);
}

EventHandler::EventHandler(Tk_Window window, unsigned long mask, std::function<void(XEvent&)> on_event)
    : window_(window), mask_(mask | StructureNotifyMask), on_event_(std::move(on_event)) {
  if (window_) Tk_CreateEventHandler(window_, mask_, on_x_event, this);
  mask_ = mask;  // what the owner asked for; StructureNotify is always watched
}

void EventHandler::remove() noexcept {
  // Tk finds a handler by mask, procedure and data together, so the mask must equal the one
  // registered.
  if (window_) Tk_DeleteEventHandler(window_, mask_ | StructureNotifyMask, on_x_event, this);
  window_ = nullptr;
}

void EventHandler::on_x_event(ClientData data, XEvent* event) noexcept {
  auto* self = static_cast<EventHandler*>(data);
  // Worked out before the callback, which may call remove() and null window_. The ids are compared
  // because SubstructureNotify also reports children's destruction.
  const bool going = event->type == DestroyNotify && event->xdestroywindow.window == Tk_WindowId(self->window_);
  const unsigned long structure = StructureNotifyMask | SubstructureNotifyMask;
  // With a mask of KeyPressMask, a ConfigureNotify stops here and a KeyPress goes through.
  const bool wanted = !(event->type == DestroyNotify || event->type == MapNotify || event->type == UnmapNotify ||
                        event->type == ConfigureNotify || event->type == ReparentNotify ||
                        event->type == GravityNotify || event->type == CirculateNotify) ||
                      (self->mask_ & structure);
  if (wanted) contained([&] { self->on_event_(*event); return true; }, false);
  // Tk frees the window's handlers itself.
  if (going) self->window_ = nullptr;
}

GenericHandler::GenericHandler(std::function<bool(XEvent&)> on_event) : on_event_(std::move(on_event)) {
  Tk_CreateGenericHandler(on_x_event, this);
}

GenericHandler::~GenericHandler() { Tk_DeleteGenericHandler(on_x_event, this); }

int GenericHandler::on_x_event(ClientData data, XEvent* event) noexcept {
  auto* self = static_cast<GenericHandler*>(data);
  return contained([&] { return self->on_event_(*event); }, false) ? 1 : 0;
}

}  // namespace tcl
