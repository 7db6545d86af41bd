/*
 * Serves map tiles out of one SQLite file through a single prepared statement. The constructor
 * does all the checking: it opens the file, reads the metadata for format, attribution and levels,
 * and prepares the tile query, so an object that exists is ready for Read. Failures on the way
 * close what was opened and throw, because a destructor does not run for an object whose
 * constructor threw. Read then binds an address, steps once and copies the bytes out under the
 * lock.
 */
#include "tiles/mbtiles_source.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace pursuit {
namespace {

// A day: a phone keeps a tile for a game and more without asking again.
constexpr int kMaxAge = 86400;

std::string Column(sqlite3_stmt* s, int i) {
  // The text is asked for before its length: the first call may convert the value, and the byte
  // count must be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : "";
}

// A level from the metadata; none when absent or not a level.
std::optional<int> Level(const std::map<std::string, std::string>& metadata, const char* name) {
  const auto it = metadata.find(name);
  // Two digits at most keep std::stoi from overflowing. "14" gives 14, while "140", "-1" and "5.0"
  // give none, as does "30" by the bound below.
  if (it == metadata.end() || it->second.empty() || it->second.size() > 2 ||
      it->second.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int level = std::stoi(it->second);
  return level <= 29 ? std::optional<int>(level) : std::nullopt;
}

}  // namespace

MbtilesSource::MbtilesSource(const std::filesystem::path& file) {
  const std::string name = file.string();
  const auto fail = [&](const std::string& why) {
    throw TileSourceError("tiles.mbtiles: " + name + ": " + why);
  };
  if (!std::filesystem::is_regular_file(file))
    fail("no such file");
  // NOMUTEX turns off SQLite's own locking of the connection, so lock_ must be held around each
  // use of it in Read.
  if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // The message belongs to the connection and is copied before closing. A failed open can still
    // leave a handle that needs closing.
    const std::string why = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    fail(why);
  }
  std::map<std::string, std::string> metadata;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT name, value FROM metadata", -1, &s, nullptr) != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db_);
    Close();
    fail("not an MBTiles file (" + why + ")");
  }
  while (sqlite3_step(s) == SQLITE_ROW)
    metadata[Column(s, 0)] = Column(s, 1);
  sqlite3_finalize(s);
  const std::string format = metadata["format"];
  if (format == "png") {
    mediaType_ = "image/png";
  } else if (format == "jpg" || format == "jpeg") {
    mediaType_ = "image/jpeg";
  } else {
    Close();
    fail("format \"" + format + "\": only raster png or jpg tiles are served");
  }
  attribution_ = metadata["attribution"];
  auto lowest = Level(metadata, "minzoom");
  auto highest = Level(metadata, "maxzoom");
  if (!lowest || !highest) {
    // Not every tool writes the levels: the tiles themselves say.
    sqlite3_prepare_v2(db_, "SELECT min(zoom_level), max(zoom_level) FROM tiles", -1, &s, nullptr);
    // Over an empty table min and max still give one row, of NULLs, which the type check turns
    // away.
    if (s && sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
      // A level the metadata did give is kept; only the absent one is filled in.
      lowest = lowest.value_or(sqlite3_column_int(s, 0));
      highest = highest.value_or(sqlite3_column_int(s, 1));
    }
    sqlite3_finalize(s);
  }
  minZoom_ = std::clamp(lowest.value_or(0), 0, 29);
  // Clamped from minZoom_ up, so the range is never inverted: levels 5 and 3 become 5 and 5.
  maxZoom_ = std::clamp(highest.value_or(0), minZoom_, 29);
  if (sqlite3_prepare_v2(db_,
                         "SELECT tile_data FROM tiles"
                         " WHERE zoom_level=? AND tile_column=? AND tile_row=?",
                         -1, &read_, nullptr) != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db_);
    Close();
    fail("no tiles table (" + why + ")");
  }
}

MbtilesSource::~MbtilesSource() {
  Close();
}

void MbtilesSource::Close() {
  // The statement goes first, since sqlite3_close refuses a connection with statements left. Both
  // calls accept null.
  sqlite3_finalize(read_);
  read_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
}

std::optional<Tile> MbtilesSource::Read(const TileAddress& tile) {
  // TMS rows: 0 is the southernmost.
  const int row = (1 << tile.z) - 1 - tile.y;
  const std::lock_guard hold(lock_);
  // Makes the statement ready again however the last read ended, as the paths that throw or find
  // nothing leave it unreset.
  sqlite3_reset(read_);
  sqlite3_bind_int(read_, 1, tile.z);
  sqlite3_bind_int(read_, 2, tile.x);
  sqlite3_bind_int(read_, 3, row);
  const int rc = sqlite3_step(read_);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE)
      throw std::runtime_error(std::string("reading a tile: ") + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(read_, 0));
  // The blob's memory lasts only until the statement is reset, so it is copied first. An empty
  // blob comes back as null.
  Tile t{std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(read_, 0))),
         mediaType_, kMaxAge};
  sqlite3_reset(read_);
  return t;
}

}  // namespace pursuit
