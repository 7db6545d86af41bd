// Schema versioning on PostgreSQL: each step once, in order, also when instances start together.
#include "store/pg_schema.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pg_test_schema.h"

namespace pursuit {
namespace {

using testing::PgTestSchema;

// The schema version is the number of steps done. Each step leaves a row, so the log tells how
// often it ran; the second one could run twice without an error, and only its count would show it.
const std::vector<std::string_view> kSteps = {
    "CREATE TABLE log (step integer); INSERT INTO log VALUES (1)",
    "INSERT INTO log VALUES (2)",
};

// The condition is pasted into the SQL as it stands, so pass only literals; "true" counts every
// row.
std::int64_t Count(PgConnection& conn, const std::string& where) {
  return conn.Exec("SELECT count(*) FROM log WHERE " + where).Int(0, 0);
}

TEST(PgSchemaTest, EachStepRunsOnceAcrossStarts) {
  PgTestSchema schema;
  PgConnection conn(schema.url());
  EXPECT_EQ(PgSchemaVersion(conn), 0);
  // Plays an older program that knows one step. The longer list then has to run only the second,
  // and the repeat after it nothing.
  MigratePgSchema(conn, {kSteps[0]});
  EXPECT_EQ(PgSchemaVersion(conn), 1);
  MigratePgSchema(conn, kSteps);
  MigratePgSchema(conn, kSteps);
  EXPECT_EQ(PgSchemaVersion(conn), 2);
  EXPECT_EQ(Count(conn, "step = 1"), 1);
  EXPECT_EQ(Count(conn, "step = 2"), 1);
}

TEST(PgSchemaTest, InstancesStartingTogetherMigrateOnce) {
  PgTestSchema schema;
  std::vector<std::thread> starts;
  for (int i = 0; i < 4; ++i) {
    // Each thread stands for a server with its own connection. An exception that leaves a thread
    // ends the whole test program, so a clash over CREATE TABLE cannot go unnoticed.
    starts.emplace_back([&] {
      PgConnection conn(schema.url());
      MigratePgSchema(conn, kSteps);
    });
  }
  for (std::thread& t : starts)
    t.join();
  PgConnection conn(schema.url());
  EXPECT_EQ(Count(conn, "true"), 2);
}

TEST(PgSchemaTest, ANewerDatabaseIsRefused) {
  PgTestSchema schema;
  PgConnection conn(schema.url());
  MigratePgSchema(conn, kSteps);
  try {
    // The database is at version 2 and this list knows one step, so it must be refused and not
    // lowered to 1.
    MigratePgSchema(conn, {kSteps[0]});
    FAIL() << "an older program took a newer database";
  } catch (const PgError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
  EXPECT_EQ(PgSchemaVersion(conn), 2);
}

}  // namespace
}  // namespace pursuit
