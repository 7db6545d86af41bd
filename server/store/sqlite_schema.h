// The store's tables in its SQLite file, and the migrations that bring a file of an older
// schema up to them.
#pragma once

#include "store/sqlite_transaction.h"

namespace pursuit {

// The schema version this build writes.
inline constexpr int kSqliteSchemaVersion = 4;

// Brings the file of `t`'s connection up to kSqliteSchemaVersion, each version in a transaction
// of its own, after a backup of a file that has one to lose. Throws StoreError, also for a file
// of a newer schema than this build's.
void MigrateSqliteSchema(SqliteTransaction& t);

}  // namespace pursuit
