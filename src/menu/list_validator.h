// Passes exactly the texts of a list (exact, case-sensitive).
#pragma once

#include <string>
#include <vector>

#include "menu/text_validator.h"

namespace pursuit {

class ListValidator : public TextValidator {
 public:
  explicit ListValidator(std::vector<std::string> strings) : validStrings(std::move(strings)) {}
  TextValidation Validate(const std::string& text) const override;

  std::vector<std::string> validStrings;
};

}  // namespace pursuit
