#include "display/timer_script.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "menu/session.h"
#include "platform/engine.h"
#include "protocol/number_format.h"

namespace pursuit {

namespace {

std::optional<float> ReadSeconds(const StringMap& parameters, const char* key) {
  const std::string* text = parameters.Find(key);
  if (!text)
    return std::nullopt;
  const auto value = ParseEitherDecimal(*text);
  if (!value)
    return std::nullopt;
  return static_cast<float>(*value);
}

}  // namespace

void TimerScript::SetHeadStart(const std::optional<StringMap>& parameters) {
  if (!parameters)
    return;
  if (const auto h = ReadSeconds(*parameters, "paramHeadStart"))
    headStart = *h;
}

void TimerScript::Update() {
  if (!Session::Of(engine()).parameters)
    return;
  // Before the first game state the start time is still the earliest date (or, on a later visit,
  // the previous game's until the first answer): the display keeps what it shows.
  if (Session::Of(engine()).startTime == kEarliestDateTime)
    return;
  const double E =
      std::chrono::duration<double>(engine().time().utcNow - Session::Of(engine()).startTime)
          .count();
  const auto R = ReadSeconds(*Session::Of(engine()).parameters, "paramRevealTime");
  const auto H = ReadSeconds(*Session::Of(engine()).parameters, "paramHeadStart");
  if (!R || !H)
    return;
  headStart = *H;
  const bool reveal = E >= headStart;
  const double since = reveal ? E - headStart : E;
  const float P = reveal ? *R : headStart;
  // A period of 0 has no countdown, and a clock far off has no whole second to show.
  if (!(P > 0) || !(std::fabs(since) < std::numeric_limits<std::int32_t>::max()))
    return;
  const auto k = static_cast<std::int32_t>(std::floor(since));
  const float remaining = P - std::fmod(static_cast<float>(k), P);
  if (Text* label = GetText())
    label->text = FormatGeneral(remaining, 7, engine().device().DecimalSeparator()) + "s";
  if (Image* bar = Bar())
    bar->fillAmount = remaining / P;
}

}  // namespace pursuit
