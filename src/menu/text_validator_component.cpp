/*
 * Runs a text field's content through a chain of validators when the field reports a change, an
 * end of editing or a submit. Each validator receives the text the one before it returned. If all
 * accept, the final text is written back and remembered; at the first rejection the field gets the
 * last accepted text or becomes empty, depending on unvalidAction.
 */
#include "menu/text_validator_component.h"

#include "platform/debug_log.h"
#include "platform/game_object.h"

namespace pursuit {

void TextValidatorComponent::Start() {
  InputField* field = Textbox();
  if (!field) {
    log().Warning("TextValidatorComponent on '" + gameObject().name + "' has no text field");
    return;
  }
  // Until a text is accepted, undoing returns to what the field held at the start.
  undo_ = field->text();
  // All three events are registered whatever the flags say; the handlers read the flags on each
  // event, so a preset applied later takes effect.
  listening_ = {field->onValueChanged.Add([this](const std::string& text) { ValueChanged(text); }),
                field->onEndEdit.Add([this](const std::string& text) { EndEdit(text); }),
                field->onSubmit.Add([this](const std::string& text) { Submit(text); })};
}

void TextValidatorComponent::OnDestroy() {
  // The field may outlive this component.
  InputField* field = Textbox();
  // Without the removal below, the field would go on calling handlers that point to a destroyed
  // component.
  if (!field || !listening_)
    return;
  field->onValueChanged.Remove(listening_->valueChanged);
  field->onEndEdit.Remove(listening_->endEdit);
  field->onSubmit.Remove(listening_->submit);
}

void TextValidatorComponent::Validate() {
  InputField* field = Textbox();
  if (!field)
    return;
  // Writing to the field can raise its change event and so enter this method again; the limit ends
  // a chain that never settles.
  if (depth_ > kMaxNestedValidations) {
    log().Warning("validation of '" + gameObject().name +
                  "' cut: its chain rewrites or rejects its own output");
    return;
  }
  // Lowers the depth on every way out, exceptions included.
  struct Nesting {
    int& depth;
    explicit Nesting(int& d) : depth(++d) {}
    ~Nesting() { --depth; }
  } nesting(depth_);
  std::string t = field->text();
  // The list object may be shared with a preset; hold it for the walk.
  const std::shared_ptr<const TextValidatorList> chain = textValidators;
  bool accepted = true;
  for (const auto& validator : *chain) {
    TextValidation r = validator->Validate(t);
    if (!r.valid) {
      // Rewrites made by earlier validators are dropped along with the rejected text.
      accepted = false;
      break;
    }
    t = std::move(r.text);
  }
  if (accepted) {
    field->SetText(t);
    undo_ = t;
  } else {
    Unvalid();
  }
}

void TextValidatorComponent::Unvalid() {
  if (InputField* field = Textbox())
    field->SetText(unvalidAction == UnvalidAction::Undo ? undo_ : std::string());
}

void TextValidatorComponent::SetFromPreset(const TextValidatorPreset& preset) {
  // The list is shared with the preset, while the action and flags are copied.
  textValidators = preset.textValidators;
  unvalidAction = preset.unvalidAction;
  updateOnValueChange = preset.updateOnValueChange;
  updateOnEndEdit = preset.updateOnEndEdit;
  updateOnSubmit = preset.updateOnSubmit;
}

void TextValidatorComponent::ValueChanged(const std::string& /*text*/) {
  if (updateOnValueChange)
    Validate();
}

void TextValidatorComponent::EndEdit(const std::string& /*text*/) {
  if (updateOnEndEdit)
    Validate();
}

void TextValidatorComponent::Submit(const std::string& /*text*/) {
  if (updateOnSubmit)
    Validate();
}

}  // namespace pursuit
