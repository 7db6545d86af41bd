// Where the server's map tiles come from: an MBTiles file or an upstream tile service.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "tiles/tile_address.h"

namespace pursuit {

// A tile source that cannot be used as set (an unreadable file, a format not served): the
// server does not start.
class TileSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Tile {
  std::string bytes;
  std::string mediaType;  // image/png or image/jpeg
  int maxAgeSeconds = 0;  // how long a phone may keep it without asking again
};

class TileSource {
 public:
  virtual ~TileSource() = default;

  // The levels it serves; a path outside them is refused before Read.
  virtual int minZoom() const = 0;
  virtual int maxZoom() const = 0;
  // The credit line its tiles are shown with.
  virtual const std::string& attribution() const = 0;

  // None: there is no such tile (or it may not be fetched). Called from many threads at once.
  virtual std::optional<Tile> Read(const TileAddress& tile) = 0;
};

}  // namespace pursuit
