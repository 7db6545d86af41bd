/*
 * Shows or hides the Outlaw's marker every frame by the client script's reveal count.
 */
#include "game/watched_outlaw.h"

#include "game/client_script.h"
#include "game/player_controller.h"
#include "platform/game_object.h"

namespace pursuit {

void WatchedOutlaw::LateUpdate() {
  ClientScript* script = client;
  if (!script)
    return;
  for (const Handle<PlayerController>& handle : script->players) {
    PlayerController* marker = handle;
    if (!marker || marker->playerType != PlayerType::outlaw)
      continue;
    // Taken once: a first count of 2 hides the marker until the count reaches 3.
    if (!firstCount_)
      firstCount_ = script->lastTime;
    marker->gameObject().SetActive(script->gameOver || script->lastTime > *firstCount_);
  }
}

}  // namespace pursuit
