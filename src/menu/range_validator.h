// Passes whole numbers, brought into a range and written back plainly ("007" becomes "7").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "menu/text_validator.h"

namespace pursuit {

class RangeValidator : public TextValidator {
 public:
  RangeValidator(std::int32_t low, std::int32_t high) : min(low), max(high) {}
  // Rejects, unchanged, a text that is not a whole number: white space around it and one
  // leading sign are allowed, nothing else, and it must fit 32 bits.
  TextValidation Validate(const std::string& text) const override;

  // The whole number the text holds, if it is one.
  static std::optional<std::int32_t> ReadWholeNumber(const std::string& text);

  std::int32_t min;
  std::int32_t max;
};

}  // namespace pursuit
