// The upstream's tiles kept on disk in the data folder, one file each, so that each is fetched
// once and a restart fetches nothing it has: bounded in bytes (the oldest stored go first), and
// each tile kept until the time the upstream gave.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tiles/tile_source.h"

namespace pursuit {

class TileCache {
 public:
  using Clock = std::chrono::system_clock;

  struct Entry {
    Tile tile;  // its maxAgeSeconds unset
    Clock::time_point expires;
  };

  // Takes in what the folder holds (made if absent); drops files it cannot read.
  TileCache(const std::filesystem::path& folder, std::uint64_t maxBytes);

  // None when absent or expired at `now`.
  std::optional<Entry> Find(const std::string& key, Clock::time_point now) const;
  // Replaces any tile of this key, then drops the oldest stored until the bound holds.
  void Put(const std::string& key, const Tile& tile, Clock::time_point stored,
           Clock::time_point expires);

  std::uint64_t bytes() const;

 private:
  struct Kept {
    std::uint64_t size = 0;
    std::int64_t stored = 0;  // seconds since the epoch
    std::uint64_t order = 0;  // ties of `stored` in the order they came
  };
  std::filesystem::path FileOf(const std::string& key) const;
  void Forget(std::string key);  // a copy: callers pass keys of the entries it erases

  const std::filesystem::path folder_;
  const std::uint64_t maxBytes_;
  mutable std::mutex lock_;
  std::map<std::string, Kept> kept_;
  std::set<std::tuple<std::int64_t, std::uint64_t, std::string>> byAge_;
  std::uint64_t bytes_ = 0;
  std::uint64_t next_ = 0;
};

}  // namespace pursuit
