// Answers the differential check's questions, one line each:
//   "P <text as hex>"  ->  "<bits of parse() as hex, or none> <mil card> <mm card>"
//   "F <bits as hex>"  ->  "<fmt() of that double>"
#include <bit>
#include <cstdint>
#include <iostream>
#include <string>

#include "conversion/conversion.hpp"

namespace {

std::string from_hex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

}  // namespace

int main() {
  using namespace conversion;
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string_view argument = std::string_view(line).substr(2);
    if (line[0] == 'P') {
      const auto value = parse(from_hex(argument));
      if (!value) {
        std::cout << "none " << PLACEHOLDER << ' ' << PLACEHOLDER << '\n';
        continue;
      }
      std::cout << std::hex << std::bit_cast<uint64_t>(*value) << std::dec << ' '
                << fmt(*value * MIL_TO_MM) << ' ' << fmt(*value / MIL_TO_MM) << '\n';
    } else {
      const uint64_t bits = std::stoull(std::string(argument), nullptr, 16);
      std::cout << fmt(std::bit_cast<double>(bits)) << '\n';
    }
  }
}
