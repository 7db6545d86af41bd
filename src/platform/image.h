// A picture or a plain coloured panel of the user interface; fillAmount draws part of it.
#pragma once

#include "platform/graphic.h"
#include "platform/resources.h"

namespace pursuit {

class Image : public Graphic {
 public:
  const Sprite* sprite = nullptr;
  float fillAmount = 1;

  void Describe(ObjectDescription& out) const override {
    Graphic::Describe(out);
    if (sprite)
      out.sprite = sprite->path;
    out.fill = fillAmount;
  }
};

}  // namespace pursuit
