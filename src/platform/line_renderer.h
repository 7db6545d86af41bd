// A line through points of the 2D world, its colour running from the start to the end.
#pragma once

#include <vector>

#include "platform/component.h"

namespace pursuit {

class LineRenderer : public Component {
 public:
  std::vector<Vec3> positions;  // world coordinates
  Color startColor{};
  Color endColor{};
  float width = 1;

  void Describe(ObjectDescription& out) const override { out.color = startColor; }
};

}  // namespace pursuit
