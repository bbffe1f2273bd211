// The digits of a decimal number and its rounding to the nearest double, for
// the numbers that from_chars cannot read where they stand: digits of other
// scripts, "_", more than MAX_DIGITS digits, magnitudes far out of range.
// The grammar in parse.cpp hands the digits over as runs of ASCII digits;
// the decimal to binary conversion itself is still std::from_chars's,
// correctly rounded, on the digits kept.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "conversion/scanner.hpp"

namespace conversion::detail {

// Only the first MAX_DIGITS significant digits of a number are kept: no
// double or halfway point between two doubles needs more than 767, so the
// rest only tell, as a sticky digit, whether the value lies above the kept
// digits.
inline constexpr size_t MAX_DIGITS = 800;

// A number whose first significant digit stands at 10^(position - 1)
// rounds to infinity if position > MAX_POSITION, to zero if position <
// MIN_POSITION, whatever its digits.
inline constexpr int64_t MAX_POSITION = 309, MIN_POSITION = -323;

// A decimal number as 0.DDD... x 10^position with the first D non-zero:
// as many as MAX_DIGITS of its digits, and a sticky digit for the rest.
class Significand {
 public:
  // The ASCII digits [p, q), before the point or after it.
  void integer_digits(const char* p, const char* q) {
    if (kept_ == 0) p = skip_zeros(p, q);
    position_ += q - p;
    keep(p, q);
  }
  void fraction_digits(const char* p, const char* q) {
    if (kept_ == 0) {
      const char* first = skip_zeros(p, q);
      position_ -= first - p;
      p = first;
    }
    keep(p, q);
  }
  // Multiplies by 10^exponent, a saturated one.
  void scale(int64_t exponent) { position_ += exponent; }

  // The double nearest to the kept digits followed by the sticky digit.
  double value();

 private:
  static const char* skip_zeros(const char* p, const char* q) {
    while (p != q && *p == '0') ++p;
    return p;
  }

  // Keeps [p, q) up to MAX_DIGITS digits in all, and notes in the sticky
  // digit whether any digit past them is non-zero.
  void keep(const char* p, const char* q) {
    const size_t n = std::min(static_cast<size_t>(q - p), MAX_DIGITS - kept_);
    // A single digit (a batch of one, as "1１" gives) is stored directly,
    // where a call of memcpy costs more than the copy.
    if (n == 1) {
      digits_[kept_] = *p;
    } else if (n != 0) {
      std::memcpy(digits_.data() + kept_, p, n);
    }
    kept_ += n;
    if (p + n != q && !sticky_) sticky_ = any_non_zero_digit(p + n, q);
  }

  // The kept digits, then room for value() to write the sticky digit and
  // an exponent.
  std::array<char, MAX_DIGITS + 32> digits_;  // the first kept_ are set
  size_t kept_ = 0;
  bool sticky_ = false;
  int64_t position_ = 0;
};

}  // namespace conversion::detail
