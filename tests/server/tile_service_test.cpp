// The map tiles from an MBTiles file the test writes: each tile at its slippy-map address (rows
// stored from the south), every malformed or out-of-range path 404, ETags for revalidation,
// and the client configuration that points the map at them.
#include "tiles/tile_service.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <fstream>

#include "answer_header.h"
#include "engine_harness.h"
#include "http/served_client_config.h"
#include "tiles/mbtiles_source.h"

namespace pursuit {
namespace {

using testing::Header;

void PutChunk(std::string& png, const char* type, const std::string& data) {
  const auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      png.push_back(static_cast<char>((v >> shift) & 0xff));
  };
  be32(static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  be32(static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A one-pixel RGB PNG of one colour.
std::string SolidPng(unsigned char r, unsigned char g, unsigned char b) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13));
  const unsigned char row[] = {0, r, g, b};
  unsigned char packed[64];
  uLongf size = sizeof packed;
  compress(packed, &size, row, sizeof row);
  PutChunk(png, "IDAT", std::string(reinterpret_cast<char*>(packed), size));
  PutChunk(png, "IEND", "");
  return png;
}

struct StoredTile {
  int z, column, tmsRow;
  std::string bytes;
};

// An MBTiles file with this metadata and these tiles.
void WriteMbtiles(const std::filesystem::path& file,
                  const std::vector<std::pair<std::string, std::string>>& metadata,
                  const std::vector<StoredTile>& tiles) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE metadata (name text, value text);"
               "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer,"
               " tile_data blob);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES (?, ?)", -1, &s, nullptr);
  for (const auto& [name, value] : metadata) {
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &s, nullptr);
  for (const StoredTile& t : tiles) {
    sqlite3_bind_int(s, 1, t.z);
    sqlite3_bind_int(s, 2, t.column);
    sqlite3_bind_int(s, 3, t.tmsRow);
    sqlite3_bind_blob(s, 4, t.bytes.data(), static_cast<int>(t.bytes.size()), SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
}

HttpQuery Get(const std::string& target, const std::string& ifNoneMatch = "") {
  return {"GET", target, "", "", ifNoneMatch};
}

class TileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Levels 0 to 2; the metadata names none, so the tiles say.
    std::vector<StoredTile> stored;
    for (const auto& [z, x, y, colour] : kTiles)
      stored.push_back({z, x, (1 << z) - 1 - y, SolidPng(colour[0], colour[1], colour[2])});
    WriteMbtiles(file, {{"format", "png"}, {"attribution", "© Park survey 2026"}}, stored);
  }

  struct Known {
    int z, x, y;
    std::array<unsigned char, 3> colour;
  };
  // Slippy-map addresses (rows from the north) and their colours: the north and south rows of
  // a level differ, so a row read without flipping finds the other colour (or nothing).
  static constexpr Known kTiles[] = {
      {0, 0, 0, {10, 20, 30}},    {1, 0, 0, {200, 0, 0}},    {1, 0, 1, {0, 200, 0}},
      {1, 1, 0, {0, 0, 200}},     {1, 1, 1, {200, 200, 0}},  {2, 3, 0, {1, 2, 3}},
      {2, 3, 3, {250, 250, 250}}, {2, 1, 2, {90, 100, 110}},
  };

  testing::TempDir dir;
  std::filesystem::path file = dir.path() / "park.mbtiles";
};

TEST_F(TileServiceTest, EachTileComesFromItsAddressWithRowsFlipped) {
  const TileService tiles(std::make_unique<MbtilesSource>(file));
  for (const auto& [z, x, y, colour] : kTiles) {
    const std::string path =
        "/tiles/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
    SCOPED_TRACE(path);
    const HttpAnswer a = tiles.Serve(Get(path));
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body, SolidPng(colour[0], colour[1], colour[2]));
    EXPECT_EQ(Header(a, "Content-Type"), "image/png");
    EXPECT_EQ(Header(a, "Cache-Control"), "public, max-age=86400");
    const std::string etag = Header(a, "ETag");
    ASSERT_FALSE(etag.empty());
    // The phone's copy is current: no body again.
    const HttpAnswer again = tiles.Serve(Get(path, etag));
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    EXPECT_EQ(Header(again, "ETag"), etag);
  }
  EXPECT_EQ(tiles.Serve(Get("/tiles/0/0/0.png", "\"stale\"")).status, 200);
  // Two tiles of different colours have different tags.
  EXPECT_NE(Header(tiles.Serve(Get("/tiles/1/0/0.png")), "ETag"),
            Header(tiles.Serve(Get("/tiles/1/0/1.png")), "ETag"));
  EXPECT_EQ(tiles.Serve({"POST", "/tiles/0/0/0.png", "", "", ""}).status, 405);
}

TEST_F(TileServiceTest, MalformedAndOutOfRangePathsAre404) {
  const TileService tiles(std::make_unique<MbtilesSource>(file));
  for (const char* path : {"/tiles/2/0/0.png",   // in range, but not in the file
                           "/tiles/1/2/0.png",   // x = 2^z
                           "/tiles/1/0/2.png",   // y = 2^z
                           "/tiles/3/0/0.png",   // deeper than the file's levels
                           "/tiles/-1/0/0.png",  // a sign
                           "/tiles/1/-0/0.png",     "/tiles/1/+1/0.png",
                           "/tiles/01/0/0.png",  // a leading zero: one address per tile
                           "/tiles/1/0x1/0.png",    "/tiles/1/1e0/0.png",
                           "/tiles/1/0/0.5.png",    "/tiles/99999999999999999999/0/0.png",
                           "/tiles/1/0/0.jpg",      "/tiles/1/0/0",
                           "/tiles/1/0/0.png/",     "/tiles/1/0/0/0.png",
                           "/tiles/1/0.png",        "/tiles//0/0.png",
                           "/tiles/1/ 0/0.png",     "/tiles/",
                           "/tiles/../client.json", "/tiles/1/0/%00.png",
                           "/tiles/a/b/c.png"}) {
    SCOPED_TRACE(path);
    const HttpAnswer a = tiles.Serve(Get(path));
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(Header(a, "Content-Type"), "text/plain; charset=utf-8");
  }
  EXPECT_EQ(tiles.Serve(Get("/tiles/1/1/1.png?v=2")).status, 200);  // a query is no part of it
  // Without a source every tile is 404, and the client asks for the world tile alone.
  const TileService none(nullptr);
  EXPECT_EQ(none.Serve(Get("/tiles/0/0/0.png")).status, 404);
  EXPECT_EQ(none.ClientMap("").dump(),
            R"({"urlTemplate":"/tiles/{z}/{x}/{y}.png","attribution":"","minZoom":0,"maxZoom":0})");
}

TEST_F(TileServiceTest, AFileThatCannotServeRasterTilesIsRefusedAtStart) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> metadata;
    const char* named;
  };
  const Case cases[] = {
      {"vector.mbtiles", {{"format", "pbf"}}, "format \"pbf\""},
      {"webp.mbtiles", {{"format", "webp"}}, "format \"webp\""},
      {"unnamed.mbtiles", {{"name", "no format"}}, "format \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteMbtiles(dir.path() / c.name, c.metadata, {});
    try {
      MbtilesSource source(dir.path() / c.name);
      ADD_FAILURE() << "opened";
    } catch (const TileSourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  std::ofstream(dir.path() / "text.mbtiles") << "not a database at all, just some text\n";
  EXPECT_THROW(MbtilesSource(dir.path() / "text.mbtiles"), TileSourceError);
  EXPECT_THROW(MbtilesSource(dir.path() / "absent.mbtiles"), TileSourceError);
  // JPEG tiles are served as JPEG, within the levels the metadata names.
  WriteMbtiles(dir.path() / "photo.mbtiles",
               {{"format", "jpg"}, {"minzoom", "1"}, {"maxzoom", "1"}},
               {{0, 0, 0, "zero"}, {1, 0, 1, "\xff\xd8 north-west"}});
  const TileService photos(std::make_unique<MbtilesSource>(dir.path() / "photo.mbtiles"));
  EXPECT_EQ(photos.Serve(Get("/tiles/0/0/0.png")).status, 404);
  const HttpAnswer a = photos.Serve(Get("/tiles/1/0/0.png"));
  EXPECT_EQ(a.body, "\xff\xd8 north-west");
  EXPECT_EQ(Header(a, "Content-Type"), "image/jpeg");
}

TEST_F(TileServiceTest, TheClientConfigurationPointsTheMapAtTheServer) {
  const TileService tiles(std::make_unique<MbtilesSource>(file));
  const auto written =
      ClientConfigForServer(PURSUIT_SHIPPED_CONFIG, "game.example:8443", "/api", "/data/cert.pem",
                            tiles.ClientMap("https://game.example:8443"));
  EXPECT_EQ(written["baseUrl"], "https://game.example:8443/api");
  EXPECT_EQ(written["map"].dump(),
            R"({"urlTemplate":"https://game.example:8443/tiles/{z}/{x}/{y}.png",)"
            R"("attribution":"© Park survey 2026","minZoom":0,"maxZoom":2})");
  // The page's copy: tiles from wherever the page came from, no file of the server named.
  const ServedClientConfig served(ClientConfigForServer(PURSUIT_SHIPPED_CONFIG, "game.example:8443",
                                                        "/api", "", tiles.ClientMap("")));
  const HttpAnswer a = served.Serve(Get("/client.json"));
  ASSERT_EQ(a.status, 200);
  const auto doc = nlohmann::json::parse(a.body);
  EXPECT_EQ(doc["map"]["urlTemplate"], "/tiles/{z}/{x}/{y}.png");
  EXPECT_EQ(doc["map"]["attribution"], "© Park survey 2026");
  EXPECT_EQ(doc["caFile"], "");
  EXPECT_EQ(Header(a, "Cache-Control"), "no-cache");
  const std::string etag = Header(a, "ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(served.Serve(Get("/client.json", etag)).status, 304);
  // Gzipped for a browser that takes it, under a tag of its own.
  HttpQuery gzip = Get("/client.json");
  gzip.acceptEncoding = "gzip, deflate, br";
  const HttpAnswer zipped = served.Serve(gzip);
  EXPECT_EQ(Header(zipped, "Content-Encoding"), "gzip");
  EXPECT_EQ(Header(zipped, "Cache-Control"), "no-cache");
  EXPECT_LT(zipped.body.size(), a.body.size());
  const std::string zippedTag = Header(zipped, "ETag");
  EXPECT_NE(zippedTag, etag);
  gzip.ifNoneMatch = zippedTag;
  EXPECT_EQ(served.Serve(gzip).status, 304);
  gzip.ifNoneMatch = etag;
  EXPECT_EQ(served.Serve(gzip).status, 200);
  // The shipped file itself names no public tile server.
  const auto shipped = nlohmann::json::parse(std::ifstream(PURSUIT_SHIPPED_CONFIG));
  EXPECT_EQ(shipped["map"]["urlTemplate"], "https://localhost:8443/tiles/{z}/{x}/{y}.png");
}

}  // namespace
}  // namespace pursuit
