// pursuit-import-sqlite: moves one server's SQLite data into the PostgreSQL database that
// several instances will share.
#include <cstdio>
#include <exception>
#include <string>

#include "store/pg_import.h"
#include "version/build_version.h"

namespace {

constexpr const char* kUsage =
    "usage: pursuit-import-sqlite SQLITE_FILE POSTGRESQL_URL\n"
    "Copies every game, player, path, item, ping and statistic of SQLITE_FILE (a pursuit-server\n"
    "database, such as ~/.local/share/pursuit/pursuit.db) into the PostgreSQL database at\n"
    "POSTGRESQL_URL (postgresql://user:password@host:port/database), which must hold no games\n"
    "yet. Stop the server that writes SQLITE_FILE first. Nothing is changed on failure.\n";

}  // namespace

int main(int argc, char** argv) {
  if (pursuit::PrintVersionIfAsked(argc, argv, "pursuit-import-sqlite"))
    return 0;
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string url = argv[2];
  if (!url.starts_with("postgresql://") && !url.starts_with("postgres://")) {
    std::fprintf(stderr, "pursuit-import-sqlite: %s is not a postgresql:// URL\n", argv[2]);
    return 2;
  }
  try {
    pursuit::PgStore target(url, 1);
    for (const auto& [table, rows] : pursuit::ImportSqliteIntoPg(argv[1], target))
      std::printf("%s: %lld rows\n", table.c_str(), static_cast<long long>(rows));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pursuit-import-sqlite: %s\n", e.what());
    return 1;
  }
}
