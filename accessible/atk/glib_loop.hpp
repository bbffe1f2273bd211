// GLib's default main context, where atk-bridge talks D-Bus, run by Tcl's
// event loop: a Tcl event source prepares the context, waits on its file
// descriptors through Tcl's file handlers and with GLib's own time-out, and
// dispatches it when it is ready, so that nothing wakes while the window
// is idle. A dispatch waits until Tcl has run its idle callbacks (Tk's
// redraws among them), and runs those they queued in turn: what a key
// changed is on the screen before the questions a reader asks about it are
// answered. Once it runs, it serves what GLib has ready, and waits a moment
// for more (a reader asks one question after another), polling GLib's
// descriptors itself, without a turn of Tcl's loop and its notifier thread
// for each; input for the window ends that wait at once.
#pragma once

#include "tcl/later.hpp"

#include <glib.h>
#include <tcl.h>

#include <functional>
#include <map>
#include <vector>

namespace accessible::atk {

class GlibLoop {
 public:
  // The window's input: a descriptor that becomes readable when there is
  // some, and whether some has been read already and waits (-1 and none:
  // no window).
  struct Input {
    int fd = -1;
    std::function<bool()> queued;
  };

  // `after_dispatch` runs after every dispatch of the context.
  GlibLoop(std::function<void()> after_dispatch, Input input);
  ~GlibLoop();
  GlibLoop(const GlibLoop&) = delete;
  GlibLoop& operator=(const GlibLoop&) = delete;

 private:
  // Tcl calls these from its notifier's C frames: nothing may throw out.
  static void setup(ClientData self, int flags) noexcept;
  static void check(ClientData self, int flags) noexcept;
  static int dispatch(Tcl_Event* event, int flags) noexcept;
  static void run_idle_callbacks();
  bool poll_ready();
  bool wait_for_more(gint timeout);
  void prepare();
  gint prepare_for_poll();  // GLib's time-out, 0 if ready
  static void on_file(ClientData, int) {}  // waking Tcl is all it is for
  void watch_files();
  void pause_files();  // kept, with nothing to wait for
  void unwatch_files();

  std::function<void()> after_dispatch_;
  Input input_;
  GMainContext* context_ = g_main_context_default();
  bool acquired_ = false;
  std::vector<GPollFD> fds_;
  std::map<int, int> watched_;  // file descriptor -> Tcl mask
  gint priority_ = 0;
  bool prepared_ = false;
  bool dispatch_queued_ = false;
  // Pending until the idle callbacks queued before it (Tk's redraws) have run.
  tcl::IdleCall idle_passed_{[] {}};
};

}  // namespace accessible::atk
