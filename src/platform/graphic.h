// Base of the visible user-interface elements: a colour, and whether it catches the pointer.
#pragma once

#include "platform/component.h"

namespace pursuit {

class Graphic : public Component {
 public:
  Color color{};
  bool raycastTarget = true;

  void Describe(ObjectDescription& out) const override { out.color = color; }
};

}  // namespace pursuit
