// One slippy-map tile, as the path /tiles/{z}/{x}/{y}.png names it (rows counted from the north).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pursuit {

struct TileAddress {
  int z = 0;
  int x = 0;
  int y = 0;

  bool operator==(const TileAddress&) const = default;
  // "z/x/y": the key of the tile in caches.
  std::string Key() const;
};

// Whether the path is under /tiles/, the tile server's own.
bool IsTilePath(std::string_view path);

// The tile of a path "/tiles/Z/X/Y.png" with Z from minZoom to maxZoom and 0 <= X, Y < 2^Z, each
// a plain whole number (digits only, no leading zero); none for anything else.
std::optional<TileAddress> ParseTilePath(std::string_view path, int minZoom, int maxZoom);

// The tile's edges in degrees (Web Mercator).
struct TileBounds {
  double west = 0;
  double east = 0;
  double south = 0;
  double north = 0;
};
TileBounds BoundsOf(const TileAddress& tile);

}  // namespace pursuit
