#include "protocol/json_number.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace pursuit {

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
  // Read as a double and written as nlohmann writes that double: the answers' layout.
  AppendJsonNumber(out, std::strtod(text, nullptr));
}

#if defined(__cpp_lib_to_chars)
void AppendJsonNumber(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  char text[32];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  double digits = 0;
  std::from_chars(text, end, digits, std::chars_format::scientific);
  // Below a power of two the floats lie twice as close as above it, and there the fewest
  // correctly rounded digits can be one more than the shortest text that reads back
  // (1.54742505e+26, not 1.5474251e+26, for 2^87): unless the shortest is exact (1, 0.5, 0),
  // those keep the correctly rounded digits, found as printf's "%.*e" finds them.
  if ((std::bit_cast<std::uint32_t>(value) & 0x7FFFFFu) == 0 &&
      digits != static_cast<double>(value)) {
    for (int precision = 0; precision <= 8; ++precision) {
      end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision)
                .ptr;
      float back = 0;
      std::from_chars(text, end, back, std::chars_format::scientific);
      if (back == value)
        break;
    }
    std::from_chars(text, end, digits, std::chars_format::scientific);
  }
  AppendJsonNumber(out, digits);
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
