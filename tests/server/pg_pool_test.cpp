// The libpq layer against a real cluster: parameters stay values, errors keep their codes,
// the pool's limit and its recovery from a dropped connection, the retry of a lost race.
#include "store/pg_pool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "pg_test_schema.h"

namespace pursuit {
namespace {

using testing::PgTestSchema;

// The name identifies the prepared statement within a connection, so two statements with different
// SQL need different names.
const PgStatement kInsertNote{"test_insert_note", "INSERT INTO notes (body) VALUES ($1)"};
// With a plain = a null body would match nothing, as NULL = NULL is not true in SQL. IS NOT
// DISTINCT FROM counts the null row as well.
const PgStatement kCountNotes{"test_count_notes",
                              "SELECT count(*) FROM notes WHERE body IS NOT DISTINCT FROM $1"};

class PgPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs after `schema` is built, on a connection that closes at the end of the statement.
    // UNIQUE is what lets the tests below provoke an error whenever they insert a body twice.
    PgConnection(schema.url()).Exec("CREATE TABLE notes (body text UNIQUE)");
  }
  PgTestSchema schema;
};

TEST_F(PgPoolTest, ParametersAreValuesNeverSql) {
  PgConnection conn(schema.url());
  const std::vector<PgParam> bodies = {std::string("plain"), std::string("it's"),
                                       std::string("x'); DROP TABLE notes; --"), std::nullopt};
  for (const PgParam& body : bodies)
    conn.Run(kInsertNote, {body});
  // Counts only after all four are in, so a body that had run as SQL would have done its damage by
  // now. UNIQUE does not stand in the way of the null one.
  for (const PgParam& body : bodies) {
    EXPECT_EQ(conn.Run(kCountNotes, {body}).Int(0, 0), 1) << body.value_or("NULL");
  }
  EXPECT_EQ(conn.Exec("SELECT count(*) FROM notes").Int(0, 0), 4);
}

TEST_F(PgPoolTest, ErrorsKeepTheirState) {
  PgConnection conn(schema.url());
  conn.Run(kInsertNote, {std::string("once")});
  try {
    // No transaction is open, so the failed insert undoes only itself and the connection can go
    // on.
    conn.Run(kInsertNote, {std::string("once")});
    FAIL() << "a duplicate went in";
  } catch (const PgError& e) {
    EXPECT_TRUE(e.UniqueViolation()) << e.what();
    // A duplicate would fail the same way on every attempt, so it must not be taken for a lost
    // race that is worth running again.
    EXPECT_FALSE(e.Retryable());
  }
  // The statement stays prepared and usable after a failure.
  conn.Run(kInsertNote, {std::string("twice")});
  EXPECT_EQ(conn.Exec("SELECT count(*) FROM notes").Int(0, 0), 2);
}

// Sent together, answered in order; the first error is the one thrown, what came after it did
// not run, and the connection serves on.
TEST_F(PgPoolTest, StatementsSentTogetherAnswerInOrder) {
  PgConnection conn(schema.url());
  const PgStatement count{"test_count_all_notes", "SELECT count(*) FROM notes"};
  std::vector<PgResult> results = conn.RunTogether(
      {{kInsertNote, {std::string("a")}}, {kInsertNote, {std::string("b")}}, {count, {}}});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[1].Affected(), 1);
  EXPECT_EQ(results[2].Int(0, 0), 2);
  try {
    conn.RunTogether({{kInsertNote, {std::string("c")}},
                      {kInsertNote, {std::string("a")}},
                      {kInsertNote, {std::string("d")}}});
    FAIL() << "a duplicate went in";
  } catch (const PgError& e) {
    EXPECT_TRUE(e.UniqueViolation()) << e.what();
  }
  // The three were one transaction: none of them is left.
  EXPECT_EQ(conn.Run(count).Int(0, 0), 2);
}

TEST(PgConnectionTest, ABadUrlFailsWithAMessage) {
  try {
    // Nothing is expected to listen on port 1 of the local machine, and the timeout bounds the
    // wait if the attempt is not refused at once.
    PgConnection conn("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2");
    FAIL() << "connected to nothing";
  } catch (const PgError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot connect to PostgreSQL"), std::string::npos);
  }
}

TEST_F(PgPoolTest, NoMoreConnectionsThanItsSize) {
  PgPool pool(schema.url(), 2);
  PgPool::Lease a = pool.Acquire();
  PgPool::Lease b = pool.Acquire();
  // Both places are taken, so this waits out its 50 ms and then throws instead of opening a third
  // connection.
  EXPECT_THROW(pool.Acquire(std::chrono::milliseconds(50)), PgError);
  { PgPool::Lease moved = std::move(b); }
  // The connection of `b` went to `moved` and came back to the pool when that ended. `b` is still
  // in scope but empty, and must not give back the same connection again later.
  PgPool::Lease c = pool.Acquire(std::chrono::milliseconds(50));
  EXPECT_EQ(c->Exec("SELECT 1").Int(0, 0), 1);
}

TEST_F(PgPoolTest, AConnectionTheServerDroppedIsReplaced) {
  PgPool pool(schema.url(), 1);
  int pid = 0;
  {
    PgPool::Lease conn = pool.Acquire();
    pid = static_cast<int>(conn->Exec("SELECT pg_backend_pid()").Int(0, 0));
  }
  // Ends the server's side of the idle connection from outside the pool, which gets no call that
  // tells it.
  PgConnection(schema.url()).Exec("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
  {
    PgPool::Lease conn = pool.Acquire();
    // The lease still holds the dead connection, and the first statement on it is what finds out.
    EXPECT_THROW(conn->Exec("SELECT 1"), PgError);
  }
  // The pool has one place, so this succeeds only if the broken connection gave its place up when
  // its lease ended. The new process id shows that it was not handed out again.
  PgPool::Lease fresh = pool.Acquire(std::chrono::milliseconds(2000));
  EXPECT_NE(fresh->Exec("SELECT pg_backend_pid()").Int(0, 0), pid);
}

// Every idle connection of the pool lost at once, as when the database restarts: the next
// transactions run on fresh ones instead of failing.
TEST_F(PgPoolTest, TransactionsGoOnAfterTheServerDroppedEveryIdleConnection) {
  PgPool pool(schema.url(), 2);
  {
    // Both leases are held at once so that the pool really opens two connections. Their process
    // ids are read before the statement that ends them is sent.
    PgPool::Lease a = pool.Acquire();
    PgPool::Lease b = pool.Acquire();
    PgConnection(schema.url())
        .Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid IN (" +
              a->Exec("SELECT pg_backend_pid()").Text(0, 0) + "," +
              b->Exec("SELECT pg_backend_pid()").Text(0, 0) + ")");
  }
  // With two dead connections in the pool, a transaction may meet one after the other; neither may
  // reach the caller as an error.
  for (int i = 0; i < 3; ++i) {
    InTransaction(pool, PgIsolation::Serializable,
                  [&](PgConnection& conn) { conn.Run(kInsertNote, {std::to_string(i)}); });
  }
  EXPECT_EQ(PgConnection(schema.url()).Exec("SELECT count(*) FROM notes").Int(0, 0), 3);
}

// Read, decide, write: under Serializable every lost race runs again, so no increment is lost.
TEST_F(PgPoolTest, SerializableTransactionsRetryLostRaces) {
  PgConnection(schema.url())
      .Exec("CREATE TABLE counter (n integer); INSERT INTO counter VALUES (0)");
  const PgStatement read{"test_read_counter", "SELECT n FROM counter"};
  const PgStatement write{"test_write_counter", "UPDATE counter SET n = $1::integer"};
  PgPool pool(schema.url(), 4);
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        // The body can run more than once, so it reads n afresh each time and keeps nothing
        // outside. If two threads read 7 and both write 8, one is refused, runs again, reads 8 and
        // writes 9.
        InTransaction(pool, PgIsolation::Serializable, [&](PgConnection& conn) {
          std::int64_t n = conn.Run(read).Int(0, 0);
          conn.Run(write, {std::to_string(n + 1)});
        });
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  // A total of 4 * 25 = 100 is reached only if no update overwrote another.
  EXPECT_EQ(PgConnection(schema.url()).Exec("SELECT n FROM counter").Int(0, 0), kThreads * kEach);
}

// A lost race waits before it runs again; meanwhile its connection serves others, so a pool of
// one is free while the loser sleeps.
TEST_F(PgPoolTest, ARetryWaitsWithoutItsConnection) {
  PgPool pool(schema.url(), 1);
  int attempts = 0, waits = 0;
  InTransaction(
      pool, PgIsolation::Serializable,
      [&](PgConnection& conn) {
        if (++attempts == 1)
          conn.Exec(
              "DO $$ BEGIN RAISE EXCEPTION 'lost' USING ERRCODE = 'serialization_failure';"
              " END $$");
        conn.Run(kInsertNote, {std::string("after the wait")});
      },
      [&](int attempt) {
        ++waits;
        EXPECT_EQ(attempt, 2);
        PgPool::Lease other = pool.Acquire(std::chrono::milliseconds(0));
        EXPECT_EQ(other->Exec("SELECT count(*) FROM notes").Int(0, 0), 0);
      });
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(PgConnection(schema.url()).Exec("SELECT count(*) FROM notes").Int(0, 0), 1);
}

TEST_F(PgPoolTest, AFailedTransactionLeavesNothing) {
  PgPool pool(schema.url(), 1);
  EXPECT_THROW(InTransaction(pool, PgIsolation::Serializable,
                             [&](PgConnection& conn) {
                               conn.Run(kInsertNote, {std::string("first")});
                               conn.Run(kInsertNote, {std::string("first")});
                             }),
               PgError);
  // The pool has one place, so this lease also shows that the failure gave it back. A transaction
  // left open in its failed state would refuse the count below.
  PgPool::Lease conn = pool.Acquire();
  EXPECT_EQ(conn->Exec("SELECT count(*) FROM notes").Int(0, 0), 0);
}

TEST_F(PgPoolTest, SnapshotsAreReadOnly) {
  PgPool pool(schema.url(), 1);
  try {
    // The database itself refuses the write, so the rule does not depend on callers keeping to
    // reads.
    InTransaction(pool, PgIsolation::Snapshot,
                  [&](PgConnection& conn) { conn.Run(kInsertNote, {std::string("no")}); });
    FAIL() << "a read wrote";
  } catch (const PgError& e) {
    EXPECT_EQ(e.sqlState(), "25006") << e.what();  // read-only transaction
  }
}

}  // namespace
}  // namespace pursuit
