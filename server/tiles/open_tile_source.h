// The tile source the settings choose: the MBTiles file when one is set, else the upstream
// service when one is set, else none.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/store_records.h"
#include "tiles/tile_settings.h"
#include "tiles/tile_source.h"

namespace pursuit {

struct TileSourceNeeds {
  std::filesystem::path dataDir;  // the upstream's disk cache lives here
  // The areas of the open and running games: only tiles near them are fetched upstream.
  std::function<std::vector<PlayArea>()> playAreas;
  std::function<void(const std::string&)> log;  // one line, never holding the API key
};

// Null for none; throws TileSourceError for a source that cannot serve.
std::unique_ptr<TileSource> OpenTileSource(const TileSettings& settings,
                                           const TileSourceNeeds& needs);

}  // namespace pursuit
