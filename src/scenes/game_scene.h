// The game scene: the map with the markers, the map camera, the game controller with its
// screen, the countdowns, the pings, and the templates its controllers copy.
#pragma once

namespace pursuit {

class Scene;
struct ClientConfig;

void BuildGameScene(Scene& scene, const ClientConfig& config);

}  // namespace pursuit
