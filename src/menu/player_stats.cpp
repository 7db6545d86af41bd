#include "menu/player_stats.h"

#include <cmath>

#include "protocol/number_format.h"

namespace pursuit {

StatTexts StatTextsOf(const StatsResponse& stats, char decimalSeparator) {
  // Whole metres first, ties to even (the default rounding mode), then kilometres. The
  // hundredths are rounded on the decimal value, in whole numbers: 1005 m is 1.005 km exactly
  // and shows 1.01, where 1005.0 / 1000 in binary lies just below the half.
  const double metres = std::nearbyint(static_cast<double>(stats.metersTraveled));
  const double hundredths = std::copysign(std::floor((std::fabs(metres) + 5) / 10), metres);
  return {std::to_string(stats.wonBounterHunter) + "/" + std::to_string(stats.playedBountyHunter),
          std::to_string(stats.wonOutlaw) + "/" + std::to_string(stats.playedOutlaw),
          FormatFixed(hundredths / 100, 2, decimalSeparator) + " km"};
}

}  // namespace pursuit
