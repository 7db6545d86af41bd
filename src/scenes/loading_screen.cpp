/*
 * Builds the loading canvas with its backdrop, title, progress slider and two texts, which start
 * empty and are handed to LoadingScreenScript as objects.
 */
#include "scenes/loading_screen.h"

#include "loading/loading_bar.h"
#include "loading/loading_screen_script.h"
#include "platform/slider.h"
#include "scenes/ui_factory.h"

namespace pursuit {

void BuildLoadingScreen(Scene& scene) {
  // Drawn over the scenes that come and go behind it.
  GameObject& canvas = MakeCanvas(scene, "LoadingCanvas", 100);
  // Made first, so the title, bar and texts are drawn over it.
  MakePanel(canvas, "Background", {0.12f, 0.14f, 0.18f, 1});
  const Color white{1, 1, 1, 1};
  MakeText(canvas, "LoadingTitle", "Loading", 64, {0.5f, 0.6f}, {900, 120}).color = white;

  GameObject& bar = canvas.AddChild("LoadingBar");
  Place(bar, {0.5f, 0.5f}, {800, 40});
  bar.AddComponent<Image>().color = {0.3f, 0.32f, 0.36f, 1};
  Slider& slider = bar.AddComponent<Slider>();
  slider.minValue = 0;
  slider.maxValue = 1;
  slider.interactable = false;
  // Set after the limits, so 0 is checked against the range 0 to 1, and without notifying, so
  // building the bar does not count as a change of progress.
  slider.SetValueWithoutNotify(0);
  bar.AddComponent<LoadingBar>();

  auto& script = canvas.AddComponent<LoadingScreenScript>();
  Text& version = MakeText(canvas, "Version", "", 36, {0.5f, 0.1f}, {600, 60});
  Text& build = MakeText(canvas, "Build", "", 28, {0.5f, 0.06f}, {600, 50});
  version.color = white;
  build.color = white;
  script.Version = &version.gameObject();
  script.Build = &build.gameObject();
}

}  // namespace pursuit
