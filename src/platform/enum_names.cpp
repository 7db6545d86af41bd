/*
 * Gives fixed lowercase names to platform and location-status values; neither switch has a
 * default, so a number outside the enumerators drops to the last return and reads as "desktop" or
 * "stopped".
 */
#include "platform/device.h"
#include "platform/location_service.h"

namespace pursuit {

const char* PlatformName(Platform platform) {
  switch (platform) {
    case Platform::Desktop:
      return "desktop";
    case Platform::Android:
      return "android";
    case Platform::IOS:
      return "ios";
  }
  return "desktop";
}

const char* LocationStatusName(LocationStatus status) {
  switch (status) {
    case LocationStatus::Stopped:
      return "stopped";
    case LocationStatus::Initializing:
      return "initializing";
    case LocationStatus::Running:
      return "running";
    case LocationStatus::Failed:
      return "failed";
  }
  return "stopped";
}

}  // namespace pursuit
