// startup_trace: where a Tk program's start spends its wall time, from the
// inside. Loaded with LD_PRELOAD (bench/trace-startup does it), it stands in
// for a few library calls, passes each on, and notes when it ran and for how
// long: Tk_Init, the input method's open (XOpenIM), fontconfig's start
// (FcInit, or the first FcConfigSubstitute, which starts it), the fonts
// (FcFontSort, XftFontOpenPattern), the first XMapWindow; and every wait for
// a reply from the X server (a round trip), or for an event (as libX11 waits
// for an input method server's answers), by the Xlib call that made it and
// who called that. Times are in milliseconds from the library's load, which
// comes before the program's own code runs.
//
// It starts no thread (one would make the program's stdio lock its files,
// which changes the Compose table's parse): the report is written when the
// program gets SIGTERM, as bench/first_paint ends it, to the file named by
// STARTUP_TRACE_OUT, one "key value" line each, and the program ends.
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double loaded_at = now_ms();

// The call that `name` stands for, in the next object after this one.
template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Span {
  int calls = 0;
  double first = -1;  // start of the first call, ms from load
  double first_length = 0;
  double total = 0;  // ms in all calls
  void add(double start, double end) {
    if (calls++ == 0) {
      first = start - loaded_at;
      first_length = end - start;
    }
    total += end - start;
  }
};

Span tk_init, open_im, fc_init, fc_substitute, font_sort, font_open;
double first_map = -1;
double cpu_at_first_map = -1;  // the process's CPU time then, ms (all threads)

// Round trips, by the Xlib call that waited and its caller, before and
// after the first XMapWindow.
struct Site {
  bool event = false;  // a wait for an event (XIfEvent and the like), not a reply
  void* call = nullptr;
  void* caller = nullptr;
  int count[2] = {0, 0};
  double waited[2] = {0, 0};
};
constexpr int MAX_SITES = 200;
Site sites[MAX_SITES];
int site_count = 0;

bool in_object(void* address, const char* fragment) {
  Dl_info info{};
  return dladdr(address, &info) && info.dli_fname && std::strstr(info.dli_fname, fragment);
}

// Notes a wait from `start` to `end` for a reply or, if `event`, for an
// event, counted if it gave one. The site is the first frame in libX11 outside its internals
// (XAllocColor, XSync, ...) and the first frame after it outside libX11.
void note_wait(bool event, double start, double end, bool reply) {
  void* frames[16];
  const int depth = backtrace(frames, 16);
  void* call = nullptr;
  void* caller = nullptr;
  for (int i = 1; i < depth; ++i) {
    Dl_info info{};
    const bool x11 = in_object(frames[i], "libX11.so");
    if (!call && x11 && dladdr(frames[i], &info) && info.dli_sname && info.dli_sname[0] != '_')
      call = info.dli_saddr;
    else if (call && !x11) {
      caller = frames[i];
      break;
    }
  }
  Dl_info info{};
  if (caller && dladdr(caller, &info) && info.dli_saddr) caller = info.dli_saddr;
  const int phase = first_map < 0 ? 0 : 1;
  for (int i = 0; i < site_count; ++i) {
    if (sites[i].event == event && sites[i].call == call && sites[i].caller == caller) {
      sites[i].count[phase] += reply;
      sites[i].waited[phase] += end - start;
      return;
    }
  }
  if (site_count == MAX_SITES) return;
  Site& site = sites[site_count++];
  site.event = event;
  site.call = call;
  site.caller = caller;
  site.count[phase] = reply;
  site.waited[phase] = end - start;
}

const char* name_of(void* address, char* buffer, std::size_t size) {
  Dl_info info{};
  if (!address || !dladdr(address, &info)) return "?";
  if (info.dli_sname) return info.dli_sname;
  const char* file = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
  std::snprintf(buffer, size, "%s", file ? file + 1 : "?");
  return buffer;
}

// The report, on SIGTERM. The program is idle by then, waiting for events,
// so formatting here does not meet its own half-done stdio.
void report(int) {
  const char* path = std::getenv("STARTUP_TRACE_OUT");
  const int fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : 2;
  char line[512];
  auto put = [&](const char* key, const Span& span) {
    const int n = std::snprintf(line, sizeof line, "%s %d %.3f %.3f %.3f\n", key, span.calls,
                                span.first, span.first_length, span.total);
    if (write(fd, line, static_cast<std::size_t>(n)) < 0) _exit(1);
  };
  put("Tk_Init", tk_init);
  put("XOpenIM", open_im);
  put("FcInit", fc_init);
  put("FcConfigSubstitute", fc_substitute);
  put("FcFontSort", font_sort);
  put("XftFontOpenPattern", font_open);
  int n = std::snprintf(line, sizeof line, "XMapWindow %.3f %.3f\n", first_map, cpu_at_first_map);
  if (write(fd, line, static_cast<std::size_t>(n)) < 0) _exit(1);
  for (int i = 0; i < site_count; ++i) {
    char a[64], b[64];
    n = std::snprintf(line, sizeof line, "%s %s<-%s %d %.3f %d %.3f\n",
                      sites[i].event ? "event_wait" : "round_trip",
                      name_of(sites[i].call, a, sizeof a), name_of(sites[i].caller, b, sizeof b),
                      sites[i].count[0], sites[i].waited[0], sites[i].count[1],
                      sites[i].waited[1]);
    if (write(fd, line, static_cast<std::size_t>(n)) < 0) _exit(1);
  }
  _exit(0);
}

[[gnu::constructor]] void load() { signal(SIGTERM, report); }

}  // namespace

// The stand-ins, with the types their headers give them (not included, so
// that this library needs no development files beyond libc's).
extern "C" {

int Tk_Init(void* interp) {
  static const auto real = next<int (*)(void*)>("Tk_Init");
  const double start = now_ms();
  const int status = real(interp);
  tk_init.add(start, now_ms());
  return status;
}

void* XOpenIM(void* display, void* db, char* name, char* class_name) {
  static const auto real = next<void* (*)(void*, void*, char*, char*)>("XOpenIM");
  const double start = now_ms();
  void* im = real(display, db, name, class_name);
  open_im.add(start, now_ms());
  return im;
}

int FcInit() {
  static const auto real = next<int (*)()>("FcInit");
  const double start = now_ms();
  const int done = real();
  fc_init.add(start, now_ms());
  return done;
}

int FcConfigSubstitute(void* config, void* pattern, int kind) {
  static const auto real = next<int (*)(void*, void*, int)>("FcConfigSubstitute");
  const double start = now_ms();
  const int done = real(config, pattern, kind);
  fc_substitute.add(start, now_ms());
  return done;
}

void* FcFontSort(void* config, void* pattern, int trim, void* charset, void* result) {
  static const auto real = next<void* (*)(void*, void*, int, void*, void*)>("FcFontSort");
  const double start = now_ms();
  void* set = real(config, pattern, trim, charset, result);
  font_sort.add(start, now_ms());
  return set;
}

void* XftFontOpenPattern(void* display, void* pattern) {
  static const auto real = next<void* (*)(void*, void*)>("XftFontOpenPattern");
  const double start = now_ms();
  void* font = real(display, pattern);
  font_open.add(start, now_ms());
  return font;
}

int XMapWindow(void* display, unsigned long window) {
  static const auto real = next<int (*)(void*, unsigned long)>("XMapWindow");
  if (first_map < 0) {
    first_map = now_ms() - loaded_at;
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    cpu_at_first_map = static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }
  return real(display, window);
}

// libX11 waits for every reply here (through xcb): once for the requests
// before it, which returns nothing, then for the reply itself.
void* xcb_wait_for_reply64(void* connection, std::uint64_t request, void* error) {
  static const auto real = next<void* (*)(void*, std::uint64_t, void*)>("xcb_wait_for_reply64");
  const double start = now_ms();
  void* reply = real(connection, request, error);
  note_wait(false, start, now_ms(), reply != nullptr);
  return reply;
}

// And for an event it waits for (an input method server's answer, say).
void* xcb_wait_for_event(void* connection) {
  static const auto real = next<void* (*)(void*)>("xcb_wait_for_event");
  const double start = now_ms();
  void* event = real(connection);
  note_wait(true, start, now_ms(), event != nullptr);
  return event;
}

}  // extern "C"
