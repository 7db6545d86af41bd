/*
 * Picks a direction from the bot's view, bends it towards the centre near the edge, and walks
 * speed times seconds along it. Positions are offsets from the centre of the area, and heading_
 * lasts between calls so that wandering turns gradually.
 */
#include "sim/bot_mover.h"

#include <cmath>
#include <numbers>

namespace pursuit {

namespace {

Metres Unit(Metres v) {
  // A vector of almost no length gives zero, which avoids dividing by zero.
  const double length = v.Length();
  return length > 1e-9 ? v * (1 / length) : Metres{};
}

}  // namespace

Metres BotMover::Wander() {
  std::normal_distribution<double> turn(0, 0.35);
  heading_ += turn(random_);
  return {std::sin(heading_), std::cos(heading_)};
}

Metres BotMover::Step(const BotView& view, double seconds) {
  if (view.standStill)
    return view.self;
  Metres direction;
  if (view.outlaw) {
    for (const Metres& h : view.hunters) {
      const Metres away = view.self - h;
      // Nearer hunters weigh more: 0.02 at 50 m, 0.01 at 100 m. The floor of 1 caps the weight at
      // 1.
      const double d = std::max(away.Length(), 1.0);
      if (d < kFleeDistance)
        direction = direction + Unit(away) * (1 / d);
    }
    if (direction.Length() == 0)
      direction = Wander();
  } else {
    const std::optional<Metres>& target = view.inSight ? view.inSight : view.lastReveal;
    if (target && (*target - view.self).Length() > speed_ * seconds)
      direction = *target - view.self;
    else if (target)
      return *target;
    else
      direction = Wander();
  }
  direction = Unit(direction);
  // Near the edge, the way back in weighs as much as everything else together.
  const double fromCentre = view.self.Length();
  const double edge = kKeepInside * view.radius;
  if (fromCentre > 0.7 * edge) {
    // With radius 500 the edge is 425: the pull starts at 297.5, is 0.5 at 361.25 and reaches 1 at
    // 425.
    const double pull = std::min(1.0, (fromCentre - 0.7 * edge) / (0.3 * edge));
    direction = Unit(direction * (1 - pull) + Unit(Metres{} - view.self) * (pull * 1.5));
    // Wandering resumes from the bent direction, not back towards the edge.
    heading_ = std::atan2(direction.east, direction.north);
  }
  Metres next = view.self + direction * (speed_ * seconds);
  if (next.Length() > edge)
    next = Unit(next) * edge;
  return next;
}

}  // namespace pursuit
