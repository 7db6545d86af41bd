/*
 * Builds the watch link's waiting screen: a title and a message text, with a WatchScript on the
 * canvas. The configured request's answers and errors are routed back to that script.
 */
#include "scenes/watch_scene.h"

#include "menu/watch_script.h"
#include "platform/engine.h"
#include "protocol/client_config.h"
#include "scenes/ui_factory.h"

namespace pursuit {

void BuildWatchScene(Scene& scene, const ClientConfig& config) {
  GameObject& canvas = MakeCanvas(scene, "WatchCanvas");
  MakePanel(canvas, "Background", {0.12f, 0.14f, 0.18f, 1});
  MakeText(canvas, "Title", "Pursuit", 96, {0.5f, 0.62f}, {900, 140}).color = {0.95f, 0.75f, 0.2f,
                                                                               1};
  Text& message = MakeText(canvas, "WatchText", "", 44, {0.5f, 0.48f}, {900, 300});
  message.color = {1, 1, 1, 1};
  message.raycastTarget = false;
  auto& watch = canvas.AddComponent<WatchScript>();
  watch.message = &message;
  // Takes the menu's interval setting, so changing that also changes this screen.
  watch.interval = static_cast<float>(config.intervals.MenuScript);
  config.Configure(watch.watchGame, "watchGame");
  // Both handlers hold the script by reference, so it must outlive the request's events.
  watch.watchGame.restEvent.Add([&watch](const auto& game) { watch.ShowGame(game); });
  watch.watchGame.restEventError.Add([&watch] { watch.ShowNoAnswer(); });
}

}  // namespace pursuit
