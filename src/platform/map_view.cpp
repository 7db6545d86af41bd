/*
 * Places latitudes and longitudes on a flat map and works out which tiles cover a view. A point
 * goes from degrees to Web Mercator metres, is divided by the stretch at the centre to give ground
 * metres, and passes through the object's transform into world units; the way back undoes these
 * steps in reverse. Placement depends on the stored centre and the transform, so world positions
 * taken before the centre moves no longer match the map afterwards. The zoom level affects the
 * choice of tiles, not placement.
 */
#include "platform/map_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/transform.h"

namespace pursuit {
namespace {

// The Web Mercator sphere and the latitudes where its square world ends.
constexpr double kEarthRadius = 6'378'137;
constexpr double kMaxLatitude = 85.05112877980659;
constexpr double kHalfWorld = std::numbers::pi * kEarthRadius;
constexpr int kDeepestZoom = 30;

double Radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

double Degrees(double radians) {
  return radians * 180 / std::numbers::pi;
}

double MercatorX(double longitude) {
  return kEarthRadius * Radians(longitude);
}

// The clamp keeps the logarithm finite at the poles. At the limit latitude the result equals
// kHalfWorld, so the world is as tall as it is wide.
double MercatorY(double latitude) {
  const double phi = Radians(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
  return kEarthRadius * std::log(std::tan(std::numbers::pi / 4 + phi / 2));
}

// Into [-180, 180), so that the map stays continuous around its centre.
double WrapLongitude(double longitude) {
  return longitude - 360 * std::floor((longitude + 180) / 360);
}

// The search resumes after the inserted number, so replaced text is not scanned again. A template
// without the key comes back unchanged.
std::string Fill(std::string text, const std::string& key, int value) {
  const std::string number = std::to_string(value);
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + number.size()))
    text.replace(at, key.size(), number);
  return text;
}

}  // namespace

void MapView::SetCenterLatitudeLongitude(double latitude, double longitude) {
  center_ = {std::clamp(latitude, -kMaxLatitude, kMaxLatitude), WrapLongitude(longitude)};
}

void MapView::UpdateMap(double latitude, double longitude, float zoomLevel) {
  SetCenterLatitudeLongitude(latitude, longitude);
  // The server's range, within what the tile grid's whole numbers hold (2^30 tiles a side).
  const int lowest = std::clamp(tileServer.minZoom, 0, kDeepestZoom);
  // Taking lowest as the lower bound keeps std::clamp valid when minZoom exceeds maxZoom; the
  // minimum then wins.
  const int highest = std::clamp(tileServer.maxZoom, lowest, kDeepestZoom);
  // A level of 15.9 becomes 15. NaN and infinity count as 0, and clamping before the cast keeps
  // the conversion to int in range.
  const float level = std::isfinite(zoomLevel) ? std::floor(zoomLevel) : 0.0f;
  zoom_ =
      static_cast<int>(std::clamp(level, static_cast<float>(lowest), static_cast<float>(highest)));
}

// The factor is 1 at the equator and 2 at 60 degrees. The clamp on the centre's latitude keeps the
// cosine above zero, so callers can divide by it.
double MapView::Stretch() const {
  return 1 / std::cos(Radians(center_.latitude));
}

Vec2 MapView::ToLocal(double latitude, double longitude) const {
  // The difference is wrapped, not the two longitudes: with the centre at 179.9, a point at -179.9
  // gives -359.8, which becomes 0.2 degrees east instead of almost a whole turn west.
  const double dLon = WrapLongitude(longitude - center_.longitude);
  const double x = MercatorX(dLon) / Stretch();
  const double y = (MercatorY(latitude) - MercatorY(center_.latitude)) / Stretch();
  return {static_cast<float>(x), static_cast<float>(y)};
}

GeoPoint MapView::FromLocal(Vec2 local) const {
  const double x = local.x * Stretch();
  const double y = local.y * Stretch() + MercatorY(center_.latitude);
  // Inverts the logarithm and tangent of MercatorY; the centre's Mercator height was added back
  // above because ToLocal subtracts it.
  const double latitude = Degrees(2 * std::atan(std::exp(y / kEarthRadius)) - std::numbers::pi / 2);
  return {latitude, WrapLongitude(center_.longitude + Degrees(x / kEarthRadius))};
}

Vec3 MapView::GeoToWorldPosition(double latitude, double longitude) const {
  const Vec2 local = ToLocal(latitude, longitude);
  return transform().TransformPoint({local.x, local.y, TerrainHeight(latitude, longitude)});
}

GeoPoint MapView::WorldToGeoPosition(Vec3 world) const {
  const Vec3 local = transform().InverseTransformPoint(world);
  return FromLocal({local.x, local.y});
}

int MapView::ZoomForView(float orthographicSize, float screenHeight, float tilePixels) const {
  const int lowest = std::clamp(tileServer.minZoom, 0, kDeepestZoom);
  const int highest = std::clamp(tileServer.maxZoom, lowest, kDeepestZoom);
  const double unitsPerMetre = std::abs(transform().lossyScale().y);
  const double pixelsPerUnit = orthographicSize > 0 ? screenHeight / (2 * orthographicSize) : 0;
  // On screen, a level-0 tile spans the world's ground metres at the centre's latitude.
  const double worldPixels = 2 * kHalfWorld / Stretch() * unitsPerMetre * pixelsPerUnit;
  // The negated comparisons also catch NaN. A zero scale, size or height leaves no level to
  // compute, so the current zoom is used, held in the server's range.
  if (!(worldPixels > 0) || !(tilePixels > 0) || !std::isfinite(worldPixels))
    return std::clamp(zoom_, lowest, highest);
  // Each level halves a tile's ground size, hence the logarithm. At the equator, with scale 0.01,
  // size 5 and a 1000 pixel screen, a metre is one pixel and the world about 40,075,017 pixels;
  // divided by 256 that gives log2 of about 17.26, so level 17, whose tiles are about 306 pixels
  // wide.
  const double level = std::floor(std::log2(worldPixels / tilePixels));
  return static_cast<int>(
      std::clamp(level, static_cast<double>(lowest), static_cast<double>(highest)));
}

std::vector<MapTile> MapView::TilesInView(const Camera& camera, int zoom) const {
  return TilesAround(camera.transform().position(), camera.orthographicSize, camera.aspect(), zoom);
}

// The reach is half the view's diagonal: size 3 with aspect 4/3 gives 5.
std::vector<MapTile> MapView::TilesAround(Vec3 eye, float orthographicSize, float aspect,
                                          int zoom) const {
  // A square round the view's circumcircle covers it at any turn of the camera.
  const float reach = orthographicSize * std::sqrt(1 + aspect * aspect);
  zoom = std::clamp(zoom, 0, kDeepestZoom);
  const int n = 1 << zoom;
  const double tileMetres = 2 * kHalfWorld / n;
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  // All four corners are converted because a turned map object can make any of them the extreme
  // one in map coordinates.
  for (const float dx : {-reach, reach}) {
    for (const float dy : {-reach, reach}) {
      const Vec3 local = transform().InverseTransformPoint({eye.x + dx, eye.y + dy, eye.z});
      // Mercator metres from the world's west and north edges.
      const double mx = local.x * Stretch() + MercatorX(center_.longitude) + kHalfWorld;
      // Tile rows count from the north edge downwards, so the northward axis is flipped here.
      const double my = kHalfWorld - (local.y * Stretch() + MercatorY(center_.latitude));
      minX = std::min(minX, mx);
      maxX = std::max(maxX, mx);
      minY = std::min(minY, my);
      maxY = std::max(maxY, my);
    }
  }
  const double firstX = std::floor(minX / tileMetres);
  const double lastX = std::floor(maxX / tileMetres);
  // Rows are cut to the grid, while columns may run below 0 or past n - 1 where the view crosses
  // the 180th meridian.
  const double firstY = std::max(0.0, std::floor(minY / tileMetres));
  const double lastY = std::min(n - 1.0, std::floor(maxY / tileMetres));
  // The count is checked in double before any tile is built. A view wholly beyond the north or
  // south edge leaves lastY below firstY and yields nothing.
  if (!std::isfinite(firstX) || !std::isfinite(lastX) || lastY < firstY ||
      (lastX - firstX + 1) * (lastY - firstY + 1) > kMaxTiles) {
    return {};
  }
  std::vector<MapTile> tiles;
  const double originX = MercatorX(center_.longitude) + kHalfWorld;
  const double originY = kHalfWorld - MercatorY(center_.latitude);
  // Turns a grid corner into a world position, by the same centre and stretch as ToLocal.
  auto corner = [&](double tx, double ty) {
    const double x = (tx * tileMetres - originX) / Stretch();
    const double y = (originY - ty * tileMetres) / Stretch();
    return transform().TransformPoint({static_cast<float>(x), static_cast<float>(y), 0});
  };
  for (double ty = firstY; ty <= lastY; ++ty) {
    for (double tx = firstX; tx <= lastX; ++tx) {
      MapTile tile;
      tile.zoom = zoom;
      // Columns repeat round the world; rows end at the poles.
      tile.x = static_cast<int>(tx - n * std::floor(tx / n));
      tile.y = static_cast<int>(ty);
      // The corners use the unwrapped column, so a tile across the meridian lies beside its
      // neighbours: with n = 4, tx = -1 loads column 3 but is placed just west of column 0. South
      // is ty + 1 because rows grow southwards.
      tile.southWest = corner(tx, ty + 1);
      tile.northEast = corner(tx + 1, ty);
      tile.url =
          Fill(Fill(Fill(tileServer.urlTemplate, "{z}", tile.zoom), "{x}", tile.x), "{y}", tile.y);
      tiles.push_back(std::move(tile));
    }
  }
  return tiles;
}

}  // namespace pursuit
