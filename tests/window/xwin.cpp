// Two things the end-to-end test needs from the X server that xdotool does
// not do, with no window manager running:
//   xwin keymap KEYSYM...  binds each keysym (e.g. UFF11) to a spare keycode
//                          for the rest of the server's life, so that keys
//                          for characters the keymap lacks exist before an
//                          application reads the map;
//   xwin close WINDOW      asks a top-level window to close, as a window
//                          manager does: a WM_DELETE_WINDOW client message.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

int keymap(Display* display, int count, char** names) {
  int min_code = 0, max_code = 0, per_code = 0;
  XDisplayKeycodes(display, &min_code, &max_code);
  std::unique_ptr<KeySym, decltype(&XFree)> map(
      XGetKeyboardMapping(display, min_code, max_code - min_code + 1, &per_code), &XFree);
  auto spare = [&](int code) {
    for (int i = 0; i < per_code; ++i)
      if (map.get()[(code - min_code) * per_code + i] != NoSymbol) return false;
    return true;
  };
  int code = max_code;
  for (int i = 0; i < count; ++i) {
    KeySym sym = XStringToKeysym(names[i]);
    if (sym == NoSymbol) {
      std::fprintf(stderr, "xwin: no keysym %s\n", names[i]);
      return 1;
    }
    if (XKeysymToKeycode(display, sym) != 0) continue;
    while (code >= min_code && !spare(code)) --code;
    if (code < min_code) {
      std::fprintf(stderr, "xwin: no spare keycode for %s\n", names[i]);
      return 1;
    }
    KeySym both_levels[] = {sym, sym};
    XChangeKeyboardMapping(display, code--, 2, both_levels, 1);
  }
  XSync(display, False);
  return 0;
}

int close(Display* display, const char* window_id) {
  const Window window = std::strtoul(window_id, nullptr, 0);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<Display, CloseDisplay> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "xwin: cannot open the display\n");
    return 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "keymap") == 0) return keymap(display.get(), argc - 2, argv + 2);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return close(display.get(), argv[2]);
  std::fprintf(stderr, "usage: xwin keymap KEYSYM... | xwin close WINDOW\n");
  return 2;
}
