/*
 * Turns the tile settings into a ready source. A set MBTiles path wins even when an upstream
 * template is set too, and the needs then go unused.
 */
#include "tiles/open_tile_source.h"

#include "tiles/mbtiles_source.h"
#include "tiles/upstream_source.h"

namespace pursuit {

std::unique_ptr<TileSource> OpenTileSource(const TileSettings& settings,
                                           const TileSourceNeeds& needs) {
  if (!settings.mbtiles.empty())
    return std::make_unique<MbtilesSource>(settings.mbtiles);
  if (!settings.upstream.urlTemplate.empty())
    return std::make_unique<UpstreamSource>(
        settings.upstream,
        UpstreamSource::Needs{needs.dataDir / "tile-cache", needs.playAreas, needs.log});
  return nullptr;
}

}  // namespace pursuit
