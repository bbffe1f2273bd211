// Tk's start as tk_startup runs it, seen from inside: while Tk_Init runs,
// Tk's open is answered "none yet" and its registration is held; once the
// window has been painted, Tk's own callback opens the input method once.
// With XMODIFIERS cleared that gives Tk libX11's own input method, and
// nothing is registered; with a server named that is not running, Tk gets
// none and the registration goes to libX11. Should a newer Tk open its input
// method another way, these counts change and the test fails. Tk opens a
// display once per process: ctest runs each test in its own.
#include "tests/window/app_probe.hpp"
#include "window/tk_startup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Shows the window and runs its events until Tk's callback has run, or 5 s.
void show_until_opened(App& app) {
  using namespace std::chrono;
  const auto until = steady_clock::now() + seconds(5);
  while (tk_startup::input_method_start().opens == 0 && steady_clock::now() < until) {
    AppProbe::interp(app).call({"update"});
    std::this_thread::sleep_for(milliseconds(5));
  }
}

}  // namespace

TEST(Startup, OpensTheInputMethodOnceAfterTheFirstPaint) {
  unsetenv("XMODIFIERS");
  App app;
  const tk_startup::InputMethodStart& start = tk_startup::input_method_start();
  EXPECT_EQ(start.deferred, 1);
  EXPECT_TRUE(start.held);
  EXPECT_EQ(start.opens, 0) << "opened before the window was shown";

  show_until_opened(app);
  EXPECT_EQ(AppProbe::interp(app).call({"winfo", "ismapped", "."}).utf8(), "1");
  EXPECT_EQ(start.opens, 1);
  EXPECT_TRUE(start.opened);
  EXPECT_FALSE(start.registered);
  EXPECT_EQ(AppProbe::interp(app).call({"tk", "useinputmethods"}).utf8(), "1");
}

TEST(Startup, PassesTheRegistrationOnForAServer) {
  // A named server that is not running: Tk gets no input method, and libX11
  // must hear of the registration so as to call Tk once the server starts.
  setenv("XMODIFIERS", "@im=milmm-test-absent", 1);
  App app;
  show_until_opened(app);
  unsetenv("XMODIFIERS");
  const tk_startup::InputMethodStart& start = tk_startup::input_method_start();
  EXPECT_EQ(start.deferred, 1);
  EXPECT_EQ(start.opens, 1);
  EXPECT_FALSE(start.opened);
  EXPECT_TRUE(start.registered);
}

TEST(Startup, OpensTheInputMethodWhenUpdateIdletasksRunsFirst) {
  // `update idletasks` run before the window is first drawn (as Tk's
  // dialogs run it) runs idle work only, and leaves the events queued: the
  // check for the first paint must neither spin inside it nor wait on it.
  unsetenv("XMODIFIERS");
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  tk.call({"bind", ".", "<Expose>", "+if {\"%W\" eq \".\"} {after idle {update idletasks}}"});
  show_until_opened(app);
  EXPECT_EQ(tk_startup::input_method_start().opens, 1);
  EXPECT_TRUE(tk_startup::input_method_start().opened);
}
