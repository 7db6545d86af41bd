#include "platform/touch_queue.h"

#include <algorithm>

namespace pursuit {

std::vector<Touch> TouchQueue::ReadFrame() {
  // Last frame's releases are gone; the fingers still down rest unless moved below.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // One change per finger per frame, so that a down and an up queued together still show the
  // press in one frame and the release in the next.
  std::vector<Touch> later;
  std::vector<int> changed;
  for (const Touch& q : queued_) {
    if (std::find(changed.begin(), changed.end(), q.fingerId) != changed.end()) {
      later.push_back(q);
      continue;
    }
    changed.push_back(q.fingerId);
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.fingerId == q.fingerId; });
    if (q.phase == TouchPhase::Began) {
      if (it != touches_.end())
        touches_.erase(it);
      touches_.push_back(q);
    } else if (it != touches_.end()) {
      it->deltaPosition = q.position - it->position;
      it->position = q.position;
      it->phase = q.phase;
    }
  }
  queued_ = std::move(later);
  return touches_;
}

void TouchQueue::TouchDown(int finger, Vec2 position) {
  queued_.push_back({finger, position, {}, TouchPhase::Began});
}

void TouchQueue::TouchMove(int finger, Vec2 position) {
  queued_.push_back({finger, position, {}, TouchPhase::Moved});
}

void TouchQueue::TouchUp(int finger, Vec2 position) {
  queued_.push_back({finger, position, {}, TouchPhase::Ended});
}

void TouchQueue::TouchCancel(int finger, Vec2 position) {
  queued_.push_back({finger, position, {}, TouchPhase::Canceled});
}

bool TouchQueue::FingerDown(int finger) const {
  bool down = false;
  for (const Touch& t : touches_) {
    if (t.fingerId == finger)
      down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  }
  for (const Touch& q : queued_) {
    if (q.fingerId == finger)
      down = q.phase != TouchPhase::Ended && q.phase != TouchPhase::Canceled;
  }
  return down;
}

}  // namespace pursuit
