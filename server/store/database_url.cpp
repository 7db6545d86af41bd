#include "store/database_url.h"

#include <algorithm>

#include "store/pg_store.h"
#include "store/sqlite_store.h"

namespace pursuit {

DatabaseUrl ParseDatabaseUrl(const std::string& setting, const std::filesystem::path& dataDir) {
  DatabaseUrl url;
  if (setting.starts_with("postgresql://") || setting.starts_with("postgres://")) {
    url.kind = DatabaseUrl::Kind::postgres;
    url.postgresUrl = setting;
    return url;
  }
  // A plain path is a SQLite file too, as the setting was before PostgreSQL came.
  const std::string path = setting.starts_with("sqlite:") ? setting.substr(7) : setting;
  if (path.empty() || setting.find("://") != std::string::npos)
    throw DatabaseUrlError("database \"" + RedactedDatabaseUrl(setting) +
                           "\" is neither sqlite:PATH nor postgresql://USER:PASSWORD@HOST:PORT/DB");
  // A relative path is in the data folder.
  url.sqliteFile = dataDir / std::filesystem::path(path);
  return url;
}

std::unique_ptr<Store> OpenStore(const DatabaseUrl& url, std::size_t poolSize,
                                 const std::string& sqliteSynchronous,
                                 std::int64_t sqliteLogLimitBytes) {
  if (url.kind == DatabaseUrl::Kind::postgres)
    return std::make_unique<PgStore>(url.postgresUrl, poolSize);
  return std::make_unique<SqliteStore>(url.sqliteFile, sqliteSynchronous, sqliteLogLimitBytes);
}

std::size_t DefaultPgConnections(unsigned cores, unsigned requestThreads) {
  return std::max<std::size_t>(1, std::min(4 * std::size_t{cores}, std::size_t{requestThreads}));
}

std::string RedactedDatabaseUrl(const std::string& setting) {
  // scheme://user:password@host...: the password sits between the first ':' after the scheme
  // and the last '@' before the path.
  const std::size_t scheme = setting.find("://");
  if (scheme == std::string::npos)
    return setting;
  const std::size_t start = scheme + 3;
  const std::size_t slash = setting.find('/', start);
  const std::size_t at = setting.rfind('@', slash == std::string::npos ? setting.size() : slash);
  if (at == std::string::npos || at < start)
    return setting;
  const std::size_t colon = setting.find(':', start);
  if (colon == std::string::npos || colon > at)
    return setting;
  return setting.substr(0, colon + 1) + "***" + setting.substr(at);
}

}  // namespace pursuit
