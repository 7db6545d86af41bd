// The slippy street map under the game: Web Mercator placement around a centre and the tiles a
// camera view needs, which the front end loads and draws (without them: a plain background).
#pragma once

#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/vector_math.h"
#include "protocol/tile_server.h"

namespace pursuit {

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
};

// One tile of the tile server's grid and where it lies in the world.
struct MapTile {
  int zoom = 0;
  int x = 0;
  int y = 0;
  // World positions of the tile's south-west and north-east corners.
  Vec3 southWest{};
  Vec3 northEast{};
  std::string url;
};

// The map's own units are metres on the ground at its centre; the object's scale turns them
// into world units (a scale of 0.01 draws 100 m as one unit). The map lies in the object's
// x-y plane, north up, with the terrain height along z.
class MapView : public Component {
 public:
  TileServer tileServer;

  void SetCenterLatitudeLongitude(double latitude, double longitude);
  // Centres the map on a point and draws it at a zoom level (kept in the server's range).
  void UpdateMap(double latitude, double longitude, float zoomLevel);
  double centerLatitude() const { return center_.latitude; }
  double centerLongitude() const { return center_.longitude; }
  int zoom() const { return zoom_; }

  // Metres above sea level; this map is flat.
  float TerrainHeight(double /*latitude*/, double /*longitude*/) const { return 0; }
  // The world position of a point, standing on the terrain.
  Vec3 GeoToWorldPosition(double latitude, double longitude) const;
  GeoPoint WorldToGeoPosition(Vec3 world) const;

  // The tiles that cover what the camera shows (at any turn of the camera), with their
  // addresses. Empty when the view would need more than kMaxTiles.
  static constexpr int kMaxTiles = 256;
  std::vector<MapTile> TilesInView(const Camera& camera) const {
    return TilesInView(camera, zoom_);
  }
  // The same at another tile level; the map's placement of the world stays as it is.
  std::vector<MapTile> TilesInView(const Camera& camera, int zoom) const;
  // The tiles round a view centred on eye, orthographicSize high (half the height, in world
  // units) and aspect wide, at any turn.
  std::vector<MapTile> TilesAround(Vec3 eye, float orthographicSize, float aspect, int zoom) const;
  // The tile level (in the server's range) at which one tile covers between tilePixels and
  // twice that on a screen screenHeight pixels tall showing orthographicSize world units above
  // its centre: the level a front end draws at, so that tiles stay sharp and few whatever the
  // camera's size.
  int ZoomForView(float orthographicSize, float screenHeight, float tilePixels = 256) const;
  int ZoomForView(const Camera& camera, float screenHeight, float tilePixels = 256) const {
    return ZoomForView(camera.orthographicSize, screenHeight, tilePixels);
  }
  // The credit to show with the tiles.
  const std::string& attribution() const { return tileServer.attribution; }

 private:
  // Map units of a point, and back.
  Vec2 ToLocal(double latitude, double longitude) const;
  GeoPoint FromLocal(Vec2 local) const;
  // Metres in the Web Mercator plane per metre on the ground at the centre.
  double Stretch() const;

  GeoPoint center_{};
  int zoom_ = 0;
};

}  // namespace pursuit
