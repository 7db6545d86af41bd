// The game scene: the map with the markers, the map camera, the game controller with its
// screen, the countdowns, the pings, and the templates its controllers copy. A watcher's copy
// of it has no marker of its own and no control that writes.
#pragma once

namespace pursuit {

class Scene;
struct ClientConfig;

// A watcher's scene reports no position and has no catch, bomb, ping or next-game control; its
// camera frames the whole play area and the Outlaw shows only where the hunters saw it.
enum class GameSceneRole { player, watcher };

void BuildGameScene(Scene& scene, const ClientConfig& config,
                    GameSceneRole role = GameSceneRole::player);

}  // namespace pursuit
