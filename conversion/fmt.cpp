#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "conversion/conversion.hpp"

namespace conversion {
namespace {

// The longest text is -DBL_MAX: a sign, 309 digits, a point and the decimals.
constexpr int LONGEST = 1 + std::numeric_limits<double>::max_exponent10 + 1 + 1 + DECIMALS;
using Buffer = std::array<char, LONGEST>;

// Up to DECIMALS decimals, without trailing zeros or a trailing point.
std::string_view trim_zeros(std::string_view text) {
  if (text.find('.') == std::string_view::npos) return text;
  text = text.substr(0, text.find_last_not_of('0') + 1);  // the point stops it
  if (text.back() == '.') text.remove_suffix(1);
  return text;
}

#ifdef __SIZEOF_INT128__
__extension__ using uint128 = unsigned __int128;

constexpr uint64_t power_of_ten(int exponent) {
  return exponent == 0 ? 1 : 10 * power_of_ten(exponent - 1);
}
// Units of the last decimal in one.
constexpr uint64_t UNITS = power_of_ten(DECIMALS);
// The fast path takes |value| below this: |value| x UNITS is then below
// 10^19 < 2^64 (and the quotient is exact: 10^19 = 2^19 x 5^19).
constexpr double FAST_BELOW = 1e19 / static_cast<double>(UNITS);
static_assert(FAST_BELOW * static_cast<double>(UNITS) <= 1e19 && 1e19 < 0x1p64);
// |value| = mantissa x 2^-shift with a mantissa below 2^53; from this shift
// on, mantissa x UNITS is below 2^(shift - 1), half a unit: it rounds to 0.
constexpr int ROUNDS_TO_ZERO = 54 + std::bit_width(UNITS);
// Values of the fast path have shift >= 1 (|value| < 2^52), and every
// shift below ROUNDS_TO_ZERO fits the 128-bit arithmetic.
static_assert(FAST_BELOW <= 0x1p52 && ROUNDS_TO_ZERO < 128);

// The common case, |value| below FAST_BELOW, in exact integer arithmetic:
// about a tenth of the work of to_chars with a precision. |value| x UNITS is
// rounded to an integer, ties to even, and written with a point before its
// last DECIMALS digits. Returns false, having written nothing, for any
// other value.
bool write_fixed_fast(double value, Buffer& buffer, std::string_view& text) {
  if (!(std::fabs(value) < FAST_BELOW)) return false;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased_exponent = static_cast<int>(bits >> 52 & 0x7FF);
  uint64_t units = 0;  // |value| x UNITS, rounded
  if (biased_exponent != 0) {  // else zero or subnormal, which rounds to 0
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
    const int shift = 1075 - biased_exponent;
    if (shift < ROUNDS_TO_ZERO) {
      const uint128 scaled = uint128{mantissa} * UNITS;
      const uint128 half = uint128{1} << (shift - 1);
      const uint128 rest = scaled & ((half << 1) - 1);
      units = static_cast<uint64_t>(scaled >> shift);
      if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    }
  }

  // The digits, with zeros in front up to one before the point: "0.000001".
  constexpr int room = DECIMALS + 1;  // for those zeros
  std::array<char, room + std::numeric_limits<uint64_t>::digits10 + 1> digits;
  char* const digits_end = std::to_chars(digits.data() + room, digits.data() + digits.size(), units).ptr;
  char* start = digits.data() + room;
  while (digits_end - start < DECIMALS + 1) *--start = '0';
  char* const point = digits_end - DECIMALS;

  char* out = buffer.data();
  if (std::signbit(value)) *out++ = '-';
  out = std::copy(static_cast<const char*>(start), static_cast<const char*>(point), out);
  *out++ = '.';
  out = std::copy(static_cast<const char*>(point), static_cast<const char*>(digits_end), out);
  text = trim_zeros(std::string_view(buffer.data(), out - buffer.data()));
  return true;
}
#else
bool write_fixed_fast(double, Buffer&, std::string_view&) { return false; }
#endif

}  // namespace

std::string fmt(double value) {
  // to_chars would write "-nan" for a NaN with its sign bit set, which
  // arithmetic such as inf x 0 produces.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  Buffer buffer;
  std::string_view text;
  if (write_fixed_fast(value, buffer, text)) return std::string(text);
  // Fixed notation with a precision is exact: rounded from the double's full
  // decimal expansion, ties to even, in the "C" locale.
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, DECIMALS);
  assert(error == std::errc{});
  return std::string(trim_zeros(std::string_view(buffer.data(), end - buffer.data())));
}

}  // namespace conversion
