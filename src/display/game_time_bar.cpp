#include "display/game_time_bar.h"

#include <algorithm>
#include <chrono>

#include "menu/session.h"
#include "platform/engine.h"
#include "protocol/number_format.h"

namespace pursuit {

void GameTimeBar::Start() {
  if (slider)
    slider->SetValue(1);
}

void GameTimeBar::Update() {
  if (!slider || !loadFinished || !Session::Of(engine()).parameters)
    return;
  // No game state yet: the start time means nothing, the bar stays as it is.
  if (Session::Of(engine()).startTime == kEarliestDateTime)
    return;
  const std::string* text = Session::Of(engine()).parameters->Find("paramMaxGameTime");
  const auto M = text ? ParseEitherDecimal(*text) : std::nullopt;
  // A game length of 0 has no share left to show.
  if (!M || !(*M > 0))
    return;
  const auto E = static_cast<float>(
      std::chrono::duration<double>(engine().time().utcNow - Session::Of(engine()).startTime)
          .count());
  const float value = 1 - E / static_cast<float>(*M);
  slider->SetValue(std::clamp(value, 0.0f, 1.0f));
}

}  // namespace pursuit
