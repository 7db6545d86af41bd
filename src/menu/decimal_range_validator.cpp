/*
 * Turns a typed text into the number that is sent and tests it against an inclusive range.
 * Validation and game creation share SentValue, so both work from the same 32-bit product.
 */
#include "menu/decimal_range_validator.h"

#include <cmath>

#include "protocol/number_format.h"

namespace pursuit {

std::optional<float> DecimalRangeValidator::SentValue(const std::string& text, float factor) {
  const std::optional<double> typed = ParseEitherDecimal(text);
  if (!typed)
    return std::nullopt;
  return static_cast<float>(*typed) * factor;
}

TextValidation DecimalRangeValidator::Validate(const std::string& text) const {
  const std::optional<float> sent = SentValue(text, factor);
  // The limits themselves pass, and a product that overflows to infinity is refused.
  return {text, sent && std::isfinite(*sent) && *sent >= min && *sent <= max};
}

}  // namespace pursuit
