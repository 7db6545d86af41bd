// Passes texts in which a regular expression (ECMAScript syntax) finds a match anywhere.
#pragma once

#include <optional>
#include <regex>
#include <string>

#include "menu/text_validator.h"

namespace pursuit {

class RegexValidator : public TextValidator {
 public:
  // A pattern that does not compile matches nothing, so every text is rejected; so does a
  // search too complex for the matcher.
  explicit RegexValidator(std::string pattern);
  TextValidation Validate(const std::string& text) const override;

  const std::string regex;

 private:
  std::optional<std::regex> compiled;
};

}  // namespace pursuit
