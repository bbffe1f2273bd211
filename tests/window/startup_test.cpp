// Tk's start as tk_startup runs it, seen from inside: while Tk_Init runs,
// Tk opens its input method once, and its registration for a server that
// starts later is passed on to libX11 only when that open left Tk without
// one. With XMODIFIERS cleared Tk gets libX11's own input method and
// nothing is registered; with a server named that is not running, Tk gets
// none and the registration goes to libX11. Should a newer Tk open its
// input method another way, these counts change and the test fails. Tk
// opens a display once per process, and milmm reads its environment's
// switch once: ctest runs each test in its own. Any depth of display will
// do (scripts/with-x -s "-screen 0 1280x1024x16").
#include "tests/window/app_probe.hpp"
#include "startup/tk_startup.hpp"

#include <gtest/gtest.h>

#include <tk.h>
#include <unistd.h>

#include "startup/libx11.hpp"  // after gtest: X11 defines None

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// The display, the colormap and a few pixels of milmm's main window, shown.
struct Shown {
  tcl::Interp& interp;
  Tk_Window main;
  Display* display;
  Colormap colormap;
  std::vector<unsigned long> allocated;  // pixels Tk allocated for the window's colours

  explicit Shown(App& app)
      : interp(AppProbe::interp(app)),
        main(Tk_MainWindow(interp.get())),
        display(Tk_Display(main)),
        colormap(Tk_Colormap(main)) {
    interp.call({"update"});
    for (const char* name : {"#1a6fb5", "#333333", "#f5f6f8", "#888888", "white", "black"}) {
      XColor* colour = Tk_GetColor(interp.get(), main, name);
      if (colour == nullptr) throw std::runtime_error(name);
      allocated.push_back(colour->pixel);
      Tk_FreeColor(colour);
    }
  }
  // Requests sent to the X server while `call` runs.
  template <class Call>
  unsigned long requests(Call call) {
    const unsigned long before = XNextRequest(display);
    call();
    return XNextRequest(display) - before;
  }
};

// XCreateIC for `im` with the style, the client window, the focus window
// set to `client` once for each two of I..., then the focus window set to
// `focus`: 2 + sizeof...(I) / 2 + 1 pairs.
template <std::size_t... I>
XIC create_ic(XIM im, Window client, Window focus, std::index_sequence<I...>) {
  [[maybe_unused]] const auto word = [client](std::size_t i) -> void* {
    return i % 2 == 0 ? const_cast<char*>(XNFocusWindow) : reinterpret_cast<void*>(client);
  };
  return XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, client,
                   word(I)..., XNFocusWindow, focus, nullptr);
}

}  // namespace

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
  // replies, without a request, where no client can change the colormap
  // (TrueColor at depths 15 to 32; at depth 8 Xvfb's is PseudoColor, and
  // each is asked): the same red, green and blue the server answers for
  // them. A pixel none of those names got is asked of the server (the
  // smallest: valid at any depth).
  unsetenv("XMODIFIERS");
  App app;
  Shown shown(app);
  const Visual* visual = DefaultVisual(shown.display, DefaultScreen(shown.display));
  const bool read_only = shown.colormap == DefaultColormap(shown.display, DefaultScreen(shown.display)) &&
                         (visual->c_class == TrueColor || visual->c_class == StaticColor ||
                          visual->c_class == StaticGray);
  unsigned long other = 1;
  while (std::find(shown.allocated.begin(), shown.allocated.end(), other) != shown.allocated.end())
    ++other;
  const auto server = libx11::next<decltype(&XQueryColor)>("XQueryColor");
  std::vector<unsigned long> pixels = shown.allocated;
  pixels.push_back(other);
  for (const unsigned long pixel : pixels) {
    XColor ours{}, theirs{};
    ours.pixel = theirs.pixel = pixel;
    const unsigned long sent =
        shown.requests([&] { XQueryColor(shown.display, shown.colormap, &ours); });
    server(shown.display, shown.colormap, &theirs);
    EXPECT_EQ(ours.red, theirs.red) << std::hex << pixel;
    EXPECT_EQ(ours.green, theirs.green) << std::hex << pixel;
    EXPECT_EQ(ours.blue, theirs.blue) << std::hex << pixel;
    EXPECT_EQ(ours.flags, theirs.flags) << std::hex << pixel;
    EXPECT_EQ(sent, read_only && pixel != other ? 0u : 1u) << std::hex << pixel;
  }
}

TEST(Startup, CreatesInputContextsWithMorePairsThanItHolds) {
  // However many pairs XCreateIC is given, libX11 gets them all, in order:
  // the focus window given last is the input context's. With libX11's own
  // input method, making it asks the X server nothing.
  unsetenv("XMODIFIERS");
  App app;
  Shown shown(app);
  const Tk_Window entry = Tk_NameToWindow(shown.interp.get(), ".card1.entry", shown.main);
  ASSERT_NE(entry, nullptr);
  const Window client = Tk_WindowId(shown.main), focus = Tk_WindowId(entry);
  XIM im = XOpenIM(shown.display, nullptr, nullptr, nullptr);
  ASSERT_NE(im, nullptr);
  const auto check = [&](int pairs, auto repeats) {
    XIC ic = nullptr;
    const unsigned long sent = shown.requests([&] { ic = create_ic(im, client, focus, repeats); });
    ASSERT_NE(ic, nullptr) << pairs << " pairs";
    Window got = 0;
    EXPECT_EQ(XGetICValues(ic, XNFocusWindow, &got, nullptr), nullptr) << pairs << " pairs";
    EXPECT_EQ(got, focus) << pairs << " pairs";
    EXPECT_EQ(sent, 0u) << pairs << " pairs";
    XDestroyIC(ic);
  };
  check(3, std::make_index_sequence<0>());
  check(16, std::make_index_sequence<2 * 13>());  // as many as one call holds
  check(17, std::make_index_sequence<2 * 14>());
  check(40, std::make_index_sequence<2 * 37>());  // a nested list in a nested list
  XCloseIM(im);
}

namespace {

// With the cuts off, libX11's stand-ins pass every call on: each colour Tk
// allocated is asked of the server, and an input context of libX11's own
// input method asks for the window's geometry and attributes.
void expect_stand_ins_pass_on(Shown& shown) {
  for (const unsigned long pixel : shown.allocated) {
    XColor colour{};
    colour.pixel = pixel;
    EXPECT_EQ(shown.requests([&] { XQueryColor(shown.display, shown.colormap, &colour); }), 1u)
        << std::hex << pixel;
  }
  XIM im = XOpenIM(shown.display, nullptr, nullptr, nullptr);
  ASSERT_NE(im, nullptr);
  const Window window = Tk_WindowId(shown.main);
  XIC ic = nullptr;
  const unsigned long sent = shown.requests(
      [&] { ic = create_ic(im, window, window, std::make_index_sequence<0>()); });
  ASSERT_NE(ic, nullptr);
  EXPECT_GE(sent, 4u);  // XGetGeometry and XGetWindowAttributes, twice each
  XDestroyIC(ic);
  XCloseIM(im);
}

}  // namespace

TEST(Startup, TheSwitchTurnsEveryCutOff) {
  // With MILMM_NO_STARTUP_CUTS=1 Tk starts as plain Tk does: its scripts
  // all run (Text's bindings, msgcat), the colours Tk allocated are asked of
  // the server, and an input context of libX11's own input method asks for
  // the window's geometry and attributes.
  setenv("MILMM_NO_STARTUP_CUTS", "1", 1);
  unsetenv("XMODIFIERS");
  App app;
  Shown shown(app);
  EXPECT_FALSE(tk_startup::on());
  EXPECT_NE(shown.interp.call({"bind", "Text"}).utf8(), "");
  EXPECT_EQ(shown.interp.call({"catch", "package present msgcat"}).utf8(), "0");
  expect_stand_ins_pass_on(shown);
}

TEST(Startup, TheOrdinaryStartTurnsEveryCutOff) {
  // A copy of Tk's library whose tk.tcl asks for msgcat 1.6, as a
  // distribution's patch could make it: the faster start does not fit, and
  // milmm starts Tk again the ordinary way (not strict here), with every
  // cut off, the libX11 stand-ins' too.
  std::string library;
  {
    // Quoted for the shell: the build folder's path may hold blanks.
    const std::string command = std::string("'") + MILMM_TK_LIBRARY_HELPER + "'";
    FILE* helper = popen(command.c_str(), "r");
    ASSERT_NE(helper, nullptr);
    char line[4096];
    if (std::fgets(line, sizeof line, helper)) library = line;
    ASSERT_EQ(pclose(helper), 0);
    while (!library.empty() && library.back() == '\n') library.pop_back();
  }
  namespace fs = std::filesystem;
  const fs::path changed = fs::temp_directory_path() / ("milmm-startup-test-" + std::to_string(getpid()));
  fs::copy(library, changed, fs::copy_options::recursive);
  std::stringstream script;
  script << std::ifstream(changed / "tk.tcl").rdbuf();
  std::string text = script.str();
  const std::string asked = "catch {package require msgcat}";
  const std::size_t at = text.find(asked);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, asked.size(), "catch {package require msgcat 1.6}");
  std::ofstream(changed / "tk.tcl") << text;

  setenv("TK_LIBRARY", changed.c_str(), 1);
  unsetenv("MILMM_STRICT_STARTUP");
  unsetenv("XMODIFIERS");
  {
    App app;
    Shown shown(app);
    EXPECT_TRUE(tk_startup::mismatched());
    EXPECT_FALSE(tk_startup::on());
    expect_stand_ins_pass_on(shown);
  }
  fs::remove_all(changed);
}
