// Tiles from an upstream tile service the operator chose, through a disk cache in the data
// folder: each tile fetched once and kept for the upstream's lifetime (7 days when it gives
// none), at most 2 fetches at once, one fetch for all asks of a tile, a User-Agent with the
// game's name and the operator's contact, and only levels of the settings' range and tiles near
// the play areas of open and running games. The API key stays in here: it is in no answer and
// no log line.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/store_records.h"
#include "tiles/shared_fetches.h"
#include "tiles/tile_cache.h"
#include "tiles/tile_settings.h"
#include "tiles/tile_source.h"

namespace pursuit {

class UpstreamSource : public TileSource {
 public:
  using Clock = TileCache::Clock;
  struct Needs {
    std::filesystem::path cacheFolder;
    std::function<std::vector<PlayArea>()> playAreas;
    std::function<void(const std::string&)> log;
    std::function<Clock::time_point()> now = Clock::now;
  };

  UpstreamSource(UpstreamSettings settings, Needs needs);

  int minZoom() const override { return settings_.minZoom; }
  int maxZoom() const override { return settings_.maxZoom; }
  const std::string& attribution() const override { return settings_.attribution; }
  std::optional<Tile> Read(const TileAddress& tile) override;

  // Asks now waiting for a fetch (their tile's, or a free turn).
  std::size_t waiting() const { return fetches_.waiting(); }

  static constexpr unsigned kFetchesAtOnce = 2;

 private:
  std::optional<Tile> Fetch(const TileAddress& tile);
  std::optional<Tile> Cached(const TileAddress& tile) const;

  const UpstreamSettings settings_;
  const Needs needs_;
  const std::string userAgent_;
  TileCache cache_;
  SharedFetches fetches_{kFetchesAtOnce};
};

}  // namespace pursuit
