// The slippy-map tile server the map view draws from, as the configuration names it.
#pragma once

#include <string>

namespace pursuit {

struct TileServer {
  // Tile address with {z}, {x} and {y} in it.
  std::string urlTemplate = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
  // The credit line the tile server's usage policy asks to show with its tiles.
  std::string attribution = "© OpenStreetMap contributors";
  int minZoom = 0;
  int maxZoom = 19;
};

}  // namespace pursuit
