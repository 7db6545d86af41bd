// Runs a chain of validators over a text field's text at chosen moments (each change, end of
// editing, submit), and undoes or clears the text when the chain rejects it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "menu/text_validator.h"
#include "menu/text_validator_preset.h"
#include "menu/unvalid_action.h"
#include "platform/component.h"
#include "platform/event.h"
#include "platform/input_field.h"

namespace pursuit {

// Writing the field inside a validation raises the field's change notification, so with
// updateOnValueChange a validation runs nested inside the write. A chain that accepts its own
// output settles within two nested levels; one that does not would nest without end, so a
// validation deeper than that is not run (with a warning in the log) and the field keeps the
// text last written.
class TextValidatorComponent : public Component {
 public:
  std::shared_ptr<TextValidatorList> textValidators = std::make_shared<TextValidatorList>();
  UnvalidAction unvalidAction = UnvalidAction::Undo;
  bool updateOnValueChange = false;
  bool updateOnEndEdit = true;
  bool updateOnSubmit = true;

  // The text input field on the same object.
  InputField* Textbox() const { return GetComponent<InputField>(); }
  // The last accepted text (the field's text at start until a text passes).
  const std::string& undo() const { return undo_; }

  // Runs the chain on the field's text; writes the result only when the whole chain accepts.
  void Validate();
  // Applies unvalidAction; undo() stays as it is.
  void Unvalid();
  // Copies the preset's settings; the chain becomes the preset's own list, shared.
  void SetFromPreset(const TextValidatorPreset& preset);

  // Listeners of the field's notifications; each validates if its flag is set. The text passed
  // is not used: the field is read.
  void ValueChanged(const std::string& text);
  void EndEdit(const std::string& text);
  void Submit(const std::string& text);

  // Validations running at once: the outer one and at most this many nested in it.
  static constexpr int kMaxNestedValidations = 2;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  struct Listeners {
    Event<const std::string&>::HandlerId valueChanged;
    Event<const std::string&>::HandlerId endEdit;
    Event<const std::string&>::HandlerId submit;
  };

  std::string undo_;
  std::optional<Listeners> listening_;
  int depth_ = 0;
};

}  // namespace pursuit
