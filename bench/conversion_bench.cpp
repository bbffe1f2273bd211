// What one edit in the mil card costs: parse() of the entry's text, the
// multiplication and fmt() of the result, for each kind of input. Beside
// each, the floor: std::from_chars and std::to_chars (fixed, 6 decimals) on
// the same number written as plain ASCII, with no Unicode, no "_" and no
// trailing-zero rule.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "bench/inputs.hpp"
#include "conversion/conversion.hpp"

namespace {

std::string mil_card(const std::string& text) {
  const std::optional<double> mil = conversion::parse(text);
  return mil ? conversion::fmt(*mil * conversion::MIL_TO_MM)
             : std::string(conversion::PLACEHOLDER);
}

void ours(benchmark::State& state, const bench::Input& input) {
  for (auto _ : state) {
    std::string result = mil_card(input.text);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.text.size()));
}

// The floor: the two library calls that do the decimal <-> binary work.
void floor_calls(benchmark::State& state, const bench::Input& input) {
  const char* begin = input.ascii.data();
  const char* end = begin + input.ascii.size();
  std::array<char, 330> buffer;
  for (auto _ : state) {
    double mil = 0;
    const auto [stop, error] = std::from_chars(begin, end, mil);
    size_t length = 0;
    if (error == std::errc::result_out_of_range) mil = std::numeric_limits<double>::infinity();
    if (error != std::errc::invalid_argument && stop == end) {
      length = std::to_chars(buffer.begin(), buffer.end(), mil * conversion::MIL_TO_MM,
                             std::chars_format::fixed, 6)
                   .ptr -
               buffer.begin();
    }
    benchmark::DoNotOptimize(length);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.ascii.size()));
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<bench::Input> all = bench::inputs();
  for (const bench::Input& input : all) {
    benchmark::RegisterBenchmark(("ours/" + input.name).c_str(), ours, input);
    benchmark::RegisterBenchmark(("floor/" + input.name).c_str(), floor_calls, input);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
