/*
 * Searches the list in order for an equal entry and returns the text unchanged together with the
 * verdict.
 */
#include "menu/list_validator.h"

#include <algorithm>

namespace pursuit {

TextValidation ListValidator::Validate(const std::string& text) const {
  const bool listed =
      std::find(validStrings.begin(), validStrings.end(), text) != validStrings.end();
  return {text, listed};
}

}  // namespace pursuit
