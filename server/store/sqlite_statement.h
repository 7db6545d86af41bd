// One prepared SQLite statement: values bound in order, columns read back as the store's types,
// and SQLite's failures as the store's errors.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"

namespace pursuit {

// A write the disk had no room for: the log is started again early, which frees its space for
// the next writes, and the store counts as unable to write until one commits.
class SqliteOutOfSpace : public StoreError {
 public:
  using StoreError::StoreError;
};

// The failure of the last call on `db`, saying `what`, as the exception the store throws for it.
[[noreturn]] void ThrowSqliteError(sqlite3* db, const std::string& what);
bool IsOutOfSpace(const std::exception_ptr& error);

// Reset when the next use begins. Binding and reading stay inline: they run for every column of
// every row the store reads or writes.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement() { sqlite3_finalize(stmt_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    next_ = 1;
    return *this;
  }
  SqliteStatement& Bind(std::string_view text) {
    Check(sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  SqliteStatement& Bind(double value) {
    Check(sqlite3_bind_double(stmt_, next_++, value));
    return *this;
  }
  SqliteStatement& Bind(std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, next_++, value));
    return *this;
  }
  SqliteStatement& Bind(std::int32_t value) { return Bind(static_cast<std::int64_t>(value)); }
  SqliteStatement& Bind(bool value) { return Bind(static_cast<std::int64_t>(value ? 1 : 0)); }
  SqliteStatement& Bind(UtcInstant value) { return Bind(Micros(value)); }
  SqliteStatement& Bind(const std::optional<UtcInstant>& value) {
    if (value)
      return Bind(*value);
    return BindNull();
  }
  SqliteStatement& Bind(const std::optional<std::int64_t>& value) {
    if (value)
      return Bind(*value);
    return BindNull();
  }
  SqliteStatement& BindBlob(std::string_view bytes) {
    // A zero length with a null pointer would bind NULL, not an empty blob.
    static const char kNone = 0;
    Check(sqlite3_bind_blob(stmt_, next_++, bytes.empty() ? &kNone : bytes.data(),
                            static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
  }

  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
      return true;
    if (rc == SQLITE_DONE)
      return false;
    ThrowSqliteError(db_, std::string("running a statement: ") + sqlite3_errmsg(db_));
  }
  void Run() {
    while (Step()) {
    }
  }

  std::string Text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }
  double Real(int column) const { return sqlite3_column_double(stmt_, column); }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::int32_t Int32(int column) const { return static_cast<std::int32_t>(Int(column)); }
  UtcInstant Time(int column) const { return Instant(Int(column)); }
  std::optional<UtcInstant> OptionalTime(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
      return std::nullopt;
    return Time(column);
  }
  std::optional<std::int64_t> OptionalInt(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
      return std::nullopt;
    return Int(column);
  }
  std::string Blob(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }

 private:
  // Instants are stored as microseconds since the epoch.
  static std::int64_t Micros(UtcInstant t) { return t.time_since_epoch().count(); }
  static UtcInstant Instant(std::int64_t micros) {
    return UtcInstant(std::chrono::microseconds(micros));
  }

  SqliteStatement& BindNull() {
    Check(sqlite3_bind_null(stmt_, next_++));
    return *this;
  }
  void Check(int rc) const {
    if (rc != SQLITE_OK)
      throw StoreError(std::string("binding a value: ") + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};

}  // namespace pursuit
