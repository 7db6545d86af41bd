// Tells the local player their role: large once when the game starts, then in a small line for
// the whole game, so a player chosen as the Outlaw at random learns it at once.
#pragma once

#include <optional>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "protocol/wire_records.h"

namespace pursuit {

class RoleNotice : public Component {
 public:
  static constexpr const char* kOutlawText = "You are the Outlaw";
  static constexpr const char* kHunterText = "You are a Bounty Hunter";
  // How long the large first showing stays up, in real seconds.
  static constexpr double kIntroSeconds = 8;

  Handle<GameObject> RoleText;
  Handle<GameObject> RoleIntroText;

  // A game-state answer: the role comes from the local player's entry.
  void ShowRole(const std::optional<GameData>& gameData);

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool introShown_ = false;
  double introUntil_ = 0;
};

}  // namespace pursuit
