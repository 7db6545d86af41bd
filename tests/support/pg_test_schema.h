// A schema of its own on the test cluster for one test, dropped with it, so tests run side by
// side on one PostgreSQL without seeing each other's tables.
#pragma once

#include <string>

namespace pursuit::testing {

// The test cluster's URL: PURSUIT_TEST_POSTGRES, or the `url=` line of the state file named by
// PURSUIT_TEST_POSTGRES_STATE (written by scripts/pg-cluster, which CTest starts first).
// Throws when neither names a cluster.
std::string TestPostgresUrl();

// Makes an empty schema and returns a URL whose connections find it first. It stays until the
// test cluster is removed.
std::string CreateTestSchema(std::string* name = nullptr);

// A schema dropped again with the test.
class PgTestSchema {
 public:
  PgTestSchema();
  PgTestSchema(const PgTestSchema&) = delete;
  PgTestSchema& operator=(const PgTestSchema&) = delete;
  ~PgTestSchema();

  // A URL whose connections find this schema first.
  const std::string& url() const { return url_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::string url_;
};

}  // namespace pursuit::testing
