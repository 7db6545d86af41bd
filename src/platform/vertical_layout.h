// Lays out the active children of its element top-down, each at its own height, with a gap.
#pragma once

#include "platform/component.h"

namespace pursuit {

class VerticalLayout : public Component {
 public:
  float spacing = 10;  // pixels

 protected:
  void LateUpdate() override;
};

}  // namespace pursuit
