/*
 * Answers the engine's permission and location queries from flags that the runner's commands set.
 * Permission requests queue up until AnswerPermissions() settles them all in one go, and the same
 * flag then feeds Status(), so a denial also keeps the location service stopped.
 */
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
  // Failure wins over everything above; after it, a missing start, user setting or permission
  // hides even a fix already given.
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

}  // namespace pursuit
