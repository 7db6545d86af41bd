// Moves an operator's SQLite data into PostgreSQL: every table copied column by column in one
// transaction, into a PostgreSQL database that holds no games yet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "store/pg_store.h"

namespace pursuit {

// Rows copied per table.
using ImportCounts = std::map<std::string, std::int64_t>;

// Brings the SQLite file's schema up to date first, then copies. Throws StoreError (a target
// that already has data, a column PostgreSQL does not have, a database failure); on any
// failure PostgreSQL is left as it was.
ImportCounts ImportSqliteIntoPg(const std::filesystem::path& sqliteFile, PgStore& target);

}  // namespace pursuit
