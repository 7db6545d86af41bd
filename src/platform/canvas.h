// The root of a user-interface tree, covering the screen. Higher sorting orders draw on top.
#pragma once

#include "platform/component.h"

namespace pursuit {

class Canvas : public Component {
 public:
  int sortingOrder = 0;
};

}  // namespace pursuit
