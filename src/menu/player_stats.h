// The statistics screen's texts: games won of games played in each role, and the distance run.
#pragma once

#include <string>

#include "protocol/wire_records.h"

namespace pursuit {

struct StatTexts {
  std::string bountyHunter;  // won/played
  std::string outlaw;
  std::string distance;  // km with two decimals
};
StatTexts StatTextsOf(const StatsResponse& stats, char decimalSeparator);

}  // namespace pursuit
