// The menu scene: the main menu and its screens over a pulsing map, the lobby, statistics,
// settings and the on-screen debug console.
#pragma once

namespace pursuit {

class Scene;
struct ClientConfig;

void BuildMenuScene(Scene& scene, const ClientConfig& config);

}  // namespace pursuit
