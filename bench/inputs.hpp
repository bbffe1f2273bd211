// The texts the benchmarks convert, one per kind of edit a user makes, each
// with the same number written as plain ASCII for the from_chars floor.
// bench/python_baseline.py builds the same texts; keep the two in step.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Input {
  std::string name;
  std::string text;   // what the entry holds (UTF-8)
  std::string ascii;  // the same number as std::from_chars reads it
};

// "1." followed by the digits 0123456789 repeated, `bytes` long in all.
inline std::string long_number(size_t bytes) {
  std::string text = "1.";
  text.reserve(bytes);
  for (size_t i = 0; text.size() < bytes; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

inline std::vector<Input> inputs() {
  const std::string ideographic_space = "\u3000";
  std::vector<Input> all = {
      {"25.4", "25.4", "25.4"},
      {"0.00001", "0.00001", "0.00001"},
      {"fullwidth_1000", "\uff11\uff10\uff10\uff10", "1000"},
      {"ideographic_spaces_12", ideographic_space + "12" + ideographic_space, "12"},
      {"abc", "abc", "abc"},
      {"12,5", "12,5", "12,5"},
      {"400_digits", std::string(400, '1'), std::string(400, '1')},
      {"1e308", "1e308", "1e308"},
  };
  const std::string one_mb = long_number(1 << 20);
  const std::string ten_mb = long_number(10 << 20);
  all.push_back({"1MB", one_mb, one_mb});
  all.push_back({"10MB", ten_mb, ten_mb});
  return all;
}

}  // namespace bench
