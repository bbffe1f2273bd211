// parse(): one hand-written grammar decides the syntax, because no library
// accepts exactly our number forms (Unicode digits, "_" separators, no hex,
// no NaN payloads); std::from_chars then does the correctly rounded decimal
// to binary conversion on a plain ASCII number. The grammar reads ASCII and
// Unicode text alike, with fast loops inside it: ASCII bytes are taken
// without decoding, runs of ASCII digits are skipped and copied in bulk, and
// a number that is already plain ASCII goes to from_chars as it stands.
#include <cstdint>
#include <limits>

#include "conversion/conversion.hpp"
#include "conversion/scanner.hpp"
#include "conversion/significand.hpp"

namespace conversion {
namespace {

using detail::Scanner;
using detail::Significand;

// (inline: GCC otherwise calls it, and the Scanner can no longer live in
// registers.)
inline void skip_white_space(Scanner& in) {
  while (detail::is_white_space(in.current())) in.advance();
}

// An optional "+" or "-": whether it was "-".
bool read_sign(Scanner& in) {
  const bool negative = in.current() == '-';
  if (negative || in.current() == '+') in.advance();
  return negative;
}

// "inf", "infinity" or "nan" in any mix of ASCII case, setting `value`.
// Letters are ASCII, so the word is read in place.
bool read_word(Scanner& in, double& value) {
  const char* const first = in.position();
  while (detail::is_ascii_letter(in.current())) in.advance();
  const std::string_view word(first, static_cast<size_t>(in.position() - first));
  const auto spells = [word](std::string_view lower) {
    if (word.size() != lower.size()) return false;
    for (size_t i = 0; i < lower.size(); ++i) {
      if ((word[i] | 0x20) != lower[i]) return false;
    }
    return true;
  };
  if (spells("inf") || spells("infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (spells("nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    return false;
  }
  return true;
}

// Any digit, written in ASCII, as a run of one.
constexpr char DIGITS[] = "0123456789";

// Reads a run of digits with single "_" between digits, handing them to
// on_digits(first, last) as ASCII: a run of ASCII digits as it stands in the
// text, any other digit alone, from DIGITS. Clears `plain` at a digit
// that is not ASCII and at "_". Returns how many digits it read, or -1 for
// a misplaced "_", which no other rule accepts.
template <class OnDigits>
int64_t read_digits(Scanner& in, bool& plain, OnDigits on_digits) {
  int64_t count = 0;
  for (;;) {
    const UChar32 c = in.current();
    if (detail::is_ascii_digit(c)) {
      const char* const first = in.position();
      const char* const last = detail::skip_digits(first, in.end());
      on_digits(first, last);
      count += last - first;
      in.skip_to(last);
    } else if (const int d = detail::digit_value(c); d >= 0) {
      on_digits(&DIGITS[d], &DIGITS[d + 1]);
      ++count;
      plain = false;
      in.advance();
    } else if (c == '_') {
      plain = false;
      in.advance();
      if (count == 0 || detail::digit_value(in.current()) < 0) return -1;
    } else {
      return count;
    }
  }
}

// A decimal number as read: its digits, and its text.
struct Decimal {
  Significand significand;
  const char* first = nullptr;  // the text, after the sign
  const char* last = nullptr;
  bool plain = true;  // ASCII digits without "_", as from_chars reads them

  double value() {
    if (significand.is_zero()) return 0.0;
    // In place unless digits were cut, as from_chars would read them all.
    if (plain && !significand.is_cut()) {
      return detail::nearest_double(first, last, significand.position());
    }
    return significand.value();
  }
};

// An exponent of any length: past this bound the value is infinite or zero
// for every text that fits in memory, so larger exponents saturate here.
constexpr int64_t EXPONENT_LIMIT = 100'000'000'000'000'000;  // 1e17

// mantissa ("1", "1.", "1.5", ".5") and optional exponent ("e-3")
bool read_decimal(Scanner& in, Decimal& number) {
  Significand& significand = number.significand;
  number.first = in.position();
  const int64_t integer_digits = read_digits(
      in, number.plain, [&](const char* p, const char* q) { significand.integer_digits(p, q); });
  if (integer_digits < 0) return false;
  int64_t fraction_digits = 0;
  if (in.current() == '.') {
    in.advance();
    fraction_digits = read_digits(
        in, number.plain, [&](const char* p, const char* q) { significand.fraction_digits(p, q); });
    if (fraction_digits < 0) return false;
  }
  if (integer_digits + fraction_digits == 0) return false;

  if (in.current() == 'e' || in.current() == 'E') {
    in.advance();
    const bool negative = read_sign(in);
    int64_t exponent = 0;
    const int64_t exponent_digits = read_digits(in, number.plain, [&](const char* p, const char* q) {
      for (; p != q && exponent < EXPONENT_LIMIT; ++p) exponent = exponent * 10 + (*p - '0');
    });
    if (exponent_digits <= 0) return false;
    significand.scale(negative ? -exponent : exponent);
  }
  number.last = in.position();
  return true;
}

}  // namespace

std::optional<double> parse(std::string_view text) noexcept {
  Scanner in(text);
  skip_white_space(in);
  const bool negative = read_sign(in);
  double magnitude = 0.0;
  Decimal decimal;
  const bool word = detail::is_ascii_letter(in.current());
  if (!(word ? read_word(in, magnitude) : read_decimal(in, decimal))) return std::nullopt;
  skip_white_space(in);
  if (!in.at_end()) return std::nullopt;
  // The value only now that the whole text is known to be a number.
  if (!word) magnitude = decimal.value();
  // Negation flips the sign bit alone: "-0" is negative zero, "-nan" a NaN
  // with its sign bit set.
  return negative ? -magnitude : magnitude;
}

}  // namespace conversion
