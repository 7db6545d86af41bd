#include "scenes/startup_scene.h"

#include "loading/scene_loader.h"
#include "location/gps.h"
#include "platform/debug_console.h"
#include "platform/text.h"
#include "protocol/client_config.h"
#include "scenes/scene_list.h"
#include "scenes/ui_factory.h"
#include "settings/initial_player_prefs.h"
#include "util/message_events.h"

namespace pursuit {

void BuildStartupScene(Scene& scene, const ClientConfig& config) {
  // First, so the defaults are stored before anything that reads them wakes up.
  scene.CreateRoot("InitialPlayerPrefs").AddComponent<InitialPlayerPrefs>();
  // The frame-event hub; it moves itself out of the scene and stays for the whole run.
  scene.CreateRoot("MessageEvents").AddComponent<MessageEvents>();

  GameObject& canvas = MakeCanvas(scene, "StartupCanvas");
  MakePanel(canvas, "Background", {0.12f, 0.14f, 0.18f, 1});
  MakeText(canvas, "Title", "Pursuit", 96, {0.5f, 0.6f}, {900, 160}).color = {1, 1, 1, 1};
  // The update notice: the backend no longer takes this version, and there is no way on.
  Text& notice = MakeText(canvas, "UpdateText",
                          "This version of Pursuit is no longer supported.\n"
                          "Please update the app to keep playing.",
                          44, {0.5f, 0.4f}, {960, 240});
  notice.color = {1, 0.85f, 0.3f, 1};
  notice.gameObject().SetActive(false);
  // The location service starts with the program and survives every scene change.
  scene.CreateRoot("GPS").AddComponent<GPS>();
  // The on-screen console, over every scene from here on; the settings screen switches it.
  GameObject& consoleCanvas = MakeCanvas(scene, "DebugConsole", 200);
  auto& console = consoleCanvas.AddComponent<DebugConsole>();
  console.survivesSceneChanges = true;
  Text& surface = MakeText(consoleCanvas, "Surface", "", 24, {0.5f, 0.5f}, {1080, 1920});
  surface.raycastTarget = false;
  surface.color = {0.1f, 0.9f, 0.2f, 1};
  console.Surface = &surface;
  surface.gameObject().SetActive(false);

  // Last: it checks the version and starts the change to the first scene as soon as it wakes.
  auto& loader = scene.CreateRoot("SceneLoader").AddComponent<SceneLoader>();
  loader.firstScene = kMenuScene;
  loader.firstLoadingScreen = kLoadingScreen;
  loader.SetWeights(0.2f, 0.5f, 0.3f);
  loader.UpdateText = &notice.gameObject();
  config.Configure(loader.checkValidVersion, "checkValidVersion");
}

}  // namespace pursuit
