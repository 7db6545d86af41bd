// A reusable validation setup that text fields copy in.
#pragma once

#include <memory>

#include "menu/text_validator.h"
#include "menu/unvalid_action.h"

namespace pursuit {

struct TextValidatorPreset {
  std::shared_ptr<TextValidatorList> textValidators = std::make_shared<TextValidatorList>();
  UnvalidAction unvalidAction = UnvalidAction::Undo;
  bool updateOnValueChange = false;
  bool updateOnEndEdit = true;
  bool updateOnSubmit = true;
};

}  // namespace pursuit
