// Typing into an input field through a real HTML input placed over it, so that phones show
// their keyboard and text selection, pasting and IME work as everywhere else on the page.
#pragma once

#include <string>

#include "platform/handle.h"
#include "platform/input_field.h"
#include "platform/vector_math.h"

namespace pursuit {

class Engine;

class WebTextEntry {
 public:
  explicit WebTextEntry(Engine& engine) : engine_(engine) {}

  // A finger or the mouse let go here: editing starts on an editable field under the point.
  // Runs inside the page's event, where browsers allow focusing an input.
  void Released(Vec2 screen);
  // The page's input now holds this text.
  void Changed(const std::string& value);
  // The page's input lost the focus, or Enter was pressed in it.
  void Ended(bool submitted);
  // After each frame: the input follows the field's place and its text as the field's
  // handlers left it, and goes when the field has gone or stopped taking text.
  void Sync();

  bool editing() const { return field_.Get() != nullptr; }

 private:
  // The field, if it is still in the tree and editable.
  InputField* Field() const;
  void Close();

  Engine& engine_;
  Handle<InputField> field_;
  std::string shown_;  // what the page's input shows
  Rect placed_{};
};

}  // namespace pursuit
