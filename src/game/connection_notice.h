// Shows that the game state has stopped arriving: after a few poll periods without an answer
// to the game-state poll, "Connection lost, retrying" and how old the positions on the map are,
// so an old position is not taken for a new one. The next answer clears it.
#pragma once

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"

namespace pursuit {

class ConnectionNotice : public Component {
 public:
  static constexpr const char* kLostText = "Connection lost, retrying";
  static constexpr double kMinimumSeconds = 5;

  // The game-state poll's period, in seconds.
  float interval = 1;
  Handle<GameObject> ConnectionText;
  Handle<GameObject> PositionAgeText;

  // Real seconds without an answer after which the loss is shown.
  double LostAfter() const;
  // An answer to the game-state poll arrived.
  void Answered();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  double lastAnswer_ = 0;
  bool anyAnswer_ = false;
};

}  // namespace pursuit
