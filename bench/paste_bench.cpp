// The long paste: the time from pasting a 1 MB number into milmm's mil
// entry to the result being shown, against Tk's own work for the same text
// in a plain entry of the same size and font with no text variable and no
// trace. A third entry, with a text variable but no trace, tells Tk's cost
// of the text variable from that of milmm's conversion. Each round times,
// in turn:
//   paste   <<Paste>> from the clipboard (Tk's entry binding), then
//           `update idletasks` so that everything is redrawn;
//   insert  `ENTRY insert 0 TEXT`, then `update idletasks`.
// Rounds rotate which entry goes first. Prints medians and the medians
// of the per-round ratios. Needs an X display.
//
// Usage: paste_bench [ROUNDS] [BYTES]
#include "tests/window/app_probe.hpp"
#include "window/app.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/inputs.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* MIL_ENTRY = ".card1.entry";
constexpr const char* MIL_RESULT = ".card1.result";
constexpr const char* PLAIN_ENTRY = ".bench.plain";
constexpr const char* VARIABLE_ENTRY = ".bench.variable";

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class Bench {
 public:
  explicit Bench(tcl::Interp& tk) : tk_(tk) {
    // Entries like the mil entry, shown in a window of their own.
    tk_.call({"toplevel", ".bench"});
    tk_.call({"ttk::entry", PLAIN_ENTRY, "-width", 18, "-font", tcl::Obj::list({"Consolas", 12})});
    tk_.call({"ttk::entry", VARIABLE_ENTRY, "-width", 18, "-font", tcl::Obj::list({"Consolas", 12}),
              "-textvariable", "bench_variable"});
    tk_.call({"pack", PLAIN_ENTRY, VARIABLE_ENTRY});
    tk_.call({"update"});
  }

  // Milliseconds from the start of `how` on an empty `entry` to the end of
  // the redraw.
  double time(const char* entry, const char* how, const tcl::Obj& text) {
    tk_.call({entry, "delete", 0, "end"});
    tk_.call({"update", "idletasks"});
    const Clock::time_point start = Clock::now();
    if (std::string(how) == "paste") {
      tk_.call({"event", "generate", entry, "<<Paste>>"});
    } else {
      tk_.call({entry, "insert", 0, text});
    }
    tk_.call({"update", "idletasks"});
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }

  std::string result() { return tk_.call({MIL_RESULT, "cget", "-text"}).utf8(); }
  std::string entry_length(const char* entry) {
    return tk_.call({"string", "length", tk_.call({entry, "get"})}).utf8();
  }

 private:
  tcl::Interp& tk_;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const size_t bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1 << 20;
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  Bench bench(tk);
  const tcl::Obj text(bench::long_number(bytes));
  tk.call({"clipboard", "clear"});
  tk.call({"clipboard", "append", "--", text});

  const char* hows[] = {"paste", "insert"};
  const char* entries[] = {MIL_ENTRY, VARIABLE_ENTRY, PLAIN_ENTRY};
  std::vector<double> times[2][3], ratio[2][2];  // [how][entry], [how][milmm/plain, variable/plain]
  for (int round = -1; round < rounds; ++round) {  // round -1 warms up
    for (int h = 0; h < 2; ++h) {
      double t[3];
      for (int i = 0; i < 3; ++i) {
        const int e = (i + round + 3) % 3;
        t[e] = bench.time(entries[e], hows[h], text);
      }
      if (round < 0) continue;
      for (int e = 0; e < 3; ++e) times[h][e].push_back(t[e]);
      ratio[h][0].push_back(t[0] / t[2]);
      ratio[h][1].push_back(t[1] / t[2]);
    }
  }
  std::printf("long paste: %zu bytes into an entry, %d rounds after a warm-up; result shown: %s; "
              "characters in the entries: %s, %s, %s\n",
              bytes, rounds, bench.result().c_str(), bench.entry_length(MIL_ENTRY).c_str(),
              bench.entry_length(VARIABLE_ENTRY).c_str(), bench.entry_length(PLAIN_ENTRY).c_str());
  std::printf("| operation | milmm entry ms | entry with text variable ms | plain entry ms "
              "| paired milmm/plain | paired variable/plain |\n");
  std::printf("|-----------|---------------:|----------------------------:|---------------:"
              "|-------------------:|----------------------:|\n");
  for (int h = 0; h < 2; ++h) {
    std::printf("| %-9s | %14.2f | %27.2f | %14.2f | %18.2f | %21.2f |\n", hows[h],
                median(times[h][0]), median(times[h][1]), median(times[h][2]), median(ratio[h][0]),
                median(ratio[h][1]));
  }
  return 0;
}
