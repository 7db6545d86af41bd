/*
 * Looks up the local player in each answer and writes the role to a lasting line, with a second
 * one that Update clears when its time is up.
 */
#include "game/role_notice.h"

#include "game/notice_text.h"
#include "menu/session.h"
#include "platform/engine.h"

namespace pursuit {

void RoleNotice::Awake() {
  SetNotice(RoleText, "");
  SetNotice(RoleIntroText, "");
}

void RoleNotice::ShowRole(const std::optional<GameData>& gameData) {
  if (!gameData)
    return;
  const Player* me = FindOwnPlayer(*gameData, Session::Of(engine()).ID);
  if (!me)
    return;
  const char* role = me->playertype == PlayerType::outlaw ? kOutlawText : kHunterText;
  SetNotice(RoleText, role);
  // Reached only once the player's entry is found, so earlier answers do not use up the single
  // showing.
  if (!introShown_) {
    introShown_ = true;
    introUntil_ = engine().time().realtimeSinceStartup + kIntroSeconds;
    SetNotice(RoleIntroText, role);
  }
}

void RoleNotice::Update() {
  if (introShown_ && RoleIntroText && RoleIntroText->activeSelf() &&
      engine().time().realtimeSinceStartup > introUntil_)
    SetNotice(RoleIntroText, "");
}

}  // namespace pursuit
