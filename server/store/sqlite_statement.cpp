/*
 * Prepares statements for repeated use and turns SQLite's failures into the store's exceptions,
 * keeping a full disk apart so that code holding only an exception_ptr can still tell it from
 * other errors.
 */
#include "store/sqlite_statement.h"

namespace pursuit {

void ThrowSqliteError(sqlite3* db, const std::string& what) {
  if (sqlite3_errcode(db) == SQLITE_FULL)
    throw SqliteOutOfSpace(what);
  throw StoreError(what);
}

bool IsOutOfSpace(const std::exception_ptr& error) {
  if (!error)
    return false;
  // An exception_ptr cannot be inspected directly, so it is rethrown here and the catch clauses
  // test its type.
  try {
    std::rethrow_exception(error);
  } catch (const SqliteOutOfSpace&) {
    return true;
  } catch (...) {
    return false;
  }
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt_, nullptr) != SQLITE_OK)
    throw StoreError(std::string("preparing a statement: ") + sqlite3_errmsg(db));
}

}  // namespace pursuit
