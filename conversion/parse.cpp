// parse(): one hand-written grammar decides the syntax, because no library
// accepts exactly our number forms (Unicode digits, "_" separators, no hex,
// no NaN payloads); std::from_chars then does the correctly rounded decimal
// to binary conversion on a plain ASCII number. The grammar reads ASCII and
// Unicode text alike, with fast loops inside it: ASCII bytes are taken
// without decoding, runs of ASCII digits are skipped in bulk (and copied in
// bulk where they must be copied), and a number that is already plain ASCII
// goes to from_chars as it stands.
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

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

// An exponent of any length: past this bound the value is infinite or zero
// for every text that fits in memory, so larger exponents saturate here.
constexpr int64_t EXPONENT_LIMIT = 100'000'000'000'000'000;  // 1e17

// A decimal number as the grammar reads it. While it is plain (ASCII digits
// without "_", as from_chars reads them) it has one run of digits before the
// point and one after it at most, which are only noted: from_chars reads the
// text in place. The Significand gets the digits of any other number, and of
// a plain one that from_chars cannot settle alone.
class Decimal {
 public:
  explicit Decimal(const char* first) : first_(first) {}

  void integer_digits(const char* p, const char* q) {
    if (plain_) {
      integer_ = {p, q};
    } else {
      significand_.integer_digits(p, q);
    }
  }
  void fraction_digits(const char* p, const char* q) {
    if (plain_) {
      fraction_ = {p, q};
    } else {
      significand_.fraction_digits(p, q);
    }
  }
  // At a digit that is not ASCII, or "_".
  void leave_plain() {
    if (!plain_) return;
    plain_ = false;
    if (integer_.first != integer_.last) significand_.integer_digits(integer_.first, integer_.last);
    if (fraction_.first != fraction_.last) significand_.fraction_digits(fraction_.first, fraction_.last);
  }
  void end(int64_t exponent, const char* last) {
    exponent_ = exponent;
    last_ = last;
  }

  double value() {
    if (plain_ && from_chars_settles()) {
      double result = 0.0;
      const auto [stop, error] = std::from_chars(first_, last_, result);
      if (error == std::errc() && stop == last_) return result;
    }
    leave_plain();
    significand_.scale(exponent_);
    return significand_.value();
  }

 private:
  struct Run {
    const char* first = nullptr;
    const char* last = nullptr;
  };

  // Whether from_chars can read the plain number as it stands: no digits to
  // cut, and every digit's place (leading zeros counted) within the bounds
  // past which the Significand settles overflow and underflow without it.
  bool from_chars_settles() const {
    const int64_t integer = integer_.last - integer_.first;
    const int64_t fraction = fraction_.last - fraction_.first;
    return integer + fraction <= static_cast<int64_t>(detail::MAX_DIGITS) &&
           integer + exponent_ <= detail::MAX_POSITION && exponent_ - fraction >= detail::MIN_POSITION;
  }

  const char* first_;  // the text, after the sign
  const char* last_ = nullptr;
  bool plain_ = true;
  Run integer_, fraction_;  // while plain_
  int64_t exponent_ = 0;
  Significand significand_;
};

// Reads a run of digits with single "_" between digits, handing them to
// on_digits(first, last) as ASCII: a run of ASCII digits as it stands in the
// text, digits of other scripts written in ASCII a batch at a time. Tells
// `number` when it stops being plain. Returns how many digits it read, or
// -1 for a misplaced "_", which no other rule accepts.
template <class OnDigits>
int64_t read_digits(Scanner& in, Decimal& number, OnDigits on_digits) {
  int64_t count = 0;
  for (;;) {
    const UChar32 c = in.current();
    if (detail::is_ascii_digit(c)) {
      const char* const first = in.position();
      const char* const last = detail::skip_digits(first, in.end());
      on_digits(first, last);
      count += last - first;
      in.skip_to(last);
    } else if (int d = detail::digit_value(c); d >= 0) {
      // The number is no longer plain, so on_digits copies the batch at once.
      number.leave_plain();
      std::array<char, 32> batch;
      size_t n = 0;
      do {
        batch[n++] = static_cast<char>('0' + d);
        in.advance();
      } while (n < batch.size() && !detail::is_ascii_digit(in.current()) &&
               (d = detail::digit_value(in.current())) >= 0);
      on_digits(batch.data(), batch.data() + n);
      count += static_cast<int64_t>(n);
    } else if (c == '_') {
      number.leave_plain();
      in.advance();
      if (count == 0 || detail::digit_value(in.current()) < 0) return -1;
    } else {
      return count;
    }
  }
}

// mantissa ("1", "1.", "1.5", ".5") and optional exponent ("e-3")
bool read_decimal(Scanner& in, Decimal& number) {
  const int64_t integer_digits =
      read_digits(in, number, [&](const char* p, const char* q) { number.integer_digits(p, q); });
  if (integer_digits < 0) return false;
  int64_t fraction_digits = 0;
  if (in.current() == '.') {
    in.advance();
    fraction_digits =
        read_digits(in, number, [&](const char* p, const char* q) { number.fraction_digits(p, q); });
    if (fraction_digits < 0) return false;
  }
  if (integer_digits + fraction_digits == 0) return false;

  int64_t exponent = 0;
  if (in.current() == 'e' || in.current() == 'E') {
    in.advance();
    const bool negative = read_sign(in);
    const int64_t exponent_digits = read_digits(in, number, [&](const char* p, const char* q) {
      for (; p != q && exponent < EXPONENT_LIMIT; ++p) exponent = exponent * 10 + (*p - '0');
    });
    if (exponent_digits <= 0) return false;
    if (negative) exponent = -exponent;
  }
  number.end(exponent, in.position());
  return true;
}

}  // namespace

std::optional<double> parse(std::string_view text) noexcept {
  Scanner in(text);
  skip_white_space(in);
  const bool negative = read_sign(in);
  double magnitude = 0.0;
  Decimal decimal(in.position());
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
