// A picture drawn in the 2D world at its object's position, turn and scale.
#pragma once

#include "platform/component.h"
#include "platform/resources.h"

namespace pursuit {

class SpriteRenderer : public Component {
 public:
  const Sprite* sprite = nullptr;
  Color color{};
  int sortingOrder = 0;

  void Describe(ObjectDescription& out) const override {
    if (sprite)
      out.sprite = sprite->path;
    out.color = color;
  }
};

}  // namespace pursuit
