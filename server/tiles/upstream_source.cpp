/*
 * Serves tiles from the disk cache and fills it from the upstream service. Read tries the cache,
 * then the play area test, then a fetch shared by all who ask for that tile; Fetch downloads,
 * checks and stores it. Cached tiles skip the play area test, which limits only new downloads.
 */
#include "tiles/upstream_source.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "tiles/play_area_reach.h"
#include "tiles/tile_download.h"

namespace pursuit {
namespace {

constexpr auto kDefaultLifetime = std::chrono::hours(24 * 7);
constexpr int kPhoneMaxAge = 86400;  // at most a day on the phone, within the upstream's lifetime

// The search goes on behind the inserted value, so a value that contains the field itself can't
// make the loop endless.
std::string Fill(std::string text, const std::string& field, const std::string& value) {
  for (auto at = text.find(field); at != std::string::npos;
       at = text.find(field, at + value.size()))
    text.replace(at, field.size(), value);
  return text;
}

// The bytes are a PNG or a JPEG as the answer says: nothing else is served from our origin.
bool IsImage(const std::string& contentType, const std::string& bytes) {
  // Drops parameters: "image/png; q=1" becomes "image/png". The exact comparison works because
  // DownloadTile has put the type in lower case.
  const std::string type = contentType.substr(0, contentType.find(';'));
  if (type == "image/png")
    return bytes.starts_with("\x89PNG\r\n\x1a\n");
  if (type == "image/jpeg")
    return bytes.starts_with("\xff\xd8");
  return false;
}

}  // namespace

// userAgent_ and cache_ read the members, not the moved-from parameters. This relies on settings_
// and needs_ being declared before them in the class.
UpstreamSource::UpstreamSource(UpstreamSettings settings, Needs needs)
    : settings_(std::move(settings)),
      needs_(std::move(needs)),
      userAgent_("Pursuit/1 pursuit-server (the Pursuit chase game; contact: " + settings_.contact +
                 ")"),
      cache_(needs_.cacheFolder, settings_.cacheBytes) {
  // libcurl's global set-up runs once in the process, however many sources are made, and before
  // this source's first transfer.
  static std::once_flag curl;
  std::call_once(curl, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::optional<Tile> UpstreamSource::Cached(const TileAddress& tile) const {
  const auto now = needs_.now();
  auto entry = cache_.Find(tile.Key(), now);
  if (!entry)
    return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(entry->expires - now);
  // The phone gets the time left in the cache, at most a day: 2 hours left gives 7200, 3 days left
  // gives 86400.
  entry->tile.maxAgeSeconds =
      static_cast<int>(std::clamp<long long>(left.count(), 0, kPhoneMaxAge));
  return std::move(entry->tile);
}

std::optional<Tile> UpstreamSource::Read(const TileAddress& tile) {
  if (auto cached = Cached(tile))
    return cached;
  if (!NearAnyPlayArea(tile, needs_.playAreas()))
    return std::nullopt;
  return fetches_.Get(tile.Key(), [&] { return Fetch(tile); });
}

std::optional<Tile> UpstreamSource::Fetch(const TileAddress& tile) {
  // Another ask may have fetched it between our look and our turn.
  if (auto cached = Cached(tile))
    return cached;
  std::string url = Fill(settings_.urlTemplate, "{z}", std::to_string(tile.z));
  url = Fill(url, "{x}", std::to_string(tile.x));
  url = Fill(url, "{y}", std::to_string(tile.y));
  // The key goes in last, so text in it that looks like {x} is not replaced.
  url = Fill(url, "{key}", settings_.apiKey);
  std::string error;
  const auto got = DownloadTile(url, userAgent_, error);
  if (!got) {
    needs_.log("upstream tile " + tile.Key() + ": " + error);
    return std::nullopt;
  }
  if (got->status != 200 || !IsImage(got->contentType, got->bytes)) {
    needs_.log("upstream tile " + tile.Key() + ": answered " + std::to_string(got->status) +
               " with " + (got->contentType.empty() ? "no type" : got->contentType.substr(0, 60)) +
               ", not an image; not served");
    return std::nullopt;
  }
  const auto now = needs_.now();
  const auto lifetime = got->lifetime.value_or(kDefaultLifetime);
  Tile t{got->bytes, got->contentType.substr(0, got->contentType.find(';')),
         static_cast<int>(std::min<long long>(lifetime.count(), kPhoneMaxAge))};
  // The cache keeps the tile for the full upstream lifetime, while the phone's share was capped at
  // a day above.
  cache_.Put(tile.Key(), t, now, now + lifetime);
  return t;
}

}  // namespace pursuit
