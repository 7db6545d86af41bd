// The game scene's notices beside the message line: the player's role, a lost connection or
// position, the page kept open. Each is an element of its own on the game's canvas.
#pragma once

#include "platform/game_object.h"
#include "protocol/client_config.h"

namespace pursuit {

class ClientScript;

// Returns the element that holds them all. A watcher (`forPlayer` false) has no role, position
// or page of its own to be told about: it gets the connection's notices alone.
GameObject& BuildGameNotices(GameObject& canvas, ClientScript& client, const ClientConfig& config,
                             bool forPlayer = true);

}  // namespace pursuit
