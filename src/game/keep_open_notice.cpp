/*
 * Update notices a return by a change in the device's count of times shown and saves whether the
 * player was alive before it. CheckPlayer then compares later answers with that saved state and
 * adds the reason to the away message if the player has died.
 */
#include "game/keep_open_notice.h"

#include "game/notice_text.h"
#include "menu/session.h"
#include "platform/engine.h"

namespace pursuit {

void KeepOpenNotice::Awake() {
  SetNotice(KeepOpenText, "");
  SetNotice(WakeLockText, "");
  SetNotice(AwayText, "");
}

void KeepOpenNotice::Start() {
  keepOpenUntil_ = engine().time().realtimeSinceStartup + kShowSeconds;
  SetNotice(KeepOpenText, kKeepOpenText);
  // Taken as the baseline, so returns before this scene started raise no message.
  timesShown_ = engine().device().TimesShownAgain();
}

void KeepOpenNotice::CheckPlayer(const std::optional<GameData>& gameData) {
  if (!gameData)
    return;
  const Player* me = FindOwnPlayer(*gameData, Session::Of(engine()).ID);
  if (!me)
    return;
  const bool dead = me->isDead == 1;
  // Any answer while the away message is up may be the first to tell of the death.
  if (checkAfterAway_ && dead && aliveBeforeAway_) {
    // Cleared so that later answers do not append the line again.
    checkAfterAway_ = false;
    SetNotice(AwayText, NoticeText(AwayText) + "\n" + kDeadText);
  }
  // Updated after the check; an answer that does not list the player leaves it unchanged.
  alive_ = !dead;
}

void KeepOpenNotice::Update() {
  const double now = engine().time().realtimeSinceStartup;
  const Device& device = engine().device();
  if (KeepOpenText && KeepOpenText->activeSelf() && now > keepOpenUntil_)
    SetNotice(KeepOpenText, "");
  SetNotice(WakeLockText, device.KeepScreenOnRefused() ? kNoWakeText : "");

  if (device.TimesShownAgain() != timesShown_) {
    timesShown_ = device.TimesShownAgain();
    const double away = device.LastAwaySeconds();
    if (away > interval) {
      SetNotice(AwayText, "This page was away for " + DurationText(away));
      awayUntil_ = now + kShowSeconds;
      checkAfterAway_ = true;
      // Saved here because the next answer overwrites alive_.
      aliveBeforeAway_ = alive_;
    }
  }
  if (AwayText && AwayText->activeSelf() && now > awayUntil_) {
    SetNotice(AwayText, "");
    // Once the message is gone, a later death is not put down to this absence.
    checkAfterAway_ = false;
  }
}

}  // namespace pursuit
