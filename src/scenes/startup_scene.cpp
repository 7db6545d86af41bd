#include "scenes/startup_scene.h"

#include "location/gps.h"
#include "platform/engine.h"
#include "scenes/scene_list.h"
#include "scenes/ui_factory.h"

namespace pursuit {
namespace {

// Hands over to the menu once the start-up scene is up.
class FirstSceneLauncher : public Component {
 protected:
  void Start() override {
    log().Info("Start-up done; loading " + std::string(kMenuScene));
    if (!engine().scenes().LoadSceneAsync(kMenuScene, LoadSceneMode::Single)) {
      log().Error("the menu scene could not be requested");
    }
  }
};

}  // namespace

void BuildStartupScene(Scene& scene) {
  GameObject& canvas = MakeCanvas(scene, "StartupCanvas");
  MakePanel(canvas, "Background", {0.12f, 0.14f, 0.18f, 1});
  MakeText(canvas, "Title", "Pursuit", 96, {0.5f, 0.6f}, {900, 160}).color = {1, 1, 1, 1};
  canvas.AddComponent<FirstSceneLauncher>();
  // The location service starts with the program and survives every scene change.
  scene.CreateRoot("GPS").AddComponent<GPS>();
}

}  // namespace pursuit
