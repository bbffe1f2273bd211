// Tk's start as tk_startup runs it, seen from inside: with XMODIFIERS
// cleared, Tk gets libX11's own input method from one open, and the
// registration for a later server, which could only open it again, is left
// out; with a server named that is not running, the registration is made.
// Should a newer Tk open its input method another way, these counts change
// and the test fails. Tk opens a display once per process: ctest runs each
// test in its own.
#include "tests/window/app_probe.hpp"
#include "window/tk_startup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Startup, OpensTheInputMethodOnce) {
  unsetenv("XMODIFIERS");
  App app;
  const tk_startup::InputMethodStart& start = tk_startup::input_method_start();
  EXPECT_EQ(start.opens, 1);
  EXPECT_TRUE(start.opened);
  EXPECT_EQ(start.registrations, 1);
  EXPECT_FALSE(start.registered);
  EXPECT_EQ(AppProbe::interp(app).call({"tk", "useinputmethods"}).utf8(), "1");
}

TEST(Startup, PassesTheRegistrationOnForAServer) {
  // A named server that is not running: Tk gets no input method, and libX11
  // must hear of the registration so as to call Tk once the server starts.
  setenv("XMODIFIERS", "@im=milmm-test-absent", 1);
  App app;
  const tk_startup::InputMethodStart& start = tk_startup::input_method_start();
  unsetenv("XMODIFIERS");
  EXPECT_EQ(start.opens, 1);
  EXPECT_EQ(start.registrations, 1);
  EXPECT_TRUE(start.registered);
}
