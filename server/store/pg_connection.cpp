#include "store/pg_connection.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace pursuit {

namespace {

std::string TrimmedError(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  return s;
}

}  // namespace

PgResult::PgResult(pg_result* result) : result_(result) {}

void PgResult::Free::operator()(pg_result* r) const {
  PQclear(r);
}

int PgResult::Rows() const {
  return PQntuples(result_.get());
}

int PgResult::Affected() const {
  const char* n = PQcmdTuples(result_.get());
  return n && *n ? std::atoi(n) : 0;
}

bool PgResult::IsNull(int row, int column) const {
  return PQgetisnull(result_.get(), row, column) != 0;
}

std::string PgResult::Text(int row, int column) const {
  return std::string(PQgetvalue(result_.get(), row, column),
                     static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::int64_t PgResult::Int(int row, int column) const {
  return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

double PgResult::Double(int row, int column) const {
  return std::strtod(PQgetvalue(result_.get(), row, column), nullptr);
}

bool PgResult::Bool(int row, int column) const {
  return PQgetvalue(result_.get(), row, column)[0] == 't';
}

PgConnection::PgConnection(const std::string& url) {
  conn_ = PQconnectdb(url.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = "cannot connect to PostgreSQL: " + TrimmedError(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw PgError(message, "");
  }
  // Quiet the NOTICE lines ("relation already exists, skipping") that would go to stderr.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
  if (conn_)
    PQfinish(conn_);
}

bool PgConnection::Usable() const {
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

PgResult PgConnection::Check(pg_result* result) {
  ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
    return PgResult(result);
  std::string state;
  std::string constraint;
  std::string message;
  if (result) {
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    state = code ? code : "";
    const char* broken = PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME);
    constraint = broken ? broken : "";
    message = TrimmedError(PQresultErrorMessage(result));
    PQclear(result);
  }
  if (message.empty())
    message = TrimmedError(PQerrorMessage(conn_));
  throw PgError("PostgreSQL: " + message, state, constraint);
}

PgResult PgConnection::Exec(std::string_view sql) {
  return Check(PQexec(conn_, std::string(sql).c_str()));
}

void PgConnection::Prepare(const PgStatement& statement) {
  if (!prepared_.contains(statement.name)) {
    Check(PQprepare(conn_, statement.name, statement.sql, 0, nullptr));
    prepared_.insert(statement.name);
  }
}

std::vector<const char*> PgConnection::Values(const std::vector<PgParam>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const PgParam& p : params)
    values.push_back(p ? p->c_str() : nullptr);
  return values;
}

PgResult PgConnection::Run(const PgStatement& statement, const std::vector<PgParam>& params) {
  Prepare(statement);
  const std::vector<const char*> values = Values(params);
  return Check(PQexecPrepared(conn_, statement.name, static_cast<int>(values.size()), values.data(),
                              nullptr, nullptr, 0));
}

std::vector<PgResult> PgConnection::RunTogether(const std::vector<PgCall>& calls) {
  for (const PgCall& call : calls)
    Prepare(*call.statement);
  if (PQenterPipelineMode(conn_) != 1)
    throw PgError("PostgreSQL: " + TrimmedError(PQerrorMessage(conn_)), "");
  bool sent = true;
  for (const PgCall& call : calls) {
    const std::vector<const char*> values = Values(call.params);
    sent = sent && PQsendQueryPrepared(conn_, call.statement->name, static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0) == 1;
  }
  sent = sent && PQpipelineSync(conn_) == 1;
  std::vector<PgResult> results;
  std::exception_ptr error;
  for (std::size_t i = 0; sent && i < calls.size(); ++i) {
    pg_result* result = PQgetResult(conn_);
    if (!result)
      break;  // the connection went: Usable() says so
    try {
      results.push_back(Check(result));
    } catch (const PgError&) {
      // The first error is the one to tell; those after it only say they did not run.
      if (!error)
        error = std::current_exception();
    }
    // Each statement's results end with a null.
    while (pg_result* rest = PQgetResult(conn_))
      PQclear(rest);
  }
  if (sent) {
    if (pg_result* sync = PQgetResult(conn_))
      PQclear(sync);
  }
  PQexitPipelineMode(conn_);
  if (error)
    std::rethrow_exception(error);
  if (results.size() != calls.size())
    throw PgError("PostgreSQL: " + TrimmedError(PQerrorMessage(conn_)), "");
  return results;
}

}  // namespace pursuit
