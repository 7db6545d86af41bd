#include "game/game_poll.h"

#include "protocol/number_format.h"

namespace pursuit {

FixTexts FormatFix(Vec2 xy, const LocationFix& fix) {
  return {FormatPosition(xy.x), FormatPosition(xy.y), FormatPosition(fix.latitude),
          FormatPosition(fix.longitude)};
}

std::vector<RestArgument> PositionReport(const std::optional<std::string>& id, Vec2 xy,
                                         const LocationFix& fix, const std::string& gameId) {
  FixTexts texts = FormatFix(xy, fix);
  // The two integers are always these: what the backend makes of them is its own affair.
  return {id.value_or(""),
          std::move(texts.x),
          std::move(texts.y),
          std::move(texts.latitude),
          std::move(texts.longitude),
          0,
          1,
          gameId};
}

}  // namespace pursuit
