// A long session on a real Tk: 100,000 edits through the entries and their
// variables' write traces must leave the resident memory flat. The test
// prints the growth; its bound, 20 bytes an edit, is a sanity check that a
// leaked Tcl object per edit fails. Under AddressSanitizer, whose quarantine
// holds freed memory, only LeakSanitizer's check at exit counts.
#include "tests/window/app_probe.hpp"
#include "window/app.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tcl::Obj;

// Resident set size of this process, in bytes.
long resident_bytes() {
  long pages_total = 0, pages_resident = 0;
  std::ifstream("/proc/self/statm") >> pages_total >> pages_resident;
  return pages_resident * sysconf(_SC_PAGESIZE);
}

TEST(LongSession, HundredThousandEditsKeepMemoryFlat) {
  App app;
  tcl::Interp& tk = AppProbe::interp(app);
  // Numbers, long digit runs, text that is no number, empty text; each one
  // goes through parse, fmt and a label update.
  const std::vector<std::string> texts = {
      "1", "25.4", "-0", "1e308", "abc", "", "\u3000\uFF11\uFF12\u3000", std::string(400, '9'),
      "0." + std::string(2000, '7'), "[exit]", "nan", "1_000e-3",
  };
  const char* entries[] = {".card1.entry", ".card2.entry"};
  // Half the edits are the user's (the entry writes its variable), half set
  // the variable directly, as Clear does.
  auto edit = [&](int i) {
    const std::string& text = texts[i % texts.size()];
    if (i % 2 == 0) {
      const char* entry = entries[(i / 2) % 2];
      tk.call({entry, "delete", 0, "end"});
      tk.call({entry, "insert", 0, text});
    } else {
      tk.set_var((i / 2) % 2 ? "mm_var" : "mil_var", text);
    }
    if (i % 1000 == 0) tk.call({"update"});
  };

  // Caches (fonts, Tcl's object pool) fill during the first edits.
  for (int i = 0; i < 5000; ++i) edit(i);
  const long before = resident_bytes();
  constexpr int EDITS = 100'000;
  for (int i = 0; i < EDITS; ++i) edit(i);
  tk.call({"update"});
  const long growth = resident_bytes() - before;
  std::printf("resident memory: %ld kB before, grew by %ld kB over %d edits\n", before / 1024,
              growth / 1024, EDITS);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(growth, 2L << 20);
#endif

  // The traces still convert after all of it.
  tk.set_var("mil_var", "1000");
  EXPECT_EQ(tk.call({".card1.result", "cget", "-text"}).utf8(), "25.4");
}

}  // namespace
