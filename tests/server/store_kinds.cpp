#include <gtest/gtest.h>

#include "store_kinds.h"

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
  };
  return kinds;
}

}  // namespace pursuit::testing
