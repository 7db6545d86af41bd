// The --database setting: what each form opens, and what is refused.
#include "store/database_url.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

// Turns the setting and a data directory into a store kind with either a file path or a server
// URL, and checks the two ways the setting can reach a reader: error messages and redacted text. A
// relative file is placed under the data directory, so old/games.db becomes /data/old/games.db,
// while an absolute path is kept. A server URL is passed on unchanged, password included, so it
// has to go through RedactedDatabaseUrl before it is shown.
TEST(DatabaseUrlTest, EachFormNamesItsStore) {
  struct Case {
    std::string setting;
    DatabaseUrl::Kind kind;
    std::string sqliteFile;
  };
  const Case cases[] = {
      {"sqlite:pursuit.db", DatabaseUrl::Kind::sqlite, "/data/pursuit.db"},
      {"pursuit.db", DatabaseUrl::Kind::sqlite, "/data/pursuit.db"},
      {"/srv/plain.db", DatabaseUrl::Kind::sqlite, "/srv/plain.db"},
      {"sqlite:/srv/games.db", DatabaseUrl::Kind::sqlite, "/srv/games.db"},
      {"sqlite:games.db", DatabaseUrl::Kind::sqlite, "/data/games.db"},
      {"sqlite:old/games.db", DatabaseUrl::Kind::sqlite, "/data/old/games.db"},
      {"postgresql://p:s@db:5432/pursuit", DatabaseUrl::Kind::postgres, ""},
      {"postgres://db/pursuit", DatabaseUrl::Kind::postgres, ""},
  };
  for (const Case& c : cases) {
    DatabaseUrl url = ParseDatabaseUrl(c.setting, "/data");
    EXPECT_EQ(url.kind, c.kind) << c.setting;
    EXPECT_EQ(url.sqliteFile, c.sqliteFile) << c.setting;
    if (c.kind == DatabaseUrl::Kind::postgres) {
      EXPECT_EQ(url.postgresUrl, c.setting);
    }
  }
}

TEST(DatabaseUrlTest, OtherFormsAreRefusedWithoutThePassword) {
  for (const std::string bad : {"mysql://u:hunter2@db/x", "", "sqlite:", "http://db/x"}) {
    try {
      ParseDatabaseUrl(bad, "/data");
      // Reached only when no exception was thrown.
      ADD_FAILURE() << bad << " was taken";
    } catch (const DatabaseUrlError& e) {
      // The message must name an accepted form, yet not repeat the setting with its password.
      EXPECT_NE(std::string(e.what()).find("postgresql://"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    }
  }
}

// The last @ ends the password: stopping at the first one in p@ss@db would leave part of it
// readable. The colon before a port is not taken for a password, and a file path of similar shape
// stays as it is.
TEST(DatabaseUrlTest, PasswordsAreRedacted) {
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://pursuit:s3cret@db:5432/pursuit", "postgresql://pursuit:***@db:5432/pursuit"},
      {"postgresql://pursuit:p@ss@db/pursuit", "postgresql://pursuit:***@db/pursuit"},
      {"postgresql://pursuit@db/pursuit", "postgresql://pursuit@db/pursuit"},
      {"postgresql://db:5432/pursuit", "postgresql://db:5432/pursuit"},
      {"sqlite:/srv/a:b@c.db", "sqlite:/srv/a:b@c.db"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(RedactedDatabaseUrl(in), out) << in;
}

}  // namespace
}  // namespace pursuit
