// What the game scene's polling loop and the item button send about the device's position:
// the latest fix as the backend's texts, and the position report's arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/location_service.h"
#include "platform/vector_math.h"
#include "protocol/azure_function.h"

namespace pursuit {

// A fix's plane x and y and its latitude and longitude, each in the invariant position format.
struct FixTexts {
  std::string x = "0";
  std::string y = "0";
  std::string latitude = "0";
  std::string longitude = "0";
};
FixTexts FormatFix(Vec2 xy, const LocationFix& fix);

// The report's eight arguments, in the order the request's keys take them.
std::vector<RestArgument> PositionReport(const std::optional<std::string>& id, Vec2 xy,
                                         const LocationFix& fix, const std::string& gameId);

}  // namespace pursuit
