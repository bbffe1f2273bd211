// first_paint: starts a program and reports when its window is first shown
// complete, and its resident memory at that moment.
//
//   first_paint [--settle MS] PROGRAM [ARG...]
//
// It watches the root window for the program's top-level to be mapped
// (there is no window manager), then reads the top-level's pixels through
// MIT-SHM every half millisecond or so, with the program's VmRSS from /proc.
// Once the pixels have not changed for MS milliseconds (default 600), the
// first sample that showed the final pixels is the first complete paint.
// Prints one line of JSON, times in milliseconds from just before the
// program was started, and a hash of the final pixels, which tells whether
// two programs show the same window:
//   {"map": T, "paint": T, "rss_kb": N, "samples": N, "pixels": "HASH"}
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Ends the program on every way out, so that no window outlives a run.
class Child {
 public:
  explicit Child(char** argv) {
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  bool exited() const {
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == pid_;
  }

 private:
  pid_t pid_ = -1;
};

long rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

bool x_error = false;
int note_error(Display*, XErrorEvent*) {
  x_error = true;  // e.g. the window went away between two requests
  return 0;
}

// A hash of the pixels, 8 bytes at a time: equal pixels, equal hash.
uint64_t hash_pixels(const XImage& image) {
  const size_t size = static_cast<size_t>(image.bytes_per_line) * image.height;
  uint64_t hash = 14695981039346656037u;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, image.data + i, sizeof word);
    hash = (hash ^ word) * 0x100000001b3u;
    hash ^= hash >> 29;
  }
  for (; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(image.data[i])) * 0x100000001b3u;
  return hash;
}

// Reads the window's pixels through shared memory (MIT-SHM) into one image
// kept from sample to sample: no copy through the socket, and no memory
// allocated (and faulted in) per sample, which would slow the server and
// the program being measured.
class Snapshots {
 public:
  explicit Snapshots(Display* display) : display_(display) {}
  Snapshots(const Snapshots&) = delete;
  Snapshots& operator=(const Snapshots&) = delete;
  ~Snapshots() { release(); }

  std::optional<uint64_t> take(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
      return std::nullopt;
    if (!image_ || image_->width != attributes.width || image_->height != attributes.height) {
      if (!allocate(attributes)) return std::nullopt;
    }
    x_error = false;
    const bool read = XShmGetImage(display_, window, image_, 0, 0, AllPlanes);
    XSync(display_, False);
    if (!read || x_error) return std::nullopt;
    // The size takes part, so that a resize counts as a change.
    return hash_pixels(*image_) ^ (uint64_t(attributes.width) << 48) ^
           (uint64_t(attributes.height) << 32);
  }

 private:
  bool allocate(const XWindowAttributes& attributes) {
    release();
    image_ = XShmCreateImage(display_, attributes.visual, attributes.depth, ZPixmap, nullptr,
                             &segment_, attributes.width, attributes.height);
    if (!image_) return false;
    segment_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    XShmAttach(display_, &segment_);
    XSync(display_, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // goes once both sides detach
    return true;
  }
  void release() {
    if (!image_) return;
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    image_->data = nullptr;
    XDestroyImage(image_);
    shmdt(segment_.shmaddr);
    image_ = nullptr;
  }

  Display* display_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
};

// Waits up to `timeout_ms` for a child of the root window to be mapped.
Window wait_for_map(Display* display, Clock::time_point start, double timeout_ms) {
  const Window root = DefaultRootWindow(display);
  while (ms_since(start) < timeout_ms) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect)
        return event.xmap.window;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 10);
  }
  return None;
}

}  // namespace

int main(int argc, char** argv) {
  double settle_ms = 600;
  int first = 1;
  if (argc > 2 && std::string_view(argv[1]) == "--settle") {
    settle_ms = std::atof(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: first_paint [--settle MS] PROGRAM [ARG...]\n");
    return 2;
  }
  std::unique_ptr<Display, CloseDisplay> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "first_paint: cannot open the display\n");
    return 1;
  }
  if (!XShmQueryExtension(display.get())) {
    std::fprintf(stderr, "first_paint: the X server lacks MIT-SHM\n");
    return 1;
  }
  XSetErrorHandler(note_error);
  XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
  XSync(display.get(), False);

  const Clock::time_point start = Clock::now();
  Child child(argv + first);
  if (child.pid() <= 0) {
    std::fprintf(stderr, "first_paint: cannot start %s\n", argv[first]);
    return 1;
  }
  const Window top = wait_for_map(display.get(), start, 20'000);
  const double map_ms = ms_since(start);
  if (top == None) {
    std::fprintf(stderr, "first_paint: %s mapped no window\n", argv[first]);
    return 1;
  }

  // The first sample of the last run of equal pixels, and the RSS then.
  uint64_t last_hash = 0;
  double changed_ms = -1, last_change_seen = map_ms;
  long changed_rss = -1;
  int samples = 0;
  Snapshots snapshots(display.get());
  while (ms_since(start) - last_change_seen < settle_ms && ms_since(start) < 30'000) {
    const double now = ms_since(start);
    const std::optional<uint64_t> hash = snapshots.take(top);
    const long rss = rss_kb(child.pid());
    if (child.exited()) {
      std::fprintf(stderr, "first_paint: %s exited\n", argv[first]);
      return 1;
    }
    ++samples;
    if (hash && (changed_ms < 0 || *hash != last_hash)) {
      last_hash = *hash;
      changed_ms = now;
      changed_rss = rss;
      last_change_seen = now;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::printf("{\"map\": %.2f, \"paint\": %.2f, \"rss_kb\": %ld, \"samples\": %d, \"pixels\": \"%016llx\"}\n",
              map_ms, changed_ms, changed_rss, samples, static_cast<unsigned long long>(last_hash));
  return changed_ms < 0 ? 1 : 0;
}
