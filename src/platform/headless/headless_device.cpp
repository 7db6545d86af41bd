#include "platform/headless/headless_device.h"

#include <algorithm>

namespace pursuit {

DeviceType HeadlessDevice::Type() const {
  return identity_.platform == Platform::Desktop ? DeviceType::Desktop : DeviceType::Handheld;
}

bool HeadlessDevice::HasUserAuthorizedPermission(const std::string& /*permission*/) const {
  return permissionsGranted_;
}

void HeadlessDevice::RequestUserPermission(const std::string& /*permission*/,
                                           std::function<void()> granted,
                                           std::function<void()> denied) {
  pendingPermissions_.push_back({std::move(granted), std::move(denied)});
}

void HeadlessDevice::AnswerPermissions(bool grant) {
  permissionsGranted_ = grant;
  // An answer may ask again; that request waits for the next answer.
  auto answered = std::move(pendingPermissions_);
  pendingPermissions_.clear();
  for (auto& request : answered) {
    auto& answer = grant ? request.granted : request.denied;
    if (answer)
      answer();
  }
}

void HeadlessDevice::Start() {
  started_ = true;
}

LocationStatus HeadlessDevice::Status() const {
  if (failed_)
    return LocationStatus::Failed;
  if (!started_ || !enabledByUser_ || !permissionsGranted_)
    return LocationStatus::Stopped;
  return hasFix_ ? LocationStatus::Running : LocationStatus::Initializing;
}

void HeadlessDevice::SetFix(const LocationFix& fix) {
  fix_ = fix;
  hasFix_ = true;
  enabledByUser_ = true;
  failed_ = false;
}

void HeadlessDevice::SetLocationOff() {
  hasFix_ = false;
  enabledByUser_ = false;
}

std::vector<Touch> HeadlessDevice::ReadFrame() {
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

void HeadlessDevice::TouchDown(int finger, Vec2 position) {
  queued_.push_back({finger, position, {}, TouchPhase::Began});
}

void HeadlessDevice::TouchMove(int finger, Vec2 position) {
  queued_.push_back({finger, position, {}, TouchPhase::Moved});
}

void HeadlessDevice::TouchUp(int finger, Vec2 position) {
  queued_.push_back({finger, position, {}, TouchPhase::Ended});
}

bool HeadlessDevice::FingerDown(int finger) const {
  bool down = false;
  for (const Touch& t : touches_) {
    if (t.fingerId == finger)
      down = t.phase != TouchPhase::Ended;
  }
  for (const Touch& q : queued_) {
    if (q.fingerId == finger)
      down = q.phase != TouchPhase::Ended;
  }
  return down;
}

}  // namespace pursuit
