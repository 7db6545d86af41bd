/*
 * Turns text into a whole number and clamps it to the range, so that with 1 to 60 the text " +007"
 * gives "7" and "99" gives "60".
 */
#include "menu/range_validator.h"

#include <limits>

namespace pursuit {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::int32_t> RangeValidator::ReadWholeNumber(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpace(text[begin]))
    ++begin;
  while (end > begin && IsSpace(text[end - 1]))
    --end;
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
    negative = text[begin] == '-';
    ++begin;
  }
  // Blank text and a lone sign both end here.
  if (begin == end)
    return std::nullopt;
  // Accumulated as a negative number, which reaches the 32-bit minimum without overflowing.
  std::int64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    // "42" goes through 0, -4 and -42, and is negated after the loop.
    value = value * 10 - (text[i] - '0');
    // Checked after every digit, so even a very long text cannot overflow the 64-bit value.
    if (value < std::numeric_limits<std::int32_t>::min())
      return std::nullopt;
  }
  if (!negative) {
    value = -value;
    // Catches 2147483648 without a minus sign, which the check in the loop lets through.
    if (value > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

TextValidation RangeValidator::Validate(const std::string& text) const {
  const std::optional<std::int32_t> number = ReadWholeNumber(text);
  if (!number)
    return {text, false};
  std::int32_t n = *number;
  if (n < min) {
    n = min;
  } else if (n > max) {
    n = max;
  }
  return {std::to_string(n), true};
}

}  // namespace pursuit
