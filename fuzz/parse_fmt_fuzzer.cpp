// libFuzzer target for the number text: any bytes go into parse(), and every
// double it meets goes through fmt() and back. Sanitizers catch crashes and
// out-of-bounds reads; the checks below catch wrong answers.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conversion/conversion.hpp"

namespace {

using conversion::fmt;
using conversion::MIL_TO_MM;
using conversion::parse;

// The 29 characters that parse() strips at both ends, in UTF-8.
constexpr std::string_view WHITE_SPACE[] = {
    "\t", "\n", "\v", "\f", "\r", "\x1C", "\x1D", "\x1E", "\x1F", " ",
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
    "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029",
    "\u202F", "\u205F", "\u3000"};

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// Equal as parse results: bit for bit, so -0 differs from 0 and the sign of
// NaN counts.
bool same(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return !a && !b;
  return std::bit_cast<uint64_t>(*a) == std::bit_cast<uint64_t>(*b);
}

// The gap between `x` and its neighbour away from zero.
double ulp(double x) {
  const double ax = std::fabs(x);
  return std::nextafter(ax, INFINITY) - ax;
}

// fmt(x) must read back to x within half a unit of the sixth decimal, plus
// the rounding of that decimal to a double; infinities and NaN read back as
// themselves. Formatting again gives the same text, since the value read back
// is nearer to that six-decimal number than to any other.
void check_round_trip(double x) {
  const std::string text = fmt(x);
  const std::optional<double> back = parse(text);
  if (!back) fail("fmt wrote a text that parse rejects", text);
  if (std::isnan(x)) {
    if (!std::isnan(*back)) fail("nan did not read back as nan", text);
    return;
  }
  if (std::isinf(x)) {
    if (*back != x) fail("an infinity read back as something else", text);
    return;
  }
  if (std::signbit(*back) != std::signbit(x)) fail("the sign was lost", text);
  if (!(std::fabs(*back - x) <= 0.5e-6 + ulp(*back))) fail("fmt is more than 0.5e-6 off", text);
  if (fmt(*back) != text) fail("fmt(parse(fmt(x))) differs from fmt(x)", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> value = parse(text);

  // White space around a text never changes whether or what it parses to.
  // Every one of the 29 on its own, and all of them at once.
  std::string all;
  for (std::string_view space : WHITE_SPACE) {
    all += space;
    const std::string padded = std::string(space) + std::string(text) + std::string(space);
    if (!same(parse(padded), value)) fail("white space changed the result", padded);
  }
  if (!same(parse(all + std::string(text) + all), value)) fail("white space changed the result", text);

  if (value) {
    check_round_trip(*value);
    check_round_trip(*value * MIL_TO_MM);
    check_round_trip(*value / MIL_TO_MM);
  }
  return 0;
}
