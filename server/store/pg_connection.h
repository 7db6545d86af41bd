// One libpq connection: statements prepared once per connection by name, parameters always sent
// apart from the SQL text, results owned by a small handle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct pg_conn;
struct pg_result;

namespace pursuit {

// A failure reported by the database or by libpq. `sqlState` is the five-character code
// ("40001" for a serialization failure) or empty when the connection itself failed;
// `constraint` names the constraint or unique index a statement broke, if any.
class PgError : public std::runtime_error {
 public:
  PgError(const std::string& message, std::string sqlState, std::string constraint = {})
      : std::runtime_error(message),
        sqlState_(std::move(sqlState)),
        constraint_(std::move(constraint)) {}
  const std::string& sqlState() const { return sqlState_; }
  const std::string& constraint() const { return constraint_; }
  // Another transaction won a race: run the whole transaction again.
  bool Retryable() const { return sqlState_ == "40001" || sqlState_ == "40P01"; }
  bool UniqueViolation() const { return sqlState_ == "23505"; }

 private:
  std::string sqlState_;
  std::string constraint_;
};

// A named statement; the connection prepares it the first time it runs there.
struct PgStatement {
  const char* name;
  const char* sql;
};

// Parameters travel as text (or NULL); the statement's SQL casts them where needed.
using PgParam = std::optional<std::string>;

// One statement of several sent together (PgConnection::RunTogether).
struct PgCall {
  PgCall(const PgStatement& s, std::vector<PgParam> p) : statement(&s), params(std::move(p)) {}
  const PgStatement* statement;
  std::vector<PgParam> params;
};

class PgResult {
 public:
  explicit PgResult(pg_result* result);
  PgResult(PgResult&&) noexcept = default;
  PgResult& operator=(PgResult&&) noexcept = default;

  int Rows() const;
  int Affected() const;  // rows changed by an INSERT, UPDATE or DELETE
  bool IsNull(int row, int column) const;
  std::string Text(int row, int column) const;
  std::int64_t Int(int row, int column) const;
  double Double(int row, int column) const;
  bool Bool(int row, int column) const;

 private:
  struct Free {
    void operator()(pg_result* r) const;
  };
  std::unique_ptr<pg_result, Free> result_;
};

class PgConnection {
 public:
  // Connects to a `postgresql://` URL; throws PgError when it cannot.
  explicit PgConnection(const std::string& url);
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection();

  // Plain SQL without parameters, for schema changes and transaction control.
  PgResult Exec(std::string_view sql);
  PgResult Run(const PgStatement& statement, const std::vector<PgParam>& params = {});
  // The statements sent at once and their results read after (libpq's pipeline): one round
  // trip for all, for statements whose parameters need no result of the others. Throws the
  // first statement's error; the ones after it do not run.
  std::vector<PgResult> RunTogether(const std::vector<PgCall>& calls);
  // False once the server has gone: the pool then drops this connection.
  bool Usable() const;

 private:
  PgResult Check(pg_result* result);
  void Prepare(const PgStatement& statement);
  static std::vector<const char*> Values(const std::vector<PgParam>& params);

  pg_conn* conn_ = nullptr;
  std::unordered_set<std::string> prepared_;
};

}  // namespace pursuit
