/*
 * Finds the test cluster, creates a randomly named schema on it and puts that name into the
 * connection URL, so code given the URL needs no knowledge of schemas.
 */
#include "pg_test_schema.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "store/pg_connection.h"

namespace pursuit::testing {

std::string TestPostgresUrl() {
  if (const char* url = std::getenv("PURSUIT_TEST_POSTGRES"); url && *url)
    return url;
  const char* state = std::getenv("PURSUIT_TEST_POSTGRES_STATE");
  if (state && *state) {
    std::ifstream in(state);
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("url="))
        return line.substr(4);
    }
  }
  throw std::runtime_error(
      "no PostgreSQL test cluster: run the tests through ctest (its postgres_cluster_start test "
      "starts one) or under scripts/pg-cluster run");
}

std::string CreateTestSchema(std::string* name) {
  std::random_device rd;
  std::uniform_int_distribution<unsigned long long> pick;
  const std::string schema = "t_" + std::to_string(pick(rd));
  const std::string base = TestPostgresUrl();
  PgConnection(base).Exec("CREATE SCHEMA " + schema);
  if (name)
    *name = schema;
  // Appends to a query if there is one: "/db" gains "?options=", "/db?a=b" gains "&options=". The
  // %3D is an encoded "=", as it belongs to the option's value.
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
         schema;
}

// name_ is declared before url_, so it is already constructed when CreateTestSchema writes to it.
PgTestSchema::PgTestSchema() : url_(CreateTestSchema(&name_)) {}

PgTestSchema::~PgTestSchema() {
  try {
    PgConnection(TestPostgresUrl()).Exec("DROP SCHEMA " + name_ + " CASCADE");
  } catch (const std::exception&) {
    // The cluster is stopped at the end of the run in any case.
  }
}

}  // namespace pursuit::testing
