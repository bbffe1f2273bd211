// Unit conversion between mil and millimetre, and the number text of the
// converter: what a user may type, and how a result is written.
//
// parse() accepts, after stripping white space at both ends (every character
// of general category Zs or of bidirectional class WS, B or S), an optional
// ASCII sign followed by either "inf", "infinity" or "nan" in any ASCII case,
// or a decimal mantissa ("1", "1.", "1.5", ".5") with an optional exponent
// ("e-3", "E+12"). Digits are any characters of general category Nd, in any
// mix of scripts; a single "_" may stand between two digits. The value is the
// double nearest to the decimal number (ties to even), overflowing to a signed
// infinity and underflowing to a signed zero, whatever the length of the
// digits or the exponent. The locale plays no part.
//
// Any other text, including text that is not well-formed UTF-8, gives
// std::nullopt. parse() never throws and takes time linear in the length of
// the text. fmt() writes a double with DECIMALS (six) decimals, correctly
// rounded from its exact value (ties to even), then drops trailing zeros and
// a trailing point; it writes "inf", "-inf" and "nan".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace conversion {

// Millimetres in one mil (1/1000 inch): the double nearest to 0.0254. Both
// directions use it; mm -> mil divides by it rather than multiplying by a
// reciprocal, which would round twice.
inline constexpr double MIL_TO_MM = 0.0254;

// Result text when there is no number to show: U+2014 EM DASH.
inline constexpr std::string_view PLACEHOLDER = "\u2014";

// The number that `text` (UTF-8) spells, or std::nullopt if it spells none.
std::optional<double> parse(std::string_view text) noexcept;

// Decimals a result is rounded to: a millionth of a millimetre or mil.
inline constexpr int DECIMALS = 6;

// `value` in fixed-point notation with at most DECIMALS decimals: "0.0254",
// "1000", "-0", "inf", "nan".
std::string fmt(double value);

}  // namespace conversion
