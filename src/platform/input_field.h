// A text entry field: notifies each change, the end of an edit and a submit.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/event.h"

namespace pursuit {

class InputField : public Component {
 public:
  // Which on-screen keyboard suits the field's text.
  enum class Keyboard { Text, Decimal };

  // False: the field shows its text but takes no typing.
  bool interactable = true;
  Keyboard keyboard = Keyboard::Text;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  Event<const std::string&> onSubmit;

  const std::string& text() const { return text_; }
  // Sets the text and raises onValueChanged if it changed (as assigning in code does).
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text) { text_ = text; }

  // What a player's typing does: the first character replaces the whole text, each character
  // raises onValueChanged (whose handlers may change the text again), then the edit ends.
  // Does nothing on a field that is not interactable. Bytes that are not UTF-8 are typed as
  // U+FFFD.
  void Type(const std::string& typed);
  void EndEdit() { onEndEdit.Invoke(text_); }
  void Submit() { onSubmit.Invoke(text_); }

  void Describe(ObjectDescription& out) const override {
    out.text = text_;
    out.interactable = interactable;
  }

 private:
  std::string text_;
};

}  // namespace pursuit
