// X11: the window reaches screen readers through AT-SPI, by a module of its
// own (milmm-atk.so, module.cpp) that links ATK and atk-bridge.
// The module is loaded once the window is drawn, and only if an AT-SPI bus
// can be reached: a start with no bus, or with NO_AT_BRIDGE=1, pays for
// nothing of it, and no start waits for it. Nothing is ever launched to
// find a bus (no dbus-launch, no bus daemon): only the places where a
// desktop puts one are looked at. A bus is used whatever org.a11y.Status
// says, so that a reader started later, or by hand, hears the window.
#include "accessible/accessible.hpp"
#include "accessible/atk/module.hpp"
#include "tcl/handles.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <tk.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace accessible {
namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Where a desktop session leaves its buses: the environment, the session
// bus's usual socket, and the root window's AT_SPI_BUS property.
bool bus_reachable(Tk_Window main) {
  if (is_set("AT_SPI_BUS_ADDRESS") || is_set("DBUS_SESSION_BUS_ADDRESS")) return true;
  if (is_set("XDG_RUNTIME_DIR")) {
    const std::string socket = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/bus";
    struct stat status {};
    if (stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return true;
  }
  Display* display = Tk_Display(main);
  const Atom property = XInternAtom(display, "AT_SPI_BUS", True);
  if (property == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, RootWindow(display, Tk_ScreenNumber(main)), property, 0, 0, False,
                     AnyPropertyType, &type, &format, &items, &left, &data);
  if (data) XFree(data);
  return type != None;
}

// The module beside the program (a build tree), else where the program's
// installation puts it.
std::string module_path() {
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return {};
  std::string dir(exe, static_cast<std::size_t>(length));
  dir.erase(dir.rfind('/') + 1);
  for (const std::string& path : {dir + "milmm-atk.so", dir + MILMM_ATK_MODULE_DIR "/milmm-atk.so"})
    if (access(path.c_str(), R_OK) == 0) return path;
  return {};
}

struct Unload {
  void operator()(void* module) const noexcept { dlclose(module); }
};

class Loader final : public Bridge {
 public:
  Loader(tcl::Interp& interp, std::vector<Element> elements)
      : interp_(interp),
        elements_(std::move(elements)),
        root_(Tk_MainWindow(interp.get()), ExposureMask, [this](XEvent& event) {
          if (event.type == Expose && !exposed_) on_first_expose();
        }),
        idle_round_([this] { timer_.start(0); }),
        timer_([this] { check_drawn(); }),
        load_later_([this] { load(); }) {}
  ~Loader() override { bridge_.reset(); }  // before its code goes

  void text_changed(const std::string& path) override {
    if (bridge_) bridge_->text_changed(path);
  }

 private:
  static constexpr int LOAD_DELAY_MS = 100;

  // The first paint is done once, after the root's first Expose, a round
  // of idle work (Tk's redraws) ends with no event left from the server:
  // a timer set from an idle call runs after that round.
  void on_first_expose() {
    exposed_ = true;
    idle_round_.schedule();
  }
  void check_drawn() {
    if (!root_.window()) return;
    Display* display = Tk_Display(root_.window());
    XSync(display, False);
    // X events still queued are handled first, by Tcl's own loop; this
    // waits on an idle call of its own only, so that other idle work
    // that waits for a quiet moment too never finds this one pending.
    if (QLength(display) > 0) {
      idle_round_.schedule();
      return;
    }
    // Then a moment more, so that loading (some 3 MiB of libraries) does
    // not compete with the first frame being shown.
    load_later_.start(LOAD_DELAY_MS);
  }
  void load() {
    if (!root_.window() || !bus_reachable(root_.window())) return;
    const std::string path = module_path();
    if (path.empty()) return;
    // Kept mapped: GLib's types, once registered, stay for the process.
    module_.reset(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!module_) return;
    auto* connect = reinterpret_cast<decltype(&milmm_atk_connect)>(dlsym(module_.get(), MILMM_ATK_CONNECT));
    if (connect) connect(interp_, elements_, bridge_);
  }

  tcl::Interp& interp_;
  std::vector<Element> elements_;
  tcl::EventHandler root_;  // the root window, until it is destroyed
  bool exposed_ = false;
  tcl::IdleCall idle_round_;
  tcl::Timer timer_;
  tcl::Timer load_later_;
  std::unique_ptr<void, Unload> module_;
  std::unique_ptr<Bridge> bridge_;  // after the module: goes first
};

}  // namespace

std::unique_ptr<Bridge> connect(tcl::Interp& interp, std::vector<Element> elements) {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "1") == 0) return nullptr;
  return std::make_unique<Loader>(interp, std::move(elements));
}

}  // namespace accessible
