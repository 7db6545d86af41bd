#include "rules/game_parameters.h"

#include <cmath>
#include <string>

#include "protocol/number_format.h"
#include "rules/argument_checks.h"
#include "rules/request_refused.h"

namespace pursuit {
namespace {

const char* const kKeys[] = {"paramRevealTime", "paramMaxGameTime", "paramGameRadius",
                             "paramMaxPlayers", "paramGameMode",    "paramHeadStart",
                             "paramCenterLat",  "paramCenterLong",  "paramCenterX",
                             "paramCenterY",    "paramCreatedBy"};

std::string Plain(double value) {
  return FormatGeneral(value, 15);
}

}  // namespace

GameParameters CheckGameParameters(const StringMap& body) {
  for (const auto& [key, value] : body) {
    bool known = false;
    for (const char* k : kKeys)
      known = known || key == k;
    if (!known)
      throw BadRequest("unknown game parameter " + key);
  }
  const auto get = [&](const char* key) -> const std::string& {
    const std::string* value = body.Find(key);
    if (!value)
      throw BadRequest(std::string("missing game parameter ") + key);
    return *value;
  };

  GameParameters p;
  GameSettings& s = p.settings;
  s.revealTime = CheckNumber("paramRevealTime", get("paramRevealTime"), 1, 3600);
  s.maxGameTime = CheckNumber("paramMaxGameTime", get("paramMaxGameTime"), 1, 86400);
  // The game scene reads the radius and the head start as whole numbers.
  s.radius = static_cast<std::int32_t>(
      std::lround(CheckNumber("paramGameRadius", get("paramGameRadius"), 10, 100000)));
  s.maxPlayers = static_cast<std::int32_t>(
      std::lround(CheckNumber("paramMaxPlayers", get("paramMaxPlayers"), 1, 8)));
  const std::string mode = CheckShortText("paramGameMode", get("paramGameMode"));
  s.headStart = static_cast<std::int32_t>(
      std::lround(CheckNumber("paramHeadStart", get("paramHeadStart"), 0, 3600)));
  s.centerLat = CheckNumber("paramCenterLat", get("paramCenterLat"), -90, 90);
  s.centerLong = CheckNumber("paramCenterLong", get("paramCenterLong"), -180, 180);
  s.centerX = CheckNumber("paramCenterX", get("paramCenterX"), -1e8, 1e8);
  s.centerY = CheckNumber("paramCenterY", get("paramCenterY"), -1e8, 1e8);
  p.createdByName = CheckBase64Name("paramCreatedBy", get("paramCreatedBy"));

  p.stored.Set("paramRevealTime", Plain(s.revealTime));
  p.stored.Set("paramMaxGameTime", Plain(s.maxGameTime));
  p.stored.Set("paramGameRadius", std::to_string(s.radius));
  p.stored.Set("paramMaxPlayers", std::to_string(s.maxPlayers));
  p.stored.Set("paramGameMode", mode);
  p.stored.Set("paramHeadStart", std::to_string(s.headStart));
  p.stored.Set("paramCenterLat", Plain(s.centerLat));
  p.stored.Set("paramCenterLong", Plain(s.centerLong));
  p.stored.Set("paramCenterX", Plain(s.centerX));
  p.stored.Set("paramCenterY", Plain(s.centerY));
  p.stored.Set("paramCreatedBy", p.createdByName);
  return p;
}

}  // namespace pursuit
