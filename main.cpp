// milmm: converts lengths between mil and millimetre while the user types.
#include "window/app.hpp"

#include <cstdio>
#include <exception>

int main() {
  try {
    App app;
    app.run();
    return 0;
  } catch (const std::exception& e) {
    // Tk could not start, most likely for want of a display: say why.
    // (stdio, not iostream: iostream's start-up work would run on every start)
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
