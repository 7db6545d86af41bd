// The watch link's first scene: the look-up of the game it names, with what the watcher is
// told meanwhile (looking, not started yet, no such game).
#pragma once

namespace pursuit {

class Scene;
struct ClientConfig;

inline constexpr const char* kWatchScene = "WatchScene";

void BuildWatchScene(Scene& scene, const ClientConfig& config);

}  // namespace pursuit
