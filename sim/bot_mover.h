// Where a bot walks next: the Outlaw away from the hunters it knows of, a hunter towards the
// Outlaw's last reveal (or straight at it once it is in sight), both wandering when they know
// nothing, and both kept inside the play area.
#pragma once

#include <optional>
#include <random>
#include <vector>

#include "sim/play_area.h"

namespace pursuit {

struct BotView {
  Metres self;
  bool outlaw = false;
  bool standStill = false;           // a hunter during the head start
  std::vector<Metres> hunters;       // living hunters, for the Outlaw
  std::optional<Metres> lastReveal;  // for a hunter
  std::optional<Metres> inSight;     // the Outlaw, when a hunter is close enough to see it
  double radius = 500;
};

class BotMover {
 public:
  BotMover(double speed, unsigned seed) : speed_(speed), random_(seed) {}

  // The position `seconds` later.
  Metres Step(const BotView& view, double seconds);

  // The Outlaw feels a hunter from this far; a hunter sees the Outlaw from this near.
  static constexpr double kFleeDistance = 150;
  static constexpr double kSightDistance = 40;
  // A bot turns back before the edge, so that it never dies outside the area by accident.
  static constexpr double kKeepInside = 0.85;

 private:
  Metres Wander();

  double speed_;
  std::mt19937 random_;
  double heading_ = 0;  // radians, east of north
};

}  // namespace pursuit
