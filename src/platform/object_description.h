// What a component shows to an observer: the values the headless dump and the tests read.
#pragma once

#include <optional>
#include <string>

#include "platform/vector_math.h"

namespace pursuit {

struct ObjectDescription {
  std::optional<std::string> text;
  std::optional<Color> color;
  std::optional<std::string> sprite;
  std::optional<float> value;
  std::optional<float> fill;
  std::optional<bool> isOn;
  std::optional<bool> interactable;
  // Where a user-interface element sits on screen.
  std::optional<Rect> rect;
};

}  // namespace pursuit
