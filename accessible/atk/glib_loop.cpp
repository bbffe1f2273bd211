#include "accessible/atk/glib_loop.hpp"

#include <exception>
#include <utility>

namespace accessible::atk {

namespace {

struct DispatchEvent {
  Tcl_Event header;
  GlibLoop* loop;
};

}  // namespace

GlibLoop::GlibLoop(std::function<void()> after_dispatch) : after_dispatch_(std::move(after_dispatch)) {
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

void GlibLoop::setup(ClientData data, int flags) {
  auto* self = static_cast<GlibLoop*>(data);
  if (!(flags & TCL_FILE_EVENTS)) return;
  Tcl_Time at_once = {0, 0};
  if (self->dispatch_queued_) {
    Tcl_SetMaxBlockTime(&at_once);
    return;
  }
  const bool ready = g_main_context_prepare(self->context_, &self->priority_);
  gint timeout = -1;
  int count = 0;
  while ((count = g_main_context_query(self->context_, self->priority_, &timeout, self->fds_.data(),
                                       static_cast<gint>(self->fds_.size()))) > static_cast<int>(self->fds_.size()))
    self->fds_.resize(count);
  self->fds_.resize(count);
  self->prepared_ = true;
  self->watch_files();
  if (ready) timeout = 0;
  if (timeout >= 0) {
    Tcl_Time wait = {timeout / 1000, (timeout % 1000) * 1000};
    Tcl_SetMaxBlockTime(&wait);
  }
}

void GlibLoop::check(ClientData data, int) {
  auto* self = static_cast<GlibLoop*>(data);
  if (!self->prepared_) return;
  self->prepared_ = false;
  // Tcl has waited already: this only reads which descriptors are ready.
  for (GPollFD& fd : self->fds_) fd.revents = 0;
  if (!self->fds_.empty()) g_poll(self->fds_.data(), static_cast<guint>(self->fds_.size()), 0);
  if (!g_main_context_check(self->context_, self->priority_, self->fds_.data(), static_cast<gint>(self->fds_.size())))
    return;
  auto* event = reinterpret_cast<DispatchEvent*>(Tcl_Alloc(sizeof(DispatchEvent)));
  event->header.proc = dispatch;
  event->loop = self;
  self->dispatch_queued_ = true;
  Tcl_QueueEvent(&event->header, TCL_QUEUE_TAIL);
}

int GlibLoop::dispatch(Tcl_Event* event, int flags) {
  if (!(flags & TCL_FILE_EVENTS)) return 0;  // not in an `update idletasks`
  GlibLoop* self = reinterpret_cast<DispatchEvent*>(event)->loop;
  self->dispatch_queued_ = false;
  g_main_context_dispatch(self->context_);
  // A Tcl event procedure returns to Tcl's C frames.
  try {
    if (self->after_dispatch_) self->after_dispatch_();
  } catch (const std::exception&) {
  }
  return 1;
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

void GlibLoop::unwatch_files() {
  for (const auto& [fd, mask] : watched_) Tcl_DeleteFileHandler(fd);
  watched_.clear();
}

}  // namespace accessible::atk
