#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

#include "conversion/conversion.hpp"

namespace conversion {

std::string fmt(double value) {
  // to_chars would write "-nan" for a NaN with its sign bit set, which
  // arithmetic such as inf x 0 produces.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // The longest text is -DBL_MAX: a sign, 309 digits, a point and 6 decimals.
  std::array<char, 320> buffer;
  // Fixed notation with a precision is exact: rounded from the double's full
  // decimal expansion, ties to even, in the "C" locale.
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  assert(error == std::errc{});

  std::string_view text(buffer.data(), end - buffer.data());
  text = text.substr(0, text.find_last_not_of('0') + 1);  // the point stops it
  if (text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace conversion
