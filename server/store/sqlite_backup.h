// The copy a server makes of its SQLite database before it migrates the schema, so that an
// upgrade can be rolled back: SQLite's online backup into FILE.backup-TIME-schemaN beside the
// database, the newest few kept.
#pragma once

#include <sqlite3.h>

#include <filesystem>

namespace pursuit {

// How many of the copies stay; older ones are deleted after a new one is whole.
inline constexpr int kKeptSchemaBackups = 3;

// Copies the database `db` (whose file is `file`, at schema `version`) whole, to a temporary
// name first and then renamed, so that a crash never leaves half a copy under a backup's name.
// Returns the copy's path; throws StoreError.
std::filesystem::path BackUpBeforeMigration(sqlite3* db, const std::filesystem::path& file,
                                            int version);

}  // namespace pursuit
