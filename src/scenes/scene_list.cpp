/*
 * Pairs each scene name with the function that fills the scene. Builders that need the
 * configuration are wrapped in a lambda that supplies it; the other two take the scene alone.
 * Moving a line here changes the build indices.
 */
#include "scenes/scene_list.h"

#include "platform/scene_manager.h"
#include "protocol/client_config.h"
#include "scenes/game_scene.h"
#include "scenes/loading_screen.h"
#include "scenes/menu_scene.h"
#include "scenes/startup_scene.h"
#include "scenes/tutorial_scene.h"

namespace pursuit {

void RegisterScenes(SceneManager& scenes, const ClientConfig& config) {
  scenes.Register(kStartupScene, [&config](Scene& scene) { BuildStartupScene(scene, config); });
  scenes.Register(kMenuScene, [&config](Scene& scene) { BuildMenuScene(scene, config); });
  scenes.Register(kLoadingScreen, BuildLoadingScreen);
  scenes.Register(kGameScene, [&config](Scene& scene) { BuildGameScene(scene, config); });
  scenes.Register(kTutorialScene, BuildTutorialScene);
}

}  // namespace pursuit
