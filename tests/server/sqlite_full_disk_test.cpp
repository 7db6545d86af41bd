// The SQLite store on a disk that fills up: a real tmpfs of a few MiB as the data folder. The
// log must not take the whole disk, a full disk must be reported by the health check until there
// is room again, and a clean stop leaves no log behind.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine_harness.h"
#include "steady_path_writes.h"
#include "store/sqlite_store.h"

namespace pursuit {
namespace {

// A tmpfs of `mebibytes` mounted for the test's life.
class SmallDisk {
 public:
  explicit SmallDisk(int mebibytes) : path_(dir_.path() / "disk") {
    std::filesystem::create_directories(path_);
    const std::string options = "size=" + std::to_string(mebibytes) + "m";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_)
      error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_)
      ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

  // Writes `name` until the disk refuses more, in blocks of `blockBytes`.
  void Fill(const std::string& name, std::size_t blockBytes = 64 * 1024) {
    std::ofstream out(path_ / name, std::ios::binary);
    const std::string block(blockBytes, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
  }

 private:
  testing::TempDir dir_;
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string error_;
};

#define MOUNT_OR_SKIP(disk)                                                        \
  do {                                                                             \
    if (!(disk).mounted()) {                                                       \
      if (::geteuid() != 0)                                                        \
        GTEST_SKIP() << "mounting a tmpfs needs root";                             \
      FAIL() << "mounting a tmpfs at " << (disk).path() << ": " << (disk).error(); \
    }                                                                              \
  } while (0)

GameRow Game(const std::string& id, std::string parameters = "{}") {
  GameRow g;
  g.id = id;
  g.code = id.substr(0, 5);
  g.parameters = std::move(parameters);
  return g;
}

// Game "g1" with player "p1", written by a store closed again: their pages are in the file
// itself, and the log is gone.
PlayerRow StoreOnePlayer(const std::filesystem::path& file) {
  PlayerRow player;
  player.gameId = "g1";
  player.playerId = "p1";
  SqliteStore store(file, "full");
  store.Write([&](StoreTransaction& t) {
    t.InsertGame(Game("g1"));
    player.joinOrder = t.NextJoinOrder();
    t.InsertPlayer(player);
  });
  return player;
}

// On a disk smaller than the log's limit, writes go on after the disk is full: the log is started
// again as soon as a write finds no room for it, and so it reuses the space it holds.
TEST(SqliteFullDiskTest, WritesGoOnWhenTheLogFillsADiskSmallerThanItsLimit) {
  SmallDisk disk(8);
  MOUNT_OR_SKIP(disk);
  const auto file = disk.path() / "pursuit.db";
  auto store = std::make_unique<SqliteStore>(file, "normal", SqliteStore::kDefaultLogLimitBytes);
  testing::AddSteadyGame(*store);
  const int failed = testing::WriteSteadily(*store);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(store->Healthy());
  std::size_t points = 0;
  store->Read([&](StoreTransaction& t) { points = t.ListTrace("g1", "p7").size(); });
  EXPECT_EQ(points, std::size_t{testing::kSteadyPoints});
  // A clean stop copies the log into the file and removes it, which takes room on the disk.
  store.reset();
  EXPECT_FALSE(std::filesystem::exists(disk.path() / "pursuit.db-wal"));
}

// When something else fills the disk, a write that needs the log to grow is the first to learn
// of it: the log is then started again at once, and takes that write and the ones after into
// the space it already holds. The rows written lie in pages the file already has, so the copy
// before the restart needs no room either.
TEST(SqliteFullDiskTest, ALogThatFindsTheDiskFullIsStartedAgainAtOnce) {
  SmallDisk disk(8);
  MOUNT_OR_SKIP(disk);
  const auto file = disk.path() / "pursuit.db";
  PlayerRow player = StoreOnePlayer(file);
  SqliteStore store(file, "full");
  const auto move = [&](int k) {
    store.Write([&](StoreTransaction& t) {
      player.x = k;
      t.UpdatePlayer(player);
    });
  };
  for (int k = 0; k < 50; ++k)
    move(k);
  disk.Fill("filler");
  int failed = 0;
  for (int k = 0; k < 1000; ++k) {
    try {
      move(k);
    } catch (const StoreError&) {
      ++failed;
    }
  }
  EXPECT_EQ(failed, 0);
  std::optional<PlayerRow> stored;
  store.Read([&](StoreTransaction& t) { stored = t.FindPlayer("g1", "p1"); });
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->x, 999);
}

// Whether a copy of the database file alone, without its log, holds the game: what the
// checkpointer has copied into the file. The copy goes to `scratch`, off the small disk.
bool GameInDatabaseFile(const std::filesystem::path& file, const std::string& gameId,
                        const std::filesystem::path& scratch) {
  const auto copy = scratch / "copy.db";
  std::filesystem::remove(scratch / "copy.db-wal");
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  bool found = false;
  if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM games WHERE id='" + gameId + "'";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      found = sqlite3_column_int(s, 0) == 1;
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return found;
}

// A restart that the checkpointer prepared but a reader of an old state held up is done with
// once a full disk has the writer start the log again at once: the checkpointer goes back to
// copying the log into the file, instead of waiting for a restart that is no longer coming.
TEST(SqliteFullDiskTest, AfterTheLogIsStartedAgainForAFullDiskItIsCopiedIntoTheFileAgain) {
  SmallDisk disk(8);
  MOUNT_OR_SKIP(disk);
  testing::TempDir scratch;
  const auto file = disk.path() / "pursuit.db";
  PlayerRow player = StoreOnePlayer(file);
  // Reopened, every page the writes below change is already in the file: no copy needs room.
  SqliteStore store(file, "full", SqliteStore::kMinLogLimitBytes);
  const auto move = [&](int k) {
    store.Write([&](StoreTransaction& t) {
      player.x = k;
      t.UpdatePlayer(player);
    });
  };

  std::mutex mutex;
  std::condition_variable changed;
  bool reading = false;
  bool released = false;
  bool readDone = false;
  std::thread reader([&] {
    store.Read([&](StoreTransaction& t) {
      t.FindGame("g1");
      std::unique_lock lock(mutex);
      reading = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    });
    std::lock_guard lock(mutex);
    readDone = true;
    changed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return reading; });
  }
  // Past the limit of 1 MiB, some 250 frames: the restart is asked for and prepared, and each
  // try waits for the reader in vain.
  for (int k = 0; k < 280; ++k)
    move(k);
  // To the last page, so that the log's next frame finds no room.
  disk.Fill("filler");
  disk.Fill("filler-pages", 4096);
  // The reader lets go from inside the next write, on the writer's thread: after the writer's
  // last try of the restart, and before this write finds the disk full and has the log started
  // again at once.
  store.Write([&](StoreTransaction& t) {
    {
      std::unique_lock lock(mutex);
      released = true;
      changed.notify_all();
      changed.wait(lock, [&] { return readDone; });
    }
    player.x = 280;
    t.UpdatePlayer(player);
  });
  reader.join();
  std::filesystem::remove(disk.path() / "filler");
  std::filesystem::remove(disk.path() / "filler-pages");

  store.Write([&](StoreTransaction& t) { t.InsertGame(Game("marker")); });
  bool inFile = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!inFile && std::chrono::steady_clock::now() < until) {
    inFile = GameInDatabaseFile(file, "marker", scratch.path());
    if (!inFile)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(inFile) << "the log is no longer copied into the file";
}

// A write the disk has no room for fails; until one has room again the store says it is not
// healthy, and it finds out by itself when room is made, with no other write to show it.
TEST(SqliteFullDiskTest, TheStoreIsUnhealthyWhileTheDiskIsFullAndWellOnceThereIsRoom) {
  SmallDisk disk(8);
  MOUNT_OR_SKIP(disk);
  const auto file = disk.path() / "pursuit.db";
  SqliteStore store(file, "full", SqliteStore::kMinLogLimitBytes);
  store.Write([&](StoreTransaction& t) { t.InsertGame(Game("small")); });
  EXPECT_TRUE(store.Healthy());

  disk.Fill("filler");
  // Some 2 MiB of pages: more than the log already holds, so even a log started again has no
  // room for them.
  const std::string large(2 << 20, 'x');
  EXPECT_THROW(store.Write([&](StoreTransaction& t) { t.InsertGame(Game("large", large)); }),
               StoreError);
  EXPECT_FALSE(store.Healthy());
  EXPECT_FALSE(store.Healthy()) << "idle, the disk is still full";

  std::filesystem::remove(disk.path() / "filler");
  EXPECT_TRUE(store.Healthy());
  store.Write([&](StoreTransaction& t) { t.InsertGame(Game("large", large)); });
  bool found = false;
  store.Read([&](StoreTransaction& t) { found = t.FindGame("large").has_value(); });
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pursuit
