/*
 * Carries the button's public settings over to its parts. Validate lets Resolve fetch the
 * components when one is still unset, then writes the picture's anchors, scale and sprite, the
 * label's text and the panel's height. A part that stays unset is passed over.
 */
#include "util/image_button_script.h"

namespace pursuit {

void ImageButtonScript::Children::Resolve() {
  if (image) {
    imageTransform = image->GetComponent<RectTransform>();
    imageComponent = image->GetComponent<Image>();
  }
  if (textPanel)
    textPanelTransform = textPanel->GetComponent<RectTransform>();
  if (text)
    textComponent = text->GetComponent<pursuit::Text>();
}

void ImageButtonScript::Validate() {
  // A builder that set only the objects gets their components here.
  if (!children.imageTransform || !children.imageComponent || !children.textPanelTransform ||
      !children.textComponent)
    children.Resolve();
  if (RectTransform* picture = children.imageTransform) {
    // Both anchors share one y, so the picture hangs on a line: an offset of (0.1, 0.2) spans x
    // 0.1 to 1.1 at height 0.7.
    picture->anchorMin = {ImageOffset.x, ImageOffset.y + 0.5f};
    picture->anchorMax = {ImageOffset.x + 1, ImageOffset.y + 0.5f};
    Vec3& scale = picture->transform().localScale;
    scale.x = ImageScale;
    scale.y = ImageScale;
  }
  if (children.imageComponent)
    children.imageComponent->sprite = ImageSource;
  if (children.textComponent)
    children.textComponent->text = Text;
  if (children.textPanelTransform)
    children.textPanelTransform->sizeDelta.y = TextHeight;
}

}  // namespace pursuit
