// A text label drawn in the 2D world (names over markers, countdowns on the map).
#pragma once

#include <string>

#include "platform/component.h"

namespace pursuit {

class WorldText : public Component {
 public:
  std::string text;
  float fontSize = 1;
  Color color{};

  void Describe(ObjectDescription& out) const override {
    out.text = text;
    out.color = color;
  }
};

}  // namespace pursuit
