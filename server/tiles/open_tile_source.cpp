#include "tiles/open_tile_source.h"

#include "tiles/mbtiles_source.h"

namespace pursuit {

std::unique_ptr<TileSource> OpenTileSource(const TileSettings& settings,
                                           const TileSourceNeeds& needs) {
  if (!settings.mbtiles.empty())
    return std::make_unique<MbtilesSource>(settings.mbtiles);
  (void)needs;
  return nullptr;
}

}  // namespace pursuit
