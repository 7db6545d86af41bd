// A phone stops a page whose screen is off, and the backend then counts its player as dead.
// This tells players at the start to keep the page open with the screen on, says when the
// screen cannot be kept on, and, when the page comes back after an absence longer than a poll
// period, how long it was away and, if the backend now counts the player as dead, why.
#pragma once

#include <optional>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "protocol/wire_records.h"

namespace pursuit {

class KeepOpenNotice : public Component {
 public:
  static constexpr const char* kKeepOpenText =
      "Keep this page open with the screen on until the game ends";
  static constexpr const char* kNoWakeText =
      "This browser does not keep the screen on: turn off auto-lock or touch the screen now "
      "and then";
  static constexpr const char* kDeadText =
      "You are out: no position reached the game while the page was away";
  // Real seconds the start message and the away message stay up.
  static constexpr double kShowSeconds = 15;

  // The poll period, in seconds: a shorter absence is not worth a word.
  float interval = 1;
  Handle<GameObject> KeepOpenText;
  Handle<GameObject> WakeLockText;
  Handle<GameObject> AwayText;

  // A game-state answer: after an absence it tells whether the player has died meanwhile.
  void CheckPlayer(const std::optional<GameData>& gameData);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  double keepOpenUntil_ = 0;
  double awayUntil_ = 0;
  int timesShown_ = 0;
  // Whether the player was alive at the last answer, and before the last absence.
  bool alive_ = false;
  bool aliveBeforeAway_ = false;
  bool checkAfterAway_ = false;
};

}  // namespace pursuit
