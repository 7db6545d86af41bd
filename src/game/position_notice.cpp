/*
 * Compares the current fix each frame with the last one that differed, and shows a notice once it
 * has stayed the same too long. Start records the first fix and its time, so the wait counts from
 * there.
 */
#include "game/position_notice.h"

#include "game/notice_text.h"
#include "location/gps.h"
#include "platform/engine.h"

namespace pursuit {
namespace {

bool SameFix(const LocationFix& a, const LocationFix& b) {
  return a.timestamp == b.timestamp && a.latitude == b.latitude && a.longitude == b.longitude;
}

}  // namespace

void PositionNotice::Awake() {
  SetNotice(PositionText, "");
}

void PositionNotice::Start() {
  lastFix_ = GPS::Location(engine());
  lastFixAt_ = engine().time().realtimeSinceStartup;
}

void PositionNotice::Update() {
  const double now = engine().time().realtimeSinceStartup;
  if (!GPS::Available(engine())) {
    SetNotice(PositionText, kOffText);
    // A fix that comes back starts the wait afresh.
    lastFixAt_ = now;
    return;
  }
  const LocationFix fix = GPS::Location(engine());
  if (!SameFix(fix, lastFix_)) {
    lastFix_ = fix;
    lastFixAt_ = now;
  }
  // At 59.9 seconds the text is empty, which hides the notice; at 65 it reads "1 min 5 s".
  const double stale = now - lastFixAt_;
  SetNotice(PositionText, stale < kStaleSeconds ? ""
                                                : "No new position for " + DurationText(stale) +
                                                      ": others see you where you were");
}

}  // namespace pursuit
