// Tk's start as tk_startup runs it, seen from inside: while Tk_Init runs,
// Tk opens its input method once, and its registration for a server that
// starts later is passed on to libX11 only when that open left Tk without
// one. With XMODIFIERS cleared Tk gets libX11's own input method and
// nothing is registered; with a server named that is not running, Tk gets
// none and the registration goes to libX11. Should a newer Tk open its
// input method another way, these counts change and the test fails. Tk
// opens a display once per process: ctest runs each test in its own.
#include "tests/window/app_probe.hpp"
#include "startup/tk_startup.hpp"

#include <gtest/gtest.h>

#include <tk.h>

#include "startup/libx11.hpp"  // after gtest: X11 defines None

#include <cstdlib>
#include <vector>

TEST(Startup, OpensTheInputMethodOnceDuringTkInit) {
  unsetenv("XMODIFIERS");
  App app;
  const tk_startup::InputMethodStart& start = tk_startup::input_method_start();
  EXPECT_EQ(start.opens, 1);
  EXPECT_TRUE(start.opened);
  EXPECT_TRUE(start.registration_skipped);
  EXPECT_FALSE(start.registered);
  EXPECT_FALSE(tk_startup::mismatched());
  EXPECT_EQ(AppProbe::interp(app).call({"tk", "useinputmethods"}).utf8(), "1");
}

TEST(Startup, PassesTheRegistrationOnForAServer) {
  // A named server that is not running: Tk gets no input method, and libX11
  // must hear of the registration so as to call Tk once the server starts.
  setenv("XMODIFIERS", "@im=milmm-test-absent", 1);
  App app;
  unsetenv("XMODIFIERS");
  const tk_startup::InputMethodStart& start = tk_startup::input_method_start();
  EXPECT_EQ(start.opens, 1);
  EXPECT_FALSE(start.opened);
  EXPECT_FALSE(start.registration_skipped);
  EXPECT_TRUE(start.registered);
}

TEST(Startup, WindowQueriesAnswerOnceTheInputContextsAreMade) {
  // While an input context of libX11's own input method is made, the
  // window's geometry and attributes are not asked of the X server; once the
  // window is shown, and every window has made its input context, they are.
  unsetenv("XMODIFIERS");
  App app;
  tcl::Interp& interp = AppProbe::interp(app);
  interp.call({"update"});
  const Tk_Window entry = Tk_NameToWindow(interp.get(), ".card1.entry", Tk_MainWindow(interp.get()));
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(Tk_IsMapped(entry));
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ASSERT_NE(XGetGeometry(Tk_Display(entry), Tk_WindowId(entry), &root, &x, &y, &width, &height,
                         &border, &depth),
            0);
  EXPECT_EQ(x, Tk_X(entry));
  EXPECT_EQ(width, static_cast<unsigned>(Tk_Width(entry)));
  EXPECT_EQ(height, static_cast<unsigned>(Tk_Height(entry)));
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(Tk_Display(entry), Tk_WindowId(entry), &attributes), 0);
  EXPECT_EQ(attributes.colormap, Tk_Colormap(entry));
  EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST(Startup, AnswersColoursAsTheServerDoes) {
  // Xft's colours for the pixels Tk allocated come from the allocations'
  // replies: the same red, green and blue the server answers for them.
  unsetenv("XMODIFIERS");
  App app;
  tcl::Interp& interp = AppProbe::interp(app);
  interp.call({"update"});
  const Tk_Window main = Tk_MainWindow(interp.get());
  Display* display = Tk_Display(main);
  const Colormap colormap = Tk_Colormap(main);
  const auto server = libx11::next<decltype(&XQueryColor)>("XQueryColor");
  std::vector<unsigned long> pixels{0x010203};  // one Tk never allocated
  for (const char* name : {"#1a6fb5", "#333333", "#f5f6f8", "#888888", "white", "black"}) {
    XColor* colour = Tk_GetColor(interp.get(), main, name);
    ASSERT_NE(colour, nullptr) << name;
    pixels.push_back(colour->pixel);
    Tk_FreeColor(colour);
  }
  for (const unsigned long pixel : pixels) {
    XColor ours{}, theirs{};
    ours.pixel = theirs.pixel = pixel;
    XQueryColor(display, colormap, &ours);
    server(display, colormap, &theirs);
    EXPECT_EQ(ours.red, theirs.red) << std::hex << pixel;
    EXPECT_EQ(ours.green, theirs.green) << std::hex << pixel;
    EXPECT_EQ(ours.blue, theirs.blue) << std::hex << pixel;
    EXPECT_EQ(ours.flags, theirs.flags) << std::hex << pixel;
  }
}
