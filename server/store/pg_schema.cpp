/*
 * Brings a PostgreSQL schema up to date in one transaction under an advisory lock, then stores the
 * number of steps as the new version. PostgreSQL's DDL is transactional, so a failing step takes
 * the tables and the version back together.
 */
#include "store/pg_schema.h"

#include <string>

#include "store/pg_pool.h"

namespace pursuit {

namespace {

// Any fixed number: the lock that serialises schema changes between instances.
constexpr const char* kLockSchema = "SELECT pg_advisory_xact_lock(7347052)";

const PgStatement kReadVersion{"schema_read_version", "SELECT version FROM schema_version"};
const PgStatement kWriteVersion{"schema_write_version",
                                "UPDATE schema_version SET version = $1::integer"};

}  // namespace

int PgSchemaVersion(PgConnection& conn) {
  // to_regclass gives NULL for a missing table; selecting from one would raise an error and abort
  // the transaction the migration has open.
  PgResult exists = conn.Exec("SELECT to_regclass('schema_version') IS NOT NULL");
  if (!exists.Bool(0, 0))
    return 0;
  PgResult r = conn.Run(kReadVersion);
  return r.Rows() ? static_cast<int>(r.Int(0, 0)) : 0;
}

void MigratePgSchema(PgConnection& conn, const std::vector<std::string_view>& steps) {
  conn.Exec("BEGIN");
  try {
    // Held until commit or rollback. Under read committed, the default, the version read below
    // includes what the previous holder committed.
    conn.Exec(kLockSchema);
    conn.Exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
    conn.Exec(
        "INSERT INTO schema_version SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
    int version = PgSchemaVersion(conn);
    if (version > static_cast<int>(steps.size())) {
      throw PgError("PostgreSQL: the database has schema version " + std::to_string(version) +
                        ", newer than this pursuit-server knows (" + std::to_string(steps.size()) +
                        "); run a newer pursuit-server",
                    "");
    }
    // Stored version 1 with three steps runs steps[1] and steps[2], then stores 3.
    for (std::size_t i = static_cast<std::size_t>(version); i < steps.size(); ++i) {
      conn.Exec(steps[i]);
    }
    conn.Run(kWriteVersion, {std::to_string(steps.size())});
    conn.Exec("COMMIT");
  } catch (...) {
    RollBack(conn);
    throw;
  }
}

}  // namespace pursuit
