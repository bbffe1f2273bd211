// key_latency: how long a window takes from a key to the first change of
// its result on the screen, and the CPU its process spends per key.
//
//   key_latency WINDOW X Y W H PID [KEYS [GAP_MS]]
//
// WINDOW is the top-level (as xdotool gives it, decimal or 0x...), X Y W H
// the part of it that shows the result, PID the process whose CPU time is
// counted (every thread, from /proc/PID/task/*/schedstat). The window's
// entry must have the keyboard focus and be empty. KEYS keys (default 100)
// are typed with XTest, GAP_MS (default 30) apart: "1", BackSpace, "1", ...,
// each of which changes the result. For each, the time from the key press
// to the first sample whose pixels differ from those before it; the key is
// released after that sample. Then a
// burst: "123456789012345" typed 2 ms apart, and the time from its last key
// to the first sample that shows the final result (the pixels once they
// have not changed for 300 ms); BackSpaces then empty the entry again.
// Prints one line of JSON, times in milliseconds, and each press's wall
// time in seconds (to line the keys up with a D-Bus monitor's times):
//   {"keys": [T, ...], "pressed_at": [S, ...], "cpu_ms_per_key": C, "burst": T}
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start, Clock::time_point end = Clock::now()) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// Reads one rectangle of the window through shared memory, into one image
// kept from sample to sample, and hashes it.
class ResultPixels {
 public:
  ResultPixels(Display* display, Window window, int x, int y, int width, int height)
      : display_(display), window_(window), x_(x), y_(y) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) throw std::runtime_error("no such window");
    image_ = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr, &segment_, width,
                             height);
    if (!image_) throw std::runtime_error("no MIT-SHM image");
    segment_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    XShmAttach(display, &segment_);
    XSync(display, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);
  }
  ResultPixels(const ResultPixels&) = delete;
  ResultPixels& operator=(const ResultPixels&) = delete;
  ~ResultPixels() {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }

  uint64_t hash() {
    XShmGetImage(display_, window_, image_, x_, y_, AllPlanes);
    const size_t size = static_cast<size_t>(image_->bytes_per_line) * image_->height;
    uint64_t hash = 14695981039346656037u;
    for (size_t i = 0; i + 8 <= size; i += 8) {
      uint64_t word;
      std::memcpy(&word, image_->data + i, sizeof word);
      hash = (hash ^ word) * 0x100000001b3u;
      hash ^= hash >> 29;
    }
    return hash;
  }

 private:
  Display* display_;
  Window window_;
  int x_, y_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
};

// CPU time of every thread of the process, in nanoseconds.
double cpu_ns(int pid) {
  double total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double ns = 0;
    if (stat >> ns) total += ns;
  }
  closedir(dir);
  return total;
}

void sample_pause() { std::this_thread::sleep_for(std::chrono::microseconds(100)); }

class Keyboard {
 public:
  explicit Keyboard(Display* display) : display_(display) {}
  void type(KeySym symbol) {
    press(symbol);
    release(symbol);
  }
  void press(KeySym symbol) { fake(symbol, True); }
  void release(KeySym symbol) { fake(symbol, False); }

 private:
  void fake(KeySym symbol, Bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, symbol), down, CurrentTime);
    XFlush(display_);
  }

  Display* display_;
};

// Samples until the pixels have not changed for `quiet_ms` (or 5 s have
// passed); each sample's time from `start` and hash.
std::vector<std::pair<double, uint64_t>> settle(ResultPixels& region, Clock::time_point start, double quiet_ms) {
  std::vector<std::pair<double, uint64_t>> samples;
  Clock::time_point last_change = Clock::now();
  while (ms_since(last_change) < quiet_ms && ms_since(start) < 5000) {
    const uint64_t now = region.hash();
    if (samples.empty() || samples.back().second != now) last_change = Clock::now();
    samples.emplace_back(ms_since(start), now);
    sample_pause();
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: key_latency WINDOW X Y W H PID [KEYS [GAP_MS]]\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int pid = std::atoi(argv[6]);
  const int keys = argc > 7 ? std::atoi(argv[7]) : 100;
  const double gap_ms = argc > 8 ? std::atof(argv[8]) : 30;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "key_latency: no display\n");
    return 1;
  }
  try {
    ResultPixels region(display, window, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    Keyboard keyboard(display);
    settle(region, Clock::now(), 300);

    std::vector<double> latencies;
    std::vector<double> pressed_at;
    const double cpu_before = cpu_ns(pid);
    for (int i = 0; i < keys; ++i) {
      const uint64_t before = region.hash();
      const KeySym key = i % 2 == 0 ? XK_1 : XK_BackSpace;
      const Clock::time_point pressed = Clock::now();
      pressed_at.push_back(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
      keyboard.press(key);
      double latency = -1;
      while (ms_since(pressed) < 1000) {
        if (region.hash() != before) {
          latency = ms_since(pressed);
          break;
        }
        sample_pause();
      }
      latencies.push_back(latency);
      // Released once the result shows, as a typist's key comes up well
      // after it went down: what the release costs is not in the press's
      // time.
      keyboard.release(key);
      while (ms_since(pressed) < gap_ms) sample_pause();
    }
    // The last key's work, and what a reader asks after it, counts too.
    settle(region, Clock::now(), 300);
    const double cpu_ms_per_key = (cpu_ns(pid) - cpu_before) / 1e6 / keys;
    if (keys % 2) keyboard.type(XK_BackSpace);
    settle(region, Clock::now(), 300);

    Clock::time_point last_key;
    for (const char digit : std::string("123456789012345")) {
      last_key = Clock::now();
      keyboard.type(XK_0 + (digit - '0'));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto samples = settle(region, last_key, 300);
    double burst = -1;
    for (auto sample = samples.rbegin(); sample != samples.rend() && sample->second == samples.back().second; ++sample)
      burst = sample->first;
    for (int i = 0; i < 15; ++i) keyboard.type(XK_BackSpace);
    settle(region, Clock::now(), 300);

    std::printf("{\"keys\": [");
    for (size_t i = 0; i < latencies.size(); ++i) std::printf("%s%.3f", i ? ", " : "", latencies[i]);
    std::printf("], \"pressed_at\": [");
    for (size_t i = 0; i < pressed_at.size(); ++i) std::printf("%s%.6f", i ? ", " : "", pressed_at[i]);
    std::printf("], \"cpu_ms_per_key\": %.3f, \"burst\": %.3f}\n", cpu_ms_per_key, burst);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "key_latency: %s\n", error.what());
    XCloseDisplay(display);
    return 1;
  }
  XCloseDisplay(display);
  return 0;
}
