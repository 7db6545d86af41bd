// Versioned schema on PostgreSQL: each step of the list runs once, in order, and the number of
// steps applied is kept in the database, so every instance finds the same schema.
#pragma once

#include <string_view>
#include <vector>

#include "store/pg_connection.h"

namespace pursuit {

// Brings the schema up to `steps.size()`. Instances starting together wait on one advisory lock,
// so each step runs exactly once. Throws PgError when the database is newer than this program.
void MigratePgSchema(PgConnection& conn, const std::vector<std::string_view>& steps);

// The version stored, 0 for an empty database.
int PgSchemaVersion(PgConnection& conn);

}  // namespace pursuit
