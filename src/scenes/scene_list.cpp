/*
 * Ties each scene name to the function that fills the scene when it is loaded. The lambdas hold
 * the configuration by reference because they run after registration has returned; the loading and
 * tutorial builders take none.
 */
#include "scenes/scene_list.h"

#include "menu/watch_script.h"
#include "platform/scene_manager.h"
#include "protocol/client_config.h"
#include "scenes/game_scene.h"
#include "scenes/loading_screen.h"
#include "scenes/menu_scene.h"
#include "scenes/startup_scene.h"
#include "scenes/tutorial_scene.h"
#include "scenes/watch_scene.h"

namespace pursuit {

void RegisterScenes(SceneManager& scenes, const ClientConfig& config) {
  // Must stay the first registration, since the order gives the build index and start-up needs 0.
  scenes.Register(kStartupScene, [&config](Scene& scene) { BuildStartupScene(scene, config); });
  scenes.Register(kMenuScene, [&config](Scene& scene) { BuildMenuScene(scene, config); });
  scenes.Register(kLoadingScreen, BuildLoadingScreen);
  scenes.Register(kGameScene, [&config](Scene& scene) { BuildGameScene(scene, config); });
  scenes.Register(kTutorialScene, BuildTutorialScene);
  // A watch link's look-up, then the game's map for someone who is not playing.
  scenes.Register(kWatchScene, [&config](Scene& scene) { BuildWatchScene(scene, config); });
  // Shares the game scene's builder, so changes there reach watchers too.
  scenes.Register(WatchScript::kWatchGameScene, [&config](Scene& scene) {
    BuildGameScene(scene, config, GameSceneRole::watcher);
  });
}

}  // namespace pursuit
