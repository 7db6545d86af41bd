#include "scenes/scene_list.h"

#include "platform/scene_manager.h"
#include "scenes/loading_screen.h"
#include "scenes/menu_scene.h"
#include "scenes/startup_scene.h"

namespace pursuit {

void RegisterScenes(SceneManager& scenes) {
  scenes.Register(kStartupScene, BuildStartupScene);
  scenes.Register(kMenuScene, BuildMenuScene);
  scenes.Register(kLoadingScreen, BuildLoadingScreen);
}

}  // namespace pursuit
