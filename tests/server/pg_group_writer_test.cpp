// The PostgreSQL store's writes that wait on no thread, on a real cluster: queued while their
// game is held elsewhere, they land many to a transaction, in the order they came, each
// answered only after its commit.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "pg_test_schema.h"
#include "store/pg_store.h"

namespace pursuit {
namespace {

using testing::PgTestSchema;

GameRow Game(const std::string& id) {
  GameRow g;
  g.id = id;
  g.code = "GRPWR";
  g.createdBy = "c0000000-0000-4000-8000-000000000001";
  g.createdByName = "Rm94";
  g.parameters = "{}";
  return g;
}

TEST(PgGroupWriterTest, WritesQueuedTogetherShareATransactionAndKeepTheirOrder) {
  PgTestSchema schema;
  PgStore store(schema.url(), 4);
  store.Write([](StoreTransaction& t) { t.InsertGame(Game("g")); });

  // Another connection holds the game: every writer's first group waits for it.
  PgConnection holder(schema.url());
  holder.Exec("BEGIN");
  holder.Exec("SELECT id FROM games WHERE id = 'g' FOR UPDATE");
  constexpr int kWrites = 20;
  std::vector<std::promise<bool>> answered(kWrites);
  for (int i = 0; i < kWrites; ++i) {
    store.WriteGameAsync(
        "g",
        [i](StoreTransaction& t) {
          ASSERT_TRUE(t.LockGame("g"));
          TracePoint p;
          p.x = i;
          p.time = UtcInstant(std::chrono::seconds(i));
          t.AppendTracePoint("g", "p", p);
        },
        [&, i](std::exception_ptr error) {
          // Committed before it is answered: another connection sees it.
          const auto seen =
              PgConnection(schema.url())
                  .Exec("SELECT count(*) FROM trace_points WHERE x = " + std::to_string(i))
                  .Int(0, 0);
          answered[i].set_value(!error && seen == 1);
        });
  }
  holder.Exec("COMMIT");
  for (int i = 0; i < kWrites; ++i)
    EXPECT_TRUE(answered[i].get_future().get()) << i;

  PgConnection conn(schema.url());
  // One game's writes go to one writer: its first group took what had come when it woke, the
  // rest came after in groups of up to eight, so at most 1 + 3 transactions.
  const auto transactions =
      conn.Exec("SELECT count(DISTINCT xmin::text) FROM trace_points").Int(0, 0);
  EXPECT_LE(transactions, 4);
  // In the order they came, across groups too: the table's own sequence follows the times.
  const PgResult order = conn.Exec("SELECT x FROM trace_points ORDER BY seq");
  ASSERT_EQ(order.Rows(), kWrites);
  for (int i = 0; i < kWrites; ++i)
    EXPECT_EQ(order.Int(i, 0), i);
}

}  // namespace
}  // namespace pursuit
