#include "protocol/json_number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace pursuit {
namespace {

// The float's fewest digits go out in the layout the answers have always had: read as a
// double and written by nlohmann's shortest form for doubles, "1.0", "0.0001", "1e-05".
void AppendFloatDigits(std::string& out, const char* text) {
  AppendJsonNumber(out, std::strtod(text, nullptr));
}

}  // namespace

void AppendJsonNumberByPrintf(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  // The fewest digits, correctly rounded, that read back as the value; nine always do.
  char text[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value)
      break;
  }
  AppendFloatDigits(out, text);
}

#if defined(__cpp_lib_to_chars)
void AppendJsonNumber(std::string& out, float value) {
  // Below a power of two the floats lie twice as close as above it, and there the fewest
  // correctly rounded digits can be one more than the shortest text that reads back
  // (1.54742505e+26, not 1.5474251e+26, for 2^87): those keep the C library's digits.
  if (!std::isfinite(value) || (std::bit_cast<std::uint32_t>(value) & 0x7FFFFFu) == 0) {
    AppendJsonNumberByPrintf(out, value);
    return;
  }
  char text[32];
  *std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific).ptr = 0;
  AppendFloatDigits(out, text);
}
#else
void AppendJsonNumber(std::string& out, float value) {
  AppendJsonNumberByPrintf(out, value);
}
#endif

void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value))
    value = 0;
  char text[64];
  out.append(text, nlohmann::detail::to_chars(text, text + sizeof text, value));
}

}  // namespace pursuit
