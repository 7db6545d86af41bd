// Pings of the game scene: polls the game's pings and shows each new one once, and opens the
// ping menu where a hunter lifts a finger off the map.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "menu/session.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/vector_math.h"
#include "protocol/rest_get.h"
#include "protocol/uuid.h"
#include "protocol/wire_records.h"

namespace pursuit {

class ClientScript;

class PingManager : public Component {
 public:
  static constexpr const char* kPingTemplate = "Ping";
  // A ping whose sender is missing from the joined players (or whose colour index is outside
  // the lobby palette) is drawn in white: still seen, and plainly no player's colour.
  static constexpr Color kUnknownSenderColor{1, 1, 1, 1};

  // The template of a ping marker, registered with the resources.
  std::string pingTemplate = kPingTemplate;
  // Holds the PingMenu.
  Handle<GameObject> pingButtons;
  Handle<ClientScript> clientScript;
  float interval = 1;
  std::vector<Uuid> spawnedPings;
  RestGET<std::vector<Ping>> getPings;
  bool twoFingerTrigger = false;

  bool IntervalPassed() const;
  void SpawnPingSelector(Vec2 position);
  void SpawnPings(const std::optional<std::vector<Ping>>& pings);

 protected:
  void Update() override;

 private:
  // The engine's cross-scene state.
  Session& session() const { return Session::Of(engine()); }
  // The Outlaw sees and sends no pings while the game runs.
  bool OutlawDuringGame() const;
  Color SenderColor(const std::string& sender) const;
};

}  // namespace pursuit
