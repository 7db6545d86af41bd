#include <gtest/gtest.h>

#include "store_kinds.h"

#include <fstream>

#include "pg_test_schema.h"
#include "store/pg_store.h"
#include "store/sqlite_store.h"

namespace pursuit::testing {

const std::vector<StoreKind>& StoreKinds() {
  static const std::vector<StoreKind> kinds{
      {"Sqlite",
       [](const std::filesystem::path& dir) -> std::unique_ptr<Store> {
         std::filesystem::remove(dir / "pursuit.db");
         return std::make_unique<SqliteStore>(dir / "pursuit.db");
       },
       [](const std::filesystem::path& dir) -> std::unique_ptr<Store> {
         return std::make_unique<SqliteStore>(dir / "pursuit.db");
       }},
      // A schema of its own on the test cluster; its URL is kept in the test's folder so that
      // a reopened store, like a second instance, finds the same database.
      {"Postgres",
       [](const std::filesystem::path& dir) -> std::unique_ptr<Store> {
         const std::string url = CreateTestSchema();
         std::ofstream(dir / "postgres-url") << url;
         return std::make_unique<PgStore>(url, 4);
       },
       [](const std::filesystem::path& dir) -> std::unique_ptr<Store> {
         std::string url;
         std::ifstream(dir / "postgres-url") >> url;
         return std::make_unique<PgStore>(url, 4);
       },
       true},
  };
  return kinds;
}

std::vector<StoreKind> SharedStoreKinds() {
  std::vector<StoreKind> shared;
  for (const StoreKind& kind : StoreKinds())
    if (kind.sharedByInstances)
      shared.push_back(kind);
  return shared;
}

}  // namespace pursuit::testing
