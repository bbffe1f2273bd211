// Shows the converter window in a known state, for the Windows smoke test
// (smoke.sh) to compare with what milmm.exe shows after the same input.
// The text goes into the entries as the window tests put it there, and the
// results are checked here before anything is printed, so a reference is
// never the rendering of a wrong result.
//
// Usage: reference [MIL_TEXT MM_TEXT MIL_RESULT MM_RESULT]
// With no arguments the window stays as it starts (both results "—").
// Prints one line "NAME X Y WIDTH HEIGHT" for each entry and the Clear
// button (pixels, relative to the window), then "ready", and runs until
// the window is closed.
#include "tests/window/app_probe.hpp"
#include "window/app.hpp"

#include <iostream>
#include <string>

namespace {

int position(tcl::Interp& tk, const char* what, const char* path) {
  return std::stoi(tk.call({"winfo", what, path}).utf8());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 1 && argc != 5) {
    std::cerr << "usage: reference [MIL_TEXT MM_TEXT MIL_RESULT MM_RESULT]\n";
    return 2;
  }
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  const std::string placeholder = "\u2014";
  const std::string mil_result = argc == 5 ? argv[3] : placeholder;
  const std::string mm_result = argc == 5 ? argv[4] : placeholder;
  if (argc == 5) {
    tk.call({".card1.entry", "insert", 0, argv[1]});
    tk.call({".card2.entry", "insert", 0, argv[2]});
  }
  tk.call({"update"});

  bool right = true;
  for (const auto& [label, expected] : {std::pair{".card1.result", mil_result},
                                        std::pair{".card2.result", mm_result}}) {
    const std::string shown = tk.call({label, "cget", "-text"}).utf8();
    if (shown != expected) {
      std::cerr << label << " shows \"" << shown << "\", expected \"" << expected << "\"\n";
      right = false;
    }
  }
  if (!right) return 1;

  const int x0 = position(tk, "rootx", ".");
  const int y0 = position(tk, "rooty", ".");
  for (const auto& [name, path] : {std::pair{"mil_entry", ".card1.entry"},
                                   std::pair{"mm_entry", ".card2.entry"},
                                   std::pair{"clear", ".btns.clear"}}) {
    std::cout << name << ' ' << position(tk, "rootx", path) - x0 << ' '
              << position(tk, "rooty", path) - y0 << ' ' << position(tk, "width", path) << ' '
              << position(tk, "height", path) << '\n';
  }
  std::cout << "ready" << std::endl;
  app.run();
}
