// Placement of a user-interface element inside its parent's rectangle: anchors, pivot, size.
#pragma once

#include "platform/component.h"
#include "platform/vector_math.h"

namespace pursuit {

// The element's rectangle spans anchorMin..anchorMax of the parent's rectangle, grown by
// sizeDelta; its pivot sits anchoredPosition away from the anchors' reference point. The
// object's scale shrinks or grows it about the pivot.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};

  // Fills the parent completely.
  void Stretch();
  // The rectangle on screen, in pixels.
  Rect ScreenRect() const;

  void Describe(ObjectDescription& out) const override { out.rect = ScreenRect(); }
};

}  // namespace pursuit
