// Touches of the current frame, as the device reports them.
#pragma once

#include <vector>

#include "platform/vector_math.h"

namespace pursuit {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Positions are screen pixels, origin bottom-left, y up.
struct Touch {
  int fingerId = 0;
  Vec2 position{};
  Vec2 deltaPosition{};
  TouchPhase phase = TouchPhase::Began;
  // Set by the engine's input stage before the frame's click handlers run: a click that hides
  // or removes its control must still count as a touch on that control for the rest of the
  // frame.
  bool overControl = false;
};

class TouchInput {
 public:
  virtual ~TouchInput() = default;
  // Called once at the start of each frame: the touches of that frame. A touch that ended is
  // reported once with phase Ended and then dropped.
  virtual std::vector<Touch> ReadFrame() = 0;
};

}  // namespace pursuit
