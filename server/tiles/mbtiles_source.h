// Tiles from an MBTiles file: the SQLite tile format that offline map tools write. Raster PNG or
// JPEG only (its `format` metadata is checked when it opens); rows are stored from the south.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "tiles/tile_source.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pursuit {

class MbtilesSource : public TileSource {
 public:
  // Opens the file read-only; throws TileSourceError when it cannot serve from it.
  explicit MbtilesSource(const std::filesystem::path& file);
  ~MbtilesSource() override;

  int minZoom() const override { return minZoom_; }
  int maxZoom() const override { return maxZoom_; }
  const std::string& attribution() const override { return attribution_; }
  std::optional<Tile> Read(const TileAddress& tile) override;

 private:
  void Close();

  sqlite3* db_ = nullptr;
  std::mutex lock_;  // one statement, one connection: reads take turns
  sqlite3_stmt* read_ = nullptr;
  std::string mediaType_;
  std::string attribution_;
  int minZoom_ = 0;
  int maxZoom_ = 0;
};

}  // namespace pursuit
