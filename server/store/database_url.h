// The `--database` setting: which store a server opens. "sqlite:PATH" (the default,
// sqlite:pursuit.db in the data folder) for one server; a PostgreSQL connection string for
// several sharing one database.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "store/store.h"

namespace pursuit {

struct DatabaseUrl {
  enum class Kind { sqlite, postgres };
  Kind kind = Kind::sqlite;
  std::filesystem::path sqliteFile;  // for sqlite
  std::string postgresUrl;           // for postgres, as given
};

// A setting that names no store this server knows; the message says what is accepted.
class DatabaseUrlError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "sqlite:PATH" or a plain PATH (relative: in `dataDir`), or a postgresql:// URL. Throws
// DatabaseUrlError for an empty one or another scheme.
DatabaseUrl ParseDatabaseUrl(const std::string& setting, const std::filesystem::path& dataDir);

// Opens the store named; `poolSize` is the number of PostgreSQL connections (the most
// transactions that run at once), `sqliteSynchronous` SQLite's "full" or "normal",
// `sqliteLogLimitBytes` the bound of SQLite's log. Throws StoreError when the database cannot be
// opened.
std::unique_ptr<Store> OpenStore(const DatabaseUrl& url, std::size_t poolSize,
                                 const std::string& sqliteSynchronous,
                                 std::int64_t sqliteLogLimitBytes);

// The PostgreSQL pool's size when the settings leave it to the machine: a transaction spends about
// as long waiting on the database (its round trips, the commit's flush) as running here, so two per
// core keep the cores busy, and as many again for the group writers of position reports (half the
// pool); never more than the request threads can use at once.
std::size_t DefaultPgConnections(unsigned cores, unsigned requestThreads);

// The setting with any password replaced by "***", for logs and messages.
std::string RedactedDatabaseUrl(const std::string& setting);

}  // namespace pursuit
