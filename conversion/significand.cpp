#include "conversion/significand.hpp"

#include <charconv>
#include <limits>

namespace conversion::detail {
namespace {

constexpr double POSITIVE_INFINITY = std::numeric_limits<double>::infinity();

}  // namespace

double Significand::value() {
  if (kept_ == 0) return 0.0;
  // The number lies in [10^(position-1), 10^position).
  if (position_ > MAX_POSITION) return POSITIVE_INFINITY;
  if (position_ < MIN_POSITION) return 0.0;
  // 0.DDD x 10^position as "DDD" and the sticky "1", then "e" and the
  // exponent that puts the point before them, unless it is 0.
  char* out = digits_.data() + kept_;
  if (sticky_) *out++ = '1';
  if (const int64_t exponent = position_ - (out - digits_.data()); exponent != 0) {
    *out++ = 'e';
    out = std::to_chars(out, digits_.data() + digits_.size(), exponent).ptr;
  }
  double result = 0.0;
  if (std::from_chars(digits_.data(), out, result).ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; the position says which way.
    return position_ > 0 ? POSITIVE_INFINITY : 0.0;
  }
  return result;
}

}  // namespace conversion::detail
