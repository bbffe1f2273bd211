#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "conversion/conversion.hpp"

namespace conversion {
namespace {

// Up to six decimals, without trailing zeros or a trailing point.
std::string_view trim_zeros(std::string_view text) {
  if (text.find('.') == std::string_view::npos) return text;
  text = text.substr(0, text.find_last_not_of('0') + 1);  // the point stops it
  if (text.back() == '.') text.remove_suffix(1);
  return text;
}

#ifdef __SIZEOF_INT128__
__extension__ using uint128 = unsigned __int128;

// The common case, |value| below 1e13, in exact integer arithmetic: about a
// tenth of the work of to_chars with a precision. |value| x 10^6 is rounded
// to an integer, ties to even, and written with a point before its last six
// digits. Returns false, having written nothing, for any other value.
bool write_fixed_fast(double value, std::array<char, 320>& buffer, std::string_view& text) {
  if (!(std::fabs(value) < 1e13)) return false;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased_exponent = static_cast<int>(bits >> 52 & 0x7FF);
  uint64_t millionths = 0;  // below 1e19 < 2^64
  if (biased_exponent != 0) {  // else zero or subnormal, which rounds to 0
    // |value| = mantissa x 2^-shift exactly, and shift >= 9 as |value| < 2^44
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
    const int shift = 1075 - biased_exponent;
    if (shift < 80) {  // else |value| < 2^-27, which rounds to 0
      const uint128 scaled = uint128{mantissa} * 1'000'000;  // below 2^73
      const uint128 half = uint128{1} << (shift - 1);
      const uint128 rest = scaled & ((half << 1) - 1);
      millionths = static_cast<uint64_t>(scaled >> shift);
      if (rest > half || (rest == half && (millionths & 1) != 0)) ++millionths;
    }
  }

  // The digits, with zeros in front up to seven: "0.000001".
  std::array<char, 32> digits;
  char* const digits_end = std::to_chars(digits.data() + 8, digits.data() + digits.size(), millionths).ptr;
  char* start = digits.data() + 8;
  while (digits_end - start < 7) *--start = '0';
  char* const point = digits_end - 6;

  char* out = buffer.data();
  if (std::signbit(value)) *out++ = '-';
  out = std::copy(static_cast<const char*>(start), static_cast<const char*>(point), out);
  *out++ = '.';
  out = std::copy(static_cast<const char*>(point), static_cast<const char*>(digits_end), out);
  text = trim_zeros(std::string_view(buffer.data(), out - buffer.data()));
  return true;
}
#else
bool write_fixed_fast(double, std::array<char, 320>&, std::string_view&) { return false; }
#endif

}  // namespace

std::string fmt(double value) {
  // to_chars would write "-nan" for a NaN with its sign bit set, which
  // arithmetic such as inf x 0 produces.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // The longest text is -DBL_MAX: a sign, 309 digits, a point and 6 decimals.
  std::array<char, 320> buffer;
  std::string_view text;
  if (write_fixed_fast(value, buffer, text)) return std::string(text);
  // Fixed notation with a precision is exact: rounded from the double's full
  // decimal expansion, ties to even, in the "C" locale.
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  assert(error == std::errc{});
  return std::string(trim_zeros(std::string_view(buffer.data(), end - buffer.data())));
}

}  // namespace conversion
