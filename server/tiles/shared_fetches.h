// Fetches of tiles from an upstream service: at most a few at once, and one for every ask of one
// tile while it runs (the others wait for it and share its result).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tiles/tile_source.h"

namespace pursuit {

class SharedFetches {
 public:
  explicit SharedFetches(unsigned atOnce) : atOnce_(atOnce) {}

  using Fetch = std::function<std::optional<Tile>()>;
  // Runs `fetch` for `key` unless one runs for it already, in which case its result is shared.
  // An exception from `fetch` reaches every ask waiting for it as no tile, and passes on.
  std::optional<Tile> Get(const std::string& key, const Fetch& fetch);

  // Asks now waiting: for another's fetch of their tile, or for a free turn.
  std::size_t waiting() const;

 private:
  struct Pending {
    bool done = false;
    std::optional<Tile> result;
  };

  const unsigned atOnce_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  unsigned running_ = 0;
  std::size_t waiting_ = 0;
  std::map<std::string, std::shared_ptr<Pending>, std::less<>> inFlight_;
};

}  // namespace pursuit
