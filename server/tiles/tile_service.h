// The map tiles at /tiles/{z}/{x}/{y}.png on the server's own origin, from its tile source (or
// none: every tile 404, and the map is the plain ground). Each tile goes out with an ETag and a
// cache lifetime, so that a phone fetches it once in a game.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "http/http_exchange.h"
#include "tiles/tile_source.h"

namespace pursuit {

class TileService {
 public:
  // `source` may be null: no tiles.
  explicit TileService(std::unique_ptr<TileSource> source);

  // For a path under /tiles/ (IsTilePath): 404 for anything but a tile the source has.
  HttpAnswer Serve(const HttpQuery& query) const;

  // The client configuration's "map" for tiles from this server, `origin` being
  // "https://host:port" (or "" for the page's own origin), the attribution from the source.
  nlohmann::ordered_json ClientMap(const std::string& origin) const;

 private:
  std::unique_ptr<TileSource> source_;
};

}  // namespace pursuit
