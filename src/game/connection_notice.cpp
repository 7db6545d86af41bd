/*
 * Keeps one timestamp, lastAnswer_, which Start and Answered set and Update compares with the
 * present each frame to decide whether the notices go up.
 */
#include "game/connection_notice.h"

#include <algorithm>

#include "game/notice_text.h"
#include "platform/engine.h"

namespace pursuit {

double ConnectionNotice::LostAfter() const {
  // An interval of 1 gives max(5, 3) = 5 seconds, an interval of 4 gives 12.
  return std::max(kMinimumSeconds, 3.0 * interval);
}

void ConnectionNotice::Awake() {
  SetNotice(ConnectionText, "");
  SetNotice(PositionAgeText, "");
}

void ConnectionNotice::Start() {
  // The scene's first poll starts now: the wait counts from here until an answer comes.
  lastAnswer_ = engine().time().realtimeSinceStartup;
}

void ConnectionNotice::Answered() {
  lastAnswer_ = engine().time().realtimeSinceStartup;
  anyAnswer_ = true;
  SetNotice(ConnectionText, "");
  SetNotice(PositionAgeText, "");
}

void ConnectionNotice::Update() {
  const double silent = engine().time().realtimeSinceStartup - lastAnswer_;
  if (silent < LostAfter())
    return;
  SetNotice(ConnectionText, kLostText);
  // Before the first answer the silence counts from Start, so it is no position's age.
  SetNotice(PositionAgeText, anyAnswer_
                                 ? "Positions on the map are " + DurationText(silent) + " old"
                                 : "No positions yet");
}

}  // namespace pursuit
