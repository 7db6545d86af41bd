/*
 * Update starts a request for the game's pings whenever the interval has passed, then looks
 * through the frame's touches for a tap. A tap goes to SpawnPingSelector, which hands its world
 * position to the PingMenu and shows the menu. SpawnPings takes a list of pings and makes a marker
 * for those whose id is not yet recorded in spawnedPings. Opening the menu and showing pings both
 * depend on OutlawDuringGame, which works from the session's game length and start time and the
 * players known to ClientScript.
 */
#include "display/ping_manager.h"

#include <algorithm>
#include <chrono>

#include "display/ping_controller.h"
#include "display/ping_menu.h"
#include "game/client_script.h"
#include "game/player_controller.h"
#include "menu/players_joined_script.h"
#include "menu/session.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "protocol/number_format.h"
#include "settings/preference_keys.h"
#include "util/interval_passed.h"

namespace pursuit {

bool PingManager::IntervalPassed() const {
  // The qualified name reaches the free function, which this member of the same name hides.
  return pursuit::IntervalPassed(interval, engine().time());
}

void PingManager::Update() {
  if (IntervalPassed())
    StartTask(getPings.Send(*this, {session().joinedGameId}));
  const std::vector<Touch>& touches = engine().touches();
  // Every touch of the frame counts, the one lifting in it too: a finger that lands as another
  // lifts makes two on the screen, not a tap.
  if (touches.size() > 1)
    twoFingerTrigger = true;
  // Cleared only in a frame without touches. When the last finger of a pinch lifts, its Ended
  // touch is still in the list and the flag still set, so no menu opens.
  if (touches.empty())
    twoFingerTrigger = false;
  for (const Touch& t : touches) {
    if (t.phase == TouchPhase::Ended && !t.overControl && !twoFingerTrigger)
      SpawnPingSelector(t.position);
  }
}

bool PingManager::OutlawDuringGame() const {
  const std::string* text =
      session().parameters ? session().parameters->Find("paramMaxGameTime") : nullptr;
  const auto M = text ? ParseEitherDecimal(*text) : std::nullopt;
  // Without the game length nothing may be shown or opened yet.
  if (!M)
    return true;
  if (!clientScript || !session().ID)
    return false;
  for (const PlayerController* marker : clientScript->players) {
    if (marker->id != *session().ID)
      continue;
    // Seconds since the start, compared with the game length: with a length of 600, an outlaw is
    // held back at 599 and free from 600 on.
    const double elapsed =
        std::chrono::duration<double>(engine().time().utcNow - session().startTime).count();
    return marker->playerType == PlayerType::outlaw && elapsed < *M;
  }
  return false;
}

void PingManager::SpawnPingSelector(Vec2 position) {
  if (OutlawDuringGame() || !pingButtons)
    return;
  Camera* camera = Camera::Main(engine());
  PingMenu* menu = pingButtons->GetComponent<PingMenu>();
  if (!camera || !menu)
    return;
  const Vec3 world = camera->ScreenToWorldPoint({position.x, position.y, 0});
  // Only x and y are kept, as these are what SendPing sends; the depth from the camera has no use
  // on the map.
  menu->spawnPosition = {world.x, world.y, 0};
  pingButtons->SetActive(true);
}

Color PingManager::SenderColor(const std::string& sender) const {
  for (const PlayerAndColorIndex& p : session().players) {
    if (p.playerId != sender)
      continue;
    // The sign is tested before the cast, which would turn -1 into a huge index. With 8 colours, 0
    // to 7 are used, while -1 or 8 leave the loop for the fallback colour.
    if (p.colorIndex >= 0 && static_cast<std::size_t>(p.colorIndex) < session().playerColors.size())
      return session().playerColors[static_cast<std::size_t>(p.colorIndex)];
    break;
  }
  return kUnknownSenderColor;
}

void PingManager::SpawnPings(const std::optional<std::vector<Ping>>& pings) {
  if (OutlawDuringGame() || !pings)
    return;
  // The index follows spawnedPings; rebuilt should the list have been changed from outside.
  if (spawnedIndex_.size() != spawnedPings.size())
    spawnedIndex_ = std::unordered_set<Uuid, UuidHash>(spawnedPings.begin(), spawnedPings.end());
  for (const Ping& ping : *pings) {
    if (spawnedIndex_.count(ping.pingId))
      continue;
    if (engine().preferences().GetInt(kVibrationsKey) == 1)
      engine().device().Vibrate();
    // Recorded before the marker is made, so a ping whose template turns out unusable is not
    // tried, and does not vibrate, again at the next poll. List and index must grow together, as
    // their sizes are compared above.
    spawnedPings.push_back(ping.pingId);
    spawnedIndex_.insert(ping.pingId);
    GameObject* marker = engine().resources().Instantiate(pingTemplate, gameObject());
    PingController* controller = marker ? marker->GetComponent<PingController>() : nullptr;
    if (!controller) {
      log().Error("the ping template \"" + pingTemplate + "\" must hold a PingController");
      return;
    }
    const std::string sender = ping.Id.value_or("");
    log().Info("Joined players: " + std::to_string(session().players.size()) + ", ping from " +
               sender + " at " + FormatPosition(ping.x) + " " + FormatPosition(ping.y));
    controller->SetColor(SenderColor(sender));
    marker->transform().SetPosition({ping.x, ping.y, 0});
    controller->SetSpriteIndex(ping.pingType);
  }
}

}  // namespace pursuit
