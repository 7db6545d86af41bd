// Hides its object as soon as its scene is loaded, leaving it to be shown by code.
#pragma once

#include "platform/component.h"

namespace pursuit {

class DisableOnLoad : public Component {
 protected:
  void Awake() override;
};

}  // namespace pursuit
