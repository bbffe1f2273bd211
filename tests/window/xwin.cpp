// What the end-to-end tests need from the X server that xdotool does
// not do, with no window manager running:
//   xwin keymap KEYSYM...  binds each keysym (e.g. UFF11) to a spare keycode
//                          for the rest of the server's life, so that keys
//                          for characters the keymap lacks exist before an
//                          application reads the map;
//   xwin close WINDOW      asks a top-level window to close, as a window
//                          manager does: a WM_DELETE_WINDOW client message;
//   xwin client WINDOW     prints the id of the application's own top-level
//                          window that holds WINDOW (the one with WM_CLASS),
//                          not a window manager's frame around it;
//   xwin own SELECTION FILE  holds the bytes of FILE, exactly, as the
//                          selection (CLIPBOARD or PRIMARY) in UTF8_STRING,
//                          as a copy in another program would; prints "owned"
//                          once it is the owner and serves pastes until another
//                          client takes the selection or it is killed. Large
//                          texts go in INCR chunks that Tk accepts (xclip puts
//                          them in one property, which Tk rejects past 400 kB).
//   xwin xim NAME          exits 0 once an input method server NAME (e.g.
//                          fcitx) is announced on the root window
//                          (XIM_SERVERS), 1 if not within 10 s.
//   xwin workarea WxH      sets the root window's _NET_WORKAREA to one
//                          desktop of W x H at 0, 0, as a window manager
//                          announces the screen less its panels.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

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

int client(Display* display, const char* window_id) {
  const Atom wm_class = XInternAtom(display, "WM_CLASS", False);
  for (Window window = std::strtoul(window_id, nullptr, 0); window != None;) {
    int count = 0;
    std::unique_ptr<Atom, decltype(&XFree)> properties(XListProperties(display, window, &count), &XFree);
    if (std::find(properties.get(), properties.get() + count, wm_class) != properties.get() + count) {
      std::printf("0x%lx\n", window);
      return 0;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int child_count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &child_count)) break;
    if (children) XFree(children);
    window = parent == root ? None : parent;
  }
  std::fprintf(stderr, "xwin: no window with WM_CLASS holds %s\n", window_id);
  return 1;
}

// One reply of a selection request: the whole text, or INCR chunks.
struct Transfer {
  Window requestor = None;
  Atom property = None;
  size_t sent = 0;
  bool done = true;
};

int own(Display* display, const char* selection_name, const char* file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "xwin: cannot read %s\n", file);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr size_t CHUNK = 64 * 1024;
  const Atom selection = XInternAtom(display, selection_name, False);
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom incr = XInternAtom(display, "INCR", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());

  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, window, CurrentTime);
  if (XGetSelectionOwner(display, selection) != window) {
    std::fprintf(stderr, "xwin: could not own %s\n", selection_name);
    return 1;
  }
  std::printf("owned\n");
  std::fflush(stdout);

  Transfer transfer;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionClear) return 0;
    if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = request.requestor;
      reply.selection = request.selection;
      reply.target = request.target;
      reply.time = request.time;
      reply.property = request.property != None ? request.property : request.target;
      if (request.target == targets) {
        const Atom offered[] = {targets, utf8};
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
      } else if (request.target == utf8 && text.size() <= CHUNK) {
        XChangeProperty(display, request.requestor, reply.property, utf8, 8, PropModeReplace,
                        bytes, static_cast<int>(text.size()));
      } else if (request.target == utf8) {
        // INCR: the requestor deletes the property for each next chunk.
        XSelectInput(display, request.requestor, PropertyChangeMask);
        const long size = static_cast<long>(text.size());
        XChangeProperty(display, request.requestor, reply.property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        transfer = {request.requestor, reply.property, 0, false};
      } else {
        reply.property = None;
      }
      XSendEvent(display, request.requestor, False, NoEventMask,
                 reinterpret_cast<XEvent*>(&reply));
      XFlush(display);
    } else if (event.type == PropertyNotify && !transfer.done &&
               event.xproperty.window == transfer.requestor &&
               event.xproperty.atom == transfer.property &&
               event.xproperty.state == PropertyDelete) {
      // A chunk, or the empty property that ends the transfer.
      const size_t length = std::min(CHUNK, text.size() - transfer.sent);
      XChangeProperty(display, transfer.requestor, transfer.property, utf8, 8, PropModeReplace,
                      bytes + transfer.sent, static_cast<int>(length));
      transfer.sent += length;
      if (length == 0) {
        transfer.done = true;
        XSelectInput(display, transfer.requestor, NoEventMask);
      }
      XFlush(display);
    }
  }
}

// Whether the root window's XIM_SERVERS lists "@server=NAME", polled.
int wait_for_input_method(Display* display, const char* name) {
  const Atom servers = XInternAtom(display, "XIM_SERVERS", False);
  const std::string wanted = std::string("@server=") + name;
  for (int tries = 0; tries < 200; ++tries) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), servers, 0, 256, False, XA_ATOM,
                           &type, &format, &items, &left, &data) == Success && data) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      bool found = false;
      for (unsigned long i = 0; i < items && !found; ++i) {
        char* atom_name = XGetAtomName(display, atoms[i]);
        found = atom_name && wanted == atom_name;
        if (atom_name) XFree(atom_name);
      }
      XFree(data);
      if (found) return 0;
    }
    usleep(50'000);
  }
  return 1;
}

int set_work_area(Display* display, const char* size) {
  unsigned long width = 0, height = 0;
  if (std::sscanf(size, "%lux%lu", &width, &height) != 2) {
    std::fprintf(stderr, "xwin: not a size: %s\n", size);
    return 2;
  }
  const long area[] = {0, 0, static_cast<long>(width), static_cast<long>(height)};
  XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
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
  if (argc == 3 && std::strcmp(argv[1], "client") == 0) return client(display.get(), argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "own") == 0) return own(display.get(), argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "xim") == 0) return wait_for_input_method(display.get(), argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "workarea") == 0) return set_work_area(display.get(), argv[2]);
  std::fprintf(stderr, "usage: xwin keymap KEYSYM... | xwin close WINDOW | xwin client WINDOW | xwin own SELECTION FILE"
               " | xwin xim NAME | xwin workarea WxH\n");
  return 2;
}
