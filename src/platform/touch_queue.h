// Finger changes queued as they happen (by script commands or the page's pointer events) and
// handed to the engine one frame at a time.
#pragma once

#include <vector>

#include "platform/touch_input.h"

namespace pursuit {

class TouchQueue : public TouchInput {
 public:
  std::vector<Touch> ReadFrame() override;
  void TouchDown(int finger, Vec2 position);
  void TouchMove(int finger, Vec2 position);
  void TouchUp(int finger, Vec2 position);
  void TouchCancel(int finger, Vec2 position);
  bool FingerDown(int finger) const;

 private:
  std::vector<Touch> touches_;  // fingers down, as of the last frame
  std::vector<Touch> queued_;   // changes since then, in order
};

}  // namespace pursuit
