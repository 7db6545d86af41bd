#include "platform/map_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "engine_harness.h"

namespace pursuit {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
// Metres on the ground per degree of latitude, on the mean Earth.
constexpr double kMetresPerDegree = 6'371'000 * kDegree;

double GroundMetres(GeoPoint a, GeoPoint b) {
  const double north = (b.latitude - a.latitude) * kMetresPerDegree;
  const double east =
      (b.longitude - a.longitude) * kMetresPerDegree * std::cos(a.latitude * kDegree);
  return std::hypot(north, east);
}

// The slippy-map tile grid, as the tile servers define it.
std::pair<int, int> TileOf(GeoPoint p, int zoom) {
  const double n = std::pow(2.0, zoom);
  const double phi = p.latitude * kDegree;
  return {static_cast<int>(std::floor((p.longitude + 180) / 360 * n)),
          static_cast<int>(std::floor((1 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2 * n))};
}

GeoPoint TileCorner(double x, double y, int zoom) {
  const double n = std::pow(2.0, zoom);
  return {std::atan(std::sinh(std::numbers::pi * (1 - 2 * y / n))) / kDegree, x / n * 360 - 180};
}

class MapViewTest : public ::testing::Test {
 protected:
  MapViewTest() {
    h.LoadScene("Game", [&](Scene& s) {
      map = &s.CreateRoot("Map").AddComponent<MapView>();
      GameObject& eye = s.CreateRoot("Main Camera");
      eye.tag = "MainCamera";
      camera = &eye.AddComponent<Camera>();
    });
  }
  testing::EngineHarness h;
  MapView* map = nullptr;
  Camera* camera = nullptr;
};

TEST_F(MapViewTest, PlacesAndReadsBackToACentimetre) {
  const GeoPoint centre{55.0057, 11.96343};
  const GeoPoint points[] = {
      centre, {55.0102, 11.96343}, {55.0057, 12.0}, {54.98, 11.91}, {55.05, 12.05}};
  for (int zoom = 14; zoom <= 19; ++zoom) {
    for (const float scale : {1.0f, 0.01f, 0.003f}) {
      map->transform().localScale = {scale, scale, scale};
      map->transform().localPosition = {2, -3, 0};
      map->UpdateMap(centre.latitude, centre.longitude, static_cast<float>(zoom));
      EXPECT_EQ(map->zoom(), zoom);
      for (const GeoPoint& p : points) {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " scale " << scale << " at "
                                          << p.latitude << ", " << p.longitude);
        const Vec3 world = map->GeoToWorldPosition(p.latitude, p.longitude);
        EXPECT_EQ(world.z, 0);  // flat terrain
        EXPECT_LT(GroundMetres(p, map->WorldToGeoPosition(world)), 0.01);
      }
    }
  }
}

TEST_F(MapViewTest, MapUnitsAreGroundMetresAtTheCentre) {
  map->UpdateMap(50, 20, 15);
  map->transform().localScale = {0.01f, 0.01f, 0.01f};
  map->transform().localPosition = {10, 20, 5};
  const double north = 100 / kMetresPerDegree;
  const double east = north / std::cos(50 * kDegree);
  EXPECT_EQ(map->GeoToWorldPosition(50, 20), (Vec3{10, 20, 5}));
  const Vec3 n = map->GeoToWorldPosition(50 + north, 20);
  const Vec3 e = map->GeoToWorldPosition(50, 20 + east);
  // 100 m is one world unit at a scale of 0.01; north is +y and east is +x.
  EXPECT_NEAR(n.x, 10, 1e-4);
  EXPECT_NEAR(n.y, 21, 2e-3);
  EXPECT_NEAR(e.x, 11, 2e-3);
  EXPECT_NEAR(e.y, 20, 1e-4);
  EXPECT_EQ(map->TerrainHeight(50, 20), 0);
}

TEST_F(MapViewTest, TilesCoverTheViewWithTheirAddresses) {
  const GeoPoint centre{55.0057, 11.96343};
  map->UpdateMap(centre.latitude, centre.longitude, 14);
  camera->orthographicSize = 100;
  auto tiles = map->TilesInView(*camera);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].url, "/tiles/14/8736/5181.png");
  EXPECT_EQ(TileOf(centre, 14), std::make_pair(8736, 5181));
  // Its corners in the world are the grid's corners, and a tile at 55 degrees is about 1403 m
  // across on the ground.
  const MapTile& t = tiles[0];
  EXPECT_LT(GroundMetres(map->WorldToGeoPosition(t.southWest), TileCorner(8736, 5182, 14)), 0.01);
  EXPECT_LT(GroundMetres(map->WorldToGeoPosition(t.northEast), TileCorner(8737, 5181, 14)), 0.01);
  EXPECT_NEAR(t.northEast.x - t.southWest.x, 1403, 1);
  EXPECT_LT(t.southWest.x, 0);
  EXPECT_GT(t.northEast.y, 0);

  // A wider, turned view: every tile the view's corners fall in, and no more than its square.
  camera->orthographicSize = 1000;
  camera->transform().localRotation = 30;
  camera->transform().localPosition = {300, -200, -10};
  tiles = map->TilesInView(*camera);
  std::set<std::pair<int, int>> got;
  for (const MapTile& tile : tiles) {
    got.insert({tile.x, tile.y});
    EXPECT_EQ(tile.zoom, 14);
    EXPECT_EQ(tile.url,
              "/tiles/14/" + std::to_string(tile.x) + "/" + std::to_string(tile.y) + ".png");
  }
  EXPECT_EQ(got.size(), tiles.size());
  const Vec2 screen = h.engine().screenSize();
  for (const float sx : {0.0f, screen.x}) {
    for (const float sy : {0.0f, screen.y}) {
      const GeoPoint corner = map->WorldToGeoPosition(camera->ScreenToWorldPoint({sx, sy, 0}));
      EXPECT_TRUE(got.contains(TileOf(corner, 14))) << sx << ", " << sy;
    }
  }
  EXPECT_LE(tiles.size(), 9u);
}

TEST_F(MapViewTest, ZoomAndTemplateComeFromTheTileServer) {
  map->tileServer.urlTemplate = "http://127.0.0.1:8080/{z}/{y}/{x}/{z}.png";
  map->tileServer.attribution = "Local tiles";
  map->tileServer.minZoom = 3;
  map->tileServer.maxZoom = 17;
  struct Case {
    float asked;
    int used;
  };
  for (const Case& c : {Case{1, 3}, Case{14.7f, 14}, Case{25, 17}}) {
    map->UpdateMap(0.1, 0.1, c.asked);
    EXPECT_EQ(map->zoom(), c.used);
  }
  // A configuration beyond what the tile grid holds is kept within it.
  map->tileServer.minZoom = -4;
  map->tileServer.maxZoom = 40;
  for (const Case& c : {Case{-2, 0}, Case{35, 30}, Case{NAN, 0}}) {
    map->UpdateMap(0.1, 0.1, c.asked);
    EXPECT_EQ(map->zoom(), c.used);
  }
  map->tileServer.minZoom = 3;
  map->tileServer.maxZoom = 17;
  map->UpdateMap(0.1, 0.1, 3);
  camera->orthographicSize = 10;
  const auto tiles = map->TilesInView(*camera);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].url, "http://127.0.0.1:8080/3/3/4/3.png");
  EXPECT_EQ(map->attribution(), "Local tiles");
}

TEST_F(MapViewTest, AViewTooLargeForTheZoomGetsNoTiles) {
  map->UpdateMap(55, 12, 19);
  camera->orthographicSize = 100'000;
  EXPECT_TRUE(map->TilesInView(*camera).empty());
  // Round the antimeridian the columns wrap.
  map->UpdateMap(0, 179.999, 2);
  camera->orthographicSize = 1000;
  camera->transform().localPosition = {};
  camera->transform().localRotation = 0;
  std::set<int> columns;
  for (const MapTile& t : map->TilesInView(*camera))
    columns.insert(t.x);
  EXPECT_EQ(columns, (std::set<int>{0, 3}));
}

TEST_F(MapViewTest, TheDrawnTileLevelFollowsTheCamerasScale) {
  // The game's map: one world unit is 10 m; at 55 degrees a level-14 tile is about 1403 m, so
  // on a 1,920 px tall screen with a camera 50 units high it would be about 2,694 px tall.
  map->transform().localScale = {0.1f, 0.1f, 1};
  map->UpdateMap(55.0057, 11.96343, 14);
  struct Case {
    float orthographicSize;
    int maxZoom;
    int level;  // the level whose tiles are 256 to 512 px tall
  };
  for (const Case& c : {Case{50, 19, 17}, Case{500, 19, 14}, Case{5000, 19, 10}, Case{50, 16, 16},
                        Case{5, 19, 19}}) {
    SCOPED_TRACE(::testing::Message() << "size " << c.orthographicSize << " max " << c.maxZoom);
    map->tileServer.maxZoom = c.maxZoom;
    camera->orthographicSize = c.orthographicSize;
    const int level = map->ZoomForView(*camera, 1920);
    EXPECT_EQ(level, c.level);
    const auto tiles = map->TilesInView(*camera, level);
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles[0].zoom, c.level);
    const float tilePixels =
        (tiles[0].northEast.y - tiles[0].southWest.y) * 1920 / (2 * c.orthographicSize);
    if (c.maxZoom == 19 && c.orthographicSize > 5) {
      EXPECT_GT(tilePixels, 256);
      EXPECT_LE(tilePixels, 512);
    }
    // The placement of the world does not move with the drawn level.
    EXPECT_EQ(map->zoom(), 14);
    EXPECT_EQ(map->GeoToWorldPosition(55.0057, 11.96343), (Vec3{0, 0, 0}));
  }
  // A view of a whole town still gets tiles, where level 14 would need too many.
  camera->orthographicSize = 20000;
  map->tileServer.maxZoom = 19;
  EXPECT_TRUE(map->TilesInView(*camera).empty());
  EXPECT_FALSE(map->TilesInView(*camera, map->ZoomForView(*camera, 1920)).empty());
}

}  // namespace
}  // namespace pursuit
