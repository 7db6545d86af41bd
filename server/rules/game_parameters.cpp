/*
 * Turns the text parameters of a creation request into typed settings and a normalised copy for
 * storage. CheckGameParameters refuses unknown keys, reads the values through local helpers that
 * refuse a missing or out-of-range one, and last writes the checked values back as text. The
 * stored numbers are formatted from the parsed ones, not taken from the client's spelling.
 */
#include "rules/game_parameters.h"

#include <cmath>
#include <string>

#include "protocol/game_parameter_ranges.h"
#include "protocol/number_format.h"
#include "rules/argument_checks.h"
#include "rules/request_refused.h"

namespace pursuit {
namespace {

const char* const kKeys[] = {"paramRevealTime", "paramMaxGameTime", "paramGameRadius",
                             "paramMaxPlayers", "paramGameMode",    "paramHeadStart",
                             "paramCenterLat",  "paramCenterLong",  "paramCenterX",
                             "paramCenterY",    "paramCreatedBy"};

// Fifteen significant digits give 0.1 back as 0.1; seventeen would show the binary rounding,
// 0.10000000000000001.
std::string Plain(double value) {
  return FormatGeneral(value, 15);
}

}  // namespace

GameParameters CheckGameParameters(const StringMap& body) {
  // Done before any value is read, so a misspelt key is reported as unknown and not as a missing
  // one.
  for (const auto& [key, value] : body) {
    bool known = false;
    for (const char* k : kKeys)
      known = known || key == k;
    if (!known)
      throw BadRequest("unknown game parameter " + QuotedForRefusal(key));
  }
  // The returned reference points into `body`, which outlives its uses here.
  const auto get = [&](const char* key) -> const std::string& {
    const std::string* value = body.Find(key);
    if (!value)
      throw BadRequest(std::string("missing game parameter ") + key);
    return *value;
  };

  // Within the ranges the create screen lets through.
  const auto number = [&](const char* key) {
    const ParameterRange& range = GameParameterRange(key);
    return CheckNumber(key, get(key), range.min, range.max);
  };

  GameParameters p;
  GameSettings& s = p.settings;
  s.revealTime = number("paramRevealTime");
  s.maxGameTime = number("paramMaxGameTime");
  // The game scene reads the radius and the head start as whole numbers.
  s.radius = static_cast<std::int32_t>(std::lround(number("paramGameRadius")));
  // The range is checked on the number as sent, before rounding. Halves go away from zero: 7.5
  // becomes 8.
  s.maxPlayers = static_cast<std::int32_t>(std::lround(number("paramMaxPlayers")));
  const std::string mode = CheckShortText("paramGameMode", get("paramGameMode"));
  s.headStart = static_cast<std::int32_t>(std::lround(number("paramHeadStart")));
  s.centerLat = number("paramCenterLat");
  s.centerLong = number("paramCenterLong");
  s.centerX = number("paramCenterX");
  s.centerY = number("paramCenterY");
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
