// The program's scenes in build-index order.
#pragma once

namespace pursuit {

class SceneManager;

inline constexpr const char* kStartupScene = "StartupScene";
inline constexpr const char* kMenuScene = "MenuScene";
inline constexpr const char* kLoadingScreen = "LoadingScreen";

// Registers every scene; the start-up scene gets build index 0.
void RegisterScenes(SceneManager& scenes);

}  // namespace pursuit
