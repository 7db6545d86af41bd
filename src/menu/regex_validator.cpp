#include "menu/regex_validator.h"

#include <utility>

namespace pursuit {

RegexValidator::RegexValidator(std::string pattern) : regex(std::move(pattern)) {
  try {
    compiled.emplace(regex, std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    compiled.reset();
  }
}

TextValidation RegexValidator::Validate(const std::string& text) const {
  if (!compiled)
    return {text, false};
  try {
    return {text, std::regex_search(text, *compiled)};
  } catch (const std::regex_error&) {
    // A search too complex for the matcher finds nothing.
    return {text, false};
  }
}

}  // namespace pursuit
