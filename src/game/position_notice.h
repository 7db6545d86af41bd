// Warns the local player whose own position has stopped: location switched off or refused in
// the middle of a game, or no new fix for a while, instead of a marker that silently freezes.
#pragma once

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/location_service.h"

namespace pursuit {

class PositionNotice : public Component {
 public:
  static constexpr const char* kOffText =
      "Your position is lost: allow location for this game and keep it on";
  // Real seconds without a new fix before the position counts as lost.
  static constexpr double kStaleSeconds = 60;

  Handle<GameObject> PositionText;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  LocationFix lastFix_{};
  double lastFixAt_ = 0;
};

}  // namespace pursuit
