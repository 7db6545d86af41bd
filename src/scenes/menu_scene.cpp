#include "scenes/menu_scene.h"

#include "scenes/ui_factory.h"

namespace pursuit {

// Stands in for the menu until its screens are built: a title on a plain background.
void BuildMenuScene(Scene& scene) {
  GameObject& canvas = MakeCanvas(scene, "MenuCanvas");
  MakePanel(canvas, "Background", {0.93f, 0.91f, 0.85f, 1});
  MakeText(canvas, "Title", "Pursuit", 96, {0.5f, 0.75f}, {900, 160});
  MakeText(canvas, "Subtitle", "Menu", 48, {0.5f, 0.65f}, {900, 80});
}

}  // namespace pursuit
