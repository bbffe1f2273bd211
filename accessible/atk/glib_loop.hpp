// GLib's default main context, where atk-bridge talks D-Bus, run by Tcl's
// event loop: a Tcl event source prepares the context, waits on its file
// descriptors through Tcl's file handlers and with GLib's own time-out, and
// dispatches it when it is ready, so that nothing wakes while the window
// is idle.
#pragma once

#include <glib.h>
#include <tcl.h>

#include <functional>
#include <map>
#include <vector>

namespace accessible::atk {

class GlibLoop {
 public:
  // `after_dispatch` runs after every dispatch of the context.
  explicit GlibLoop(std::function<void()> after_dispatch);
  ~GlibLoop();
  GlibLoop(const GlibLoop&) = delete;
  GlibLoop& operator=(const GlibLoop&) = delete;

 private:
  static void setup(ClientData self, int flags);
  static void check(ClientData self, int flags);
  static int dispatch(Tcl_Event* event, int flags);
  static void on_file(ClientData, int) {}  // waking Tcl is all it is for
  void watch_files();
  void unwatch_files();

  std::function<void()> after_dispatch_;
  GMainContext* context_ = g_main_context_default();
  bool acquired_ = false;
  std::vector<GPollFD> fds_;
  std::map<int, int> watched_;  // file descriptor -> Tcl mask
  gint priority_ = 0;
  bool prepared_ = false;
  bool dispatch_queued_ = false;
};

}  // namespace accessible::atk
