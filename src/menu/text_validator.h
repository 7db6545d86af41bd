// One check of a validation chain; it may pass the text on rewritten.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu/text_validation.h"

namespace pursuit {

class TextValidator {
 public:
  virtual ~TextValidator() = default;
  virtual TextValidation Validate(const std::string& text) const = 0;
};

// A chain, run in order. Held by shared pointer: a preset and every component set from it use
// the one list.
using TextValidatorList = std::vector<std::shared_ptr<const TextValidator>>;

}  // namespace pursuit
