// The animated picture button: a picture placed on the element's centre line and a text panel
// below it, shrinking while pressed.
#pragma once

#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/image.h"
#include "platform/rect_transform.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/vector_math.h"
#include "util/animated_button.h"

namespace pursuit {

class ImageButtonScript : public AnimatedButton {
 public:
  // References to the button's parts; imageMask is only held.
  struct Children {
    Handle<GameObject> imageMask{};
    Handle<GameObject> image{};
    Handle<GameObject> textPanel{};
    Handle<GameObject> text{};
    Handle<RectTransform> imageTransform{};
    Handle<Image> imageComponent{};
    Handle<RectTransform> textPanelTransform{};
    Handle<pursuit::Text> textComponent{};

    // Takes the component references from the objects set.
    void Resolve();
  };

  // Height of the text panel, in pixels.
  float TextHeight = 100;
  const Sprite* ImageSource = nullptr;
  // Shift of the picture from the centre line, in fractions of the element.
  Vec2 ImageOffset{};
  float ImageScale = 1;
  Children children;

  // Places and scales the picture, shows ImageSource and Text, sizes the text panel.
  void Validate() override;
};

}  // namespace pursuit
