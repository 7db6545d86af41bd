// The clean-up of old games on PostgreSQL against a write that holds one of them: the deletion
// waits for it and then takes its rows too, so nothing of a deleted game is left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "pg_test_schema.h"
#include "store/pg_store.h"

namespace pursuit {
namespace {

using testing::PgTestSchema;

TEST(PgCleanUpTest, AWriteHoldingAnOldGameCommitsBeforeItsRowsAreDeleted) {
  PgTestSchema schema;
  PgStore store(schema.url(), 2);
  const UtcInstant created(std::chrono::seconds(1'800'000'000));
  store.Write([&](StoreTransaction& t) {
    GameRow g;
    g.id = "old";
    g.code = "OLDGM";
    g.createdBy = "c0000000-0000-4000-8000-000000000001";
    g.createdByName = "Rm94";
    g.parameters = "{}";
    g.createdAt = created;
    t.InsertGame(g);  // a lobby never started
  });

  // A late ping of the game, as a write holds it: the game locked, the row in, not committed.
  PgConnection writer(schema.url());
  const std::string writerPid = writer.Exec("SELECT pg_backend_pid()").Text(0, 0);
  writer.Exec("BEGIN");
  writer.Exec("SELECT id FROM games WHERE id = 'old' FOR UPDATE");
  writer.Exec(
      "INSERT INTO pings(ping_id,game_id,player_id,ping_type,x,y,created)"
      " VALUES('late','old','p',0,0,0,0)");

  std::int64_t deleted = -1;
  std::thread cleanUp([&] {
    store.Write([&](StoreTransaction& t) {
      deleted = t.DeleteGames(created, created + std::chrono::seconds(1));
    });
  });
  // Once the clean-up waits for the writer, the writer commits.
  PgConnection watcher(schema.url());
  while (watcher
             .Exec("SELECT count(*) FROM pg_stat_activity WHERE " + writerPid +
                   " = ANY(pg_blocking_pids(pid))")
             .Int(0, 0) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  writer.Exec("COMMIT");
  cleanUp.join();

  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(watcher.Exec("SELECT count(*) FROM games").Int(0, 0), 0);
  EXPECT_EQ(watcher.Exec("SELECT count(*) FROM pings").Int(0, 0), 0);
}

}  // namespace
}  // namespace pursuit
