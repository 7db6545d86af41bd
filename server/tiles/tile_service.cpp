/*
 * Turns a request into a tile answer by checking the method, then the path and level, then asking
 * the source. After the method check, each failure is the same 404. ClientMap tells the client the
 * level range to ask for, taken from the same source.
 */
#include "tiles/tile_service.h"

#include <algorithm>

#include "http/content_etag.h"
#include "http/query_string.h"

namespace pursuit {
TileService::TileService(std::unique_ptr<TileSource> source) : source_(std::move(source)) {}

HttpAnswer TileService::Serve(const HttpQuery& query) const {
  if (query.method != "GET" && query.method != "HEAD") {
    HttpAnswer a = HttpAnswer::Text(405, "use GET");
    a.headers.emplace_back("Allow", "GET, HEAD");
    return a;
  }
  const auto target = SplitRequestTarget(query.target);
  if (!source_ || !target)
    return HttpAnswer::Text(404, "no such tile");
  const auto tile = ParseTilePath(target->path, source_->minZoom(), source_->maxZoom());
  if (!tile)
    return HttpAnswer::Text(404, "no such tile");
  std::optional<Tile> found = source_->Read(*tile);
  if (!found)
    return HttpAnswer::Text(404, "no such tile");
  HttpAnswer a;
  const std::string etag = ContentETag(found->bytes);
  a.headers = {{"Content-Type", found->mediaType},
               {"ETag", etag},
               {"Cache-Control", "public, max-age=" + std::to_string(found->maxAgeSeconds)}};
  // The ETag comes from the bytes, so the tile is read even for a 304; only sending the body is
  // saved.
  if (query.ifNoneMatch == etag) {
    a.status = 304;
    return a;
  }
  a.body = std::move(found->bytes);
  return a;
}

nlohmann::ordered_json TileService::ClientMap(const std::string& origin) const {
  // The client draws levels up to 22; without a source it asks for the one world tile alone.
  constexpr int kClientDeepest = 22;
  const int lowest = source_ ? std::min(source_->minZoom(), kClientDeepest) : 0;
  // std::clamp needs its lower bound not above its upper one, which capping lowest at 22 ensures.
  // Levels 3 to 25 are announced as 3 to 22.
  const int highest = source_ ? std::clamp(source_->maxZoom(), lowest, kClientDeepest) : 0;
  return {{"urlTemplate", origin + "/tiles/{z}/{x}/{y}.png"},
          {"attribution", source_ ? source_->attribution() : ""},
          {"minZoom", lowest},
          {"maxZoom", highest}};
}

}  // namespace pursuit
