// The animated text button: a label on an element that shrinks while pressed.
#pragma once

#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/text.h"
#include "util/animated_button.h"

namespace pursuit {

class ButtonScript : public AnimatedButton {
 public:
  // References to the button's parts.
  struct Children {
    Handle<GameObject> text;
    pursuit::Text* textComponent = nullptr;

    // Takes the component references from the objects set.
    void Resolve();
  };

  Children children;

  // Shows Text on the label.
  void Validate() override;
};

}  // namespace pursuit
