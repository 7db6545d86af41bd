/*
 * Turns the game clock and the head start parameter into the message for the current phase,
 * keeping no state between calls.
 */
#include "game/phase_news.h"

#include "protocol/number_format.h"

namespace pursuit {

std::optional<std::int32_t> HeadStart(const std::optional<StringMap>& parameters) {
  const std::string* text = parameters ? parameters->Find("paramHeadStart") : nullptr;
  return text ? ParseWholeNumber(*text) : std::nullopt;
}

std::optional<PhaseNews> CountdownNews(double elapsed, std::int32_t headStart, bool gameOver,
                                       bool hunter) {
  if (elapsed < headStart)
    return PhaseNews{"Bounty Hunters stand still while Outlaw moves during head start",
                     static_cast<float>(headStart - elapsed), "Outlaw's Head Start Countdown"};
  // With a head start of 60, a clock of 59.5 still gets the first message, 60 up to just under 70
  // gets this one, and 70 gets none.
  if (!gameOver && elapsed < headStart + kHuntNewsWindow)
    return PhaseNews{hunter ? "GO catch the Outlaw!" : "Run away from Bounty Hunters!",
                     static_cast<float>(kHuntNewsWindow), "Outlaw's Reveal Countdown"};
  return std::nullopt;
}

}  // namespace pursuit
