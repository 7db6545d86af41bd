// Switches the glow ("Halo") of its object on and off every two seconds for as long as it lives.
#pragma once

#include "platform/component.h"

namespace pursuit {

class BlinkLight : public Component {
 public:
  float blinkDuration = 2;  // seconds of game time

 protected:
  void Start() override;

 private:
  FrameTask Blink();
};

}  // namespace pursuit
