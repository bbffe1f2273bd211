#include "accessible/atk/glib_loop.hpp"

#include <utility>

namespace accessible::atk {

namespace {

struct DispatchEvent {
  Tcl_Event header;
  GlibLoop* loop;
};

// How long a dispatch waits for GLib's next message, and how long it serves
// messages at most, before Tcl's loop has its turn again (its timers).
constexpr gint linger_ms = 3;
constexpr gint64 most_us_per_turn = 10000;
// How many rounds of idle callbacks a dispatch runs before each message.
constexpr int most_idle_rounds = 4;

}  // namespace

GlibLoop::GlibLoop(std::function<void()> after_dispatch, Input input)
    : after_dispatch_(std::move(after_dispatch)), input_(std::move(input)) {
  acquired_ = g_main_context_acquire(context_);
  Tcl_CreateEventSource(setup, check, this);
}

GlibLoop::~GlibLoop() {
  Tcl_DeleteEventSource(setup, check, this);
  unwatch_files();
  // A dispatch still queued would find no loop: Tcl drops it here.
  Tcl_DeleteEvents([](Tcl_Event* event, ClientData loop) {
    return event->proc == dispatch && reinterpret_cast<DispatchEvent*>(event)->loop == loop ? 1 : 0;
  }, this);
  if (acquired_) g_main_context_release(context_);
}

void GlibLoop::setup(ClientData data, int flags) noexcept {
  auto* self = static_cast<GlibLoop*>(data);
  if (!(flags & TCL_FILE_EVENTS)) return;
  Tcl_Time at_once = {0, 0};
  if (self->dispatch_queued_) {
    Tcl_SetMaxBlockTime(&at_once);
    return;
  }
  try {
    self->prepare();
  } catch (...) {
    // No memory for the descriptors: Tcl waits without them, and the
    // context is prepared again next time round.
    self->prepared_ = false;
  }
}

void GlibLoop::prepare() {
  const gint timeout = prepare_for_poll();
  watch_files();
  prepared_ = true;
  if (timeout >= 0) {
    Tcl_Time wait = {timeout / 1000, (timeout % 1000) * 1000};
    Tcl_SetMaxBlockTime(&wait);
  }
}

gint GlibLoop::prepare_for_poll() {
  const bool ready = g_main_context_prepare(context_, &priority_);
  gint timeout = -1;
  int count = 0;
  while ((count = g_main_context_query(context_, priority_, &timeout, fds_.data(), static_cast<gint>(fds_.size()))) >
         static_cast<int>(fds_.size()))
    fds_.resize(count);
  fds_.resize(count);
  fds_.reserve(count + 1);  // room for the window's descriptor in wait_for_more
  return ready ? 0 : timeout;
}

void GlibLoop::check(ClientData data, int) noexcept {
  auto* self = static_cast<GlibLoop*>(data);
  if (!self->prepared_) return;
  self->prepared_ = false;
  // Tcl has waited already: this only reads which descriptors are ready.
  if (!self->poll_ready()) return;
  auto* event = reinterpret_cast<DispatchEvent*>(Tcl_Alloc(sizeof(DispatchEvent)));
  event->header.proc = dispatch;
  event->loop = self;
  self->dispatch_queued_ = true;
  // The idle callbacks pending now (a redraw for the key just handled) run
  // before the dispatch, and so do those that the events queued ahead of it
  // add.
  self->idle_passed_.schedule();
  Tcl_QueueEvent(&event->header, TCL_QUEUE_TAIL);
  // Until then a descriptor that stays readable must not make a file event
  // of each turn: Tcl runs idle callbacks only in a turn without events.
  self->pause_files();
}

bool GlibLoop::poll_ready() {
  for (GPollFD& fd : fds_) fd.revents = 0;
  if (!fds_.empty()) g_poll(fds_.data(), static_cast<guint>(fds_.size()), 0);
  return g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(fds_.size()));
}

int GlibLoop::dispatch(Tcl_Event* event, int flags) noexcept {
  if (!(flags & TCL_FILE_EVENTS)) return 0;  // not in an `update idletasks`
  GlibLoop* self = reinterpret_cast<DispatchEvent*>(event)->loop;
  // Left queued until Tcl's idle callbacks have run; a loop that runs none
  // (Tcl_DoOneEvent without TCL_IDLE_EVENTS) is not kept waiting.
  if (self->idle_passed_.pending() && (flags & TCL_IDLE_EVENTS)) return 0;
  self->dispatch_queued_ = false;
  // What GLib has ready next (the next message already read from a
  // reader's connection, the reader's next question, a wake-up GLib
  // signalled to itself) is served here, not after a wait in Tcl's loop.
  const gint64 until = g_get_monotonic_time() + most_us_per_turn;
  for (;;) {
    if (flags & TCL_IDLE_EVENTS) run_idle_callbacks();
    g_main_context_dispatch(self->context_);
    gint timeout = 0;
    try {
      if (self->after_dispatch_) self->after_dispatch_();
      // A dispatch queued meanwhile (by a loop run inside this one) is next.
      if (self->dispatch_queued_ || g_get_monotonic_time() >= until) break;
      timeout = self->prepare_for_poll();
    } catch (...) {
      break;  // no memory for the descriptors: Tcl's loop prepares again
    }
    if (!self->wait_for_more(timeout)) break;
  }
  return 1;
}

// Runs the idle callbacks queued by those that ran before the dispatch, and
// by the last message served, as `update idletasks` does: a label given a
// new text is arranged in one idle callback and drawn in the next. A few
// rounds only: a callback that queues itself again each time would never
// let GLib be served, and Tcl's own loop runs it on.
void GlibLoop::run_idle_callbacks() {
  for (int round = 0; round < most_idle_rounds && Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT); ++round) {
  }
}

// Polls GLib's descriptors and the window's for a moment: true if GLib is
// ready to dispatch, false once the window has input or nothing came.
bool GlibLoop::wait_for_more(gint timeout) {
  if (input_.queued && input_.queued()) return false;
  if (timeout < 0 || timeout > linger_ms) timeout = linger_ms;
  for (GPollFD& fd : fds_) fd.revents = 0;
  fds_.push_back({input_.fd, G_IO_IN, 0});  // a negative descriptor is left out
  g_poll(fds_.data(), static_cast<guint>(fds_.size()), timeout);
  const bool input = fds_.back().revents != 0;
  fds_.pop_back();
  if (input) return false;
  return g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(fds_.size()));
}

void GlibLoop::watch_files() {
  std::map<int, int> wanted;
  for (const GPollFD& fd : fds_) {
    int mask = 0;
    if (fd.events & (G_IO_IN | G_IO_HUP)) mask |= TCL_READABLE;
    if (fd.events & G_IO_OUT) mask |= TCL_WRITABLE;
    if (fd.events & (G_IO_PRI | G_IO_ERR)) mask |= TCL_EXCEPTION;
    wanted[fd.fd] |= mask;
  }
  for (const auto& [fd, mask] : watched_)
    if (!wanted.count(fd)) Tcl_DeleteFileHandler(fd);
  for (const auto& [fd, mask] : wanted) {
    auto known = watched_.find(fd);
    if (known == watched_.end() || known->second != mask) Tcl_CreateFileHandler(fd, mask, on_file, nullptr);
  }
  watched_ = std::move(wanted);
}

void GlibLoop::pause_files() {
  for (auto& [fd, mask] : watched_)
    if (std::exchange(mask, 0)) Tcl_CreateFileHandler(fd, 0, on_file, nullptr);
}

void GlibLoop::unwatch_files() {
  for (const auto& [fd, mask] : watched_) Tcl_DeleteFileHandler(fd);
  watched_.clear();
}

}  // namespace accessible::atk
