// The slippy-map tile server the map view draws from, as the configuration names it.
#pragma once

#include <string>

namespace pursuit {

struct TileServer {
  // Tile address with {z}, {x} and {y} in it: the backend's own tiles unless configured.
  std::string urlTemplate = "/tiles/{z}/{x}/{y}.png";
  // The credit line the tile source asks to show with its tiles.
  std::string attribution;
  int minZoom = 0;
  int maxZoom = 19;
};

}  // namespace pursuit
