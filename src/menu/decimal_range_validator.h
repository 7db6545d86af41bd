// Passes decimal numbers whose value, in the unit they are sent in, lies within a range: the
// game length is typed in minutes and checked in the seconds the backend takes.
#pragma once

#include <optional>
#include <string>

#include "menu/text_validator.h"

namespace pursuit {

class DecimalRangeValidator : public TextValidator {
 public:
  // The range is in the sent unit; a typed value is multiplied by `factor` to reach it.
  DecimalRangeValidator(double low, double high, float scale)
      : min(low), max(high), factor(scale) {}
  // Rejects, unchanged, a text that is no decimal number (either separator) or whose sent
  // value is out of range; passes the others unchanged.
  TextValidation Validate(const std::string& text) const override;

  // The value sent for a typed text: read with either separator, times factor as a 32-bit
  // float, as the creation sends it.
  static std::optional<float> SentValue(const std::string& text, float factor);

  double min;
  double max;
  float factor;
};

}  // namespace pursuit
