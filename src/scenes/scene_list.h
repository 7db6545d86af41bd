// The program's scenes in build-index order.
#pragma once

namespace pursuit {

class SceneManager;
struct ClientConfig;

inline constexpr const char* kStartupScene = "StartupScene";
inline constexpr const char* kMenuScene = "MenuScene";
inline constexpr const char* kLoadingScreen = "LoadingScreen";
inline constexpr const char* kGameScene = "GameScene";
inline constexpr const char* kTutorialScene = "TutorialScene";

// Registers every scene; the start-up scene gets build index 0. The builders keep a reference
// to the configuration, which must outlive the scene list.
void RegisterScenes(SceneManager& scenes, const ClientConfig& config);

}  // namespace pursuit
