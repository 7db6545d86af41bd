// The menu of ping kinds that opens where a hunter tapped the map; each button sends one ping.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/vector_math.h"
#include "protocol/rest_send.h"

namespace pursuit {

class PingMenu : public Component {
 public:
  RestSEND sendSetPing;
  std::vector<Handle<GameObject>> buttons;
  // World position of the tap that opened the menu.
  Vec3 spawnPosition{};

  // Sends only; the ping shows here when a later poll returns it, like everybody else's.
  void SendPing(std::int32_t pingIndex);
  void Close() { gameObject().SetActive(false); }

 protected:
  void Awake() override { Close(); }
};

}  // namespace pursuit
