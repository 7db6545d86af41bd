#include "scenes/startup_scene.h"

#include "loading/scene_loader.h"
#include "location/gps.h"
#include "scenes/scene_list.h"
#include "scenes/ui_factory.h"
#include "settings/initial_player_prefs.h"
#include "util/message_events.h"

namespace pursuit {

void BuildStartupScene(Scene& scene, const ClientConfig& /*config*/) {
  // First, so the defaults are stored before anything that reads them wakes up.
  scene.CreateRoot("InitialPlayerPrefs").AddComponent<InitialPlayerPrefs>();
  // The frame-event hub; it moves itself out of the scene and stays for the whole run.
  scene.CreateRoot("MessageEvents").AddComponent<MessageEvents>();

  GameObject& canvas = MakeCanvas(scene, "StartupCanvas");
  MakePanel(canvas, "Background", {0.12f, 0.14f, 0.18f, 1});
  MakeText(canvas, "Title", "Pursuit", 96, {0.5f, 0.6f}, {900, 160}).color = {1, 1, 1, 1};
  // The location service starts with the program and survives every scene change.
  scene.CreateRoot("GPS").AddComponent<GPS>();

  // Last: it starts the change to the first scene as soon as it wakes.
  auto& loader = scene.CreateRoot("SceneLoader").AddComponent<SceneLoader>();
  loader.firstScene = kMenuScene;
  loader.firstLoadingScreen = kLoadingScreen;
  loader.SetWeights(0.2f, 0.5f, 0.3f);
}

}  // namespace pursuit
