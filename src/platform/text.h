// A text label of the user interface.
#pragma once

#include <string>

#include "platform/graphic.h"

namespace pursuit {

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 14;

  void Describe(ObjectDescription& out) const override {
    Graphic::Describe(out);
    out.text = text;
  }
};

}  // namespace pursuit
