// Turns the loaded object tree into one frame's draw list: the map's tiles and the 2D world
// through the main camera, then every user-interface canvas in sorting order.
#pragma once

#include "platform/web/draw_list.h"

namespace pursuit {

class Engine;

struct DrawSettings {
  // Tiles are drawn at the level where one covers this many screen pixels (to twice that).
  float tilePixels = 256;
  // Under the tiles, and all there is while they load or when no tile server answers.
  Color ground{0.91f, 0.89f, 0.84f, 1};
  // Behind everything when no camera shows a world (the menus), and the height of the view
  // round a map there (half of it, in world units).
  Color background{0.74f, 0.8f, 0.84f, 1};
  float backgroundMapSize = 6;
};

void DrawScene(const Engine& engine, const DrawSettings& settings, DrawList& out);

}  // namespace pursuit
