/*
 * Keeps tiles as files and an index of them in memory: kept_ finds a key's size and age, byAge_
 * orders the same entries from the oldest, and bytes_ is the sum of their sizes. The three must
 * change together, which Put and Forget do under the lock. The constructor rebuilds them from the
 * files' headers. Expiry is judged only in Find, so an expired tile keeps its file and its share
 * of the bound until it is replaced or pushed out.
 */
#include "tiles/tile_cache.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

namespace pursuit {
namespace {

// Each file: one header line "pursuit-tile STORED EXPIRES MEDIATYPE" (seconds since the epoch),
// then the tile's bytes.
constexpr const char* kMagic = "pursuit-tile";
constexpr const char* kSuffix = ".tile";

std::int64_t Seconds(TileCache::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

struct Header {
  std::int64_t stored = 0;
  std::int64_t expires = 0;
  std::string mediaType;
};

std::optional<Header> ReadHeader(std::istream& in) {
  std::string line;
  // Reading the whole line leaves the stream at the first byte of the tile, where Find goes on.
  if (!std::getline(in, line))
    return std::nullopt;
  std::istringstream fields(line);
  std::string magic;
  Header h;
  // Fields are split at whitespace, so a media type must have none.
  if (!(fields >> magic >> h.stored >> h.expires >> h.mediaType) || magic != kMagic)
    return std::nullopt;
  return h;
}

}  // namespace

TileCache::TileCache(const std::filesystem::path& folder, std::uint64_t maxBytes)
    : folder_(folder), maxBytes_(maxBytes) {
  std::filesystem::create_directories(folder_);
  std::vector<std::tuple<std::int64_t, std::string, std::uint64_t>> found;
  for (const auto& file : std::filesystem::directory_iterator(folder_)) {
    std::error_code ec;
    const std::string name = file.path().filename().string();
    std::ifstream in(file.path(), std::ios::binary);
    const auto header = in ? ReadHeader(in) : std::nullopt;
    if (!name.ends_with(kSuffix) || !header || !file.is_regular_file(ec)) {
      std::filesystem::remove_all(file.path(), ec);  // a write cut short, or not ours
      continue;
    }
    // Keys are "z/x/y", files "z-x-y.tile".
    std::string key = name.substr(0, name.size() - std::string_view(kSuffix).size());
    std::replace(key.begin(), key.end(), '-', '/');
    found.emplace_back(header->stored, key, file.file_size(ec));
  }
  // Oldest first, so next_ is handed out by age. Tiles stored in the same second fall in order of
  // their keys.
  std::sort(found.begin(), found.end());
  for (const auto& [stored, key, size] : found) {
    kept_[key] = {size, stored, next_};
    byAge_.emplace(stored, next_++, key);
    bytes_ += size;
  }
  while (bytes_ > maxBytes_ && !byAge_.empty())
    Forget(std::get<2>(*byAge_.begin()));
}

std::filesystem::path TileCache::FileOf(const std::string& key) const {
  std::string name = key;
  std::replace(name.begin(), name.end(), '/', '-');
  return folder_ / (name + kSuffix);
}

std::optional<TileCache::Entry> TileCache::Find(const std::string& key,
                                                Clock::time_point now) const {
  {
    // The lock covers the index alone, so a slow disk read holds up no one. If the file is removed
    // in between, it fails to open and the answer is none.
    const std::lock_guard hold(lock_);
    if (!kept_.count(key))
      return std::nullopt;
  }
  std::ifstream in(FileOf(key), std::ios::binary);
  const auto header = in ? ReadHeader(in) : std::nullopt;
  // A tile is gone from its very second of expiry: one expiring at 100 is not found at 100.
  if (!header || header->expires <= Seconds(now))
    return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return Entry{{std::move(bytes).str(), header->mediaType, 0},
               Clock::time_point(std::chrono::seconds(header->expires))};
}

void TileCache::Put(const std::string& key, const Tile& tile, Clock::time_point stored,
                    Clock::time_point expires) {
  const std::string header = std::string(kMagic) + " " + std::to_string(Seconds(stored)) + " " +
                             std::to_string(Seconds(expires)) + " " + tile.mediaType + "\n";
  // Counts the header too, to match the file size that the constructor takes after a restart.
  const std::uint64_t size = header.size() + tile.bytes.size();
  const std::lock_guard hold(lock_);
  // A tile larger than the whole bound would push out every other tile and then itself.
  if (size > maxBytes_)
    return;
  const auto file = FileOf(key);
  // Written beside its final place and renamed once complete, so a failed write leaves the old
  // tile and its entry as they were. The name does not end in kSuffix, so a leftover is dropped at
  // the next start.
  const auto temporary = std::filesystem::path(file.string() + ".new");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << header << tile.bytes;
    if (!out.flush())
      throw std::runtime_error("the tile cache cannot write " + temporary.string());
  }
  // Takes the old tile's size and age out first; otherwise its bytes would be counted twice and
  // its place in byAge_ would stay behind.
  Forget(key);
  std::filesystem::rename(temporary, file);
  kept_[key] = {size, Seconds(stored), next_};
  byAge_.emplace(Seconds(stored), next_++, key);
  bytes_ += size;
  // Ends at the latest with an empty index, where bytes_ is 0.
  while (bytes_ > maxBytes_)
    Forget(std::get<2>(*byAge_.begin()));
}

// Put calls this with lock_ held, so it must not take the lock itself.
void TileCache::Forget(std::string key) {
  const auto it = kept_.find(key);
  if (it == kept_.end())
    return;
  // Finds the entry by its exact triple, so stored and order in kept_ must be those put into
  // byAge_.
  byAge_.erase({it->second.stored, it->second.order, key});
  bytes_ -= it->second.size;
  kept_.erase(it);
  std::error_code ec;
  std::filesystem::remove(FileOf(key), ec);
}

std::uint64_t TileCache::bytes() const {
  const std::lock_guard hold(lock_);
  return bytes_;
}

}  // namespace pursuit
