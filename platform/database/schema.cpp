// What SQLite took in of a database's schema, and what it could not.
//
// A schema read in part (see open.cpp) holds what this SQLite understood of it: a table whose
// definition it could not take in is listed but has no columns, and a generated column whose
// expression it cannot compute may read as NULL without an error. Such a table's definition is
// compiled again in an empty database in memory, never run, to tell which.
//
// A generated column that SQLite computes as it reads it may also fail in some row only: a
// value past the bound of computed.cpp, or a function's error on that row's values. Such a
// column is computed once in every row before its table is read, so that it is left out of
// every line of the table rather than ending its rows; only tables with such columns pay that.
// An error that is the table's (damage, a lock) ends that pass, and the table's reading says it.
#include "platform/database/schema.h"

#include <sqlite3.h>

#include <optional>

#include "platform/database/reasons.h"
#include "platform/runtime/events.h"
#include "platform/text/french.h"

namespace platform {

namespace {

// Why the table's definition, read anew where nothing else is, does not hold for this SQLite;
// empty when it does. A schema read in part takes in a table whose generated column SQLite
// cannot compute, but as a column of NULLs: only such a fresh reading says so.
String WhyDefinitionFails(sqlite3* handle, const String& tableName) {
  const String definition =
      FromSchema(handle, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1", tableName);
  // An empty database in memory, with the settings of those read, in which the definition is
  // only compiled, never run.
  sqlite3* scratch = nullptr;
  String reason;
  if (sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_db_config(scratch, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(scratch, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 1, nullptr);
    sqlite3_stmt* create = nullptr;
    if (sqlite3_prepare_v2(scratch, definition.c_str(), -1, &create, nullptr) != SQLITE_OK)
      reason = french::kNotUnderstood + tableName + " (" + sqlite3_errmsg(scratch) + ")";
    sqlite3_finalize(create);
  }
  sqlite3_close(scratch);
  return reason;
}

// True when an error in reading a table is the table's own, whatever its columns: damage, an
// I/O error (a read refused by the guard of vfs.cpp among them), a lock.
bool TheTableFails(int code) {
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
    case SQLITE_SCHEMA:
      return true;
    default:
      return false;
  }
}

// Why SQLite cannot compute the generated column as it reads it; empty when it can, in every
// row that can be read. The table's definition is looked at only where the schema was read in
// part, once a table. The values are computed one at a time, each let go at the next row.
String WhyNotComputed(const Connection& connection, const String& tableName, const String& column,
                      std::optional<String>& definition) {
  sqlite3* handle = connection.Handle();
  // Not from an index that may hold the column: its values as SQLite computes them.
  char* sql = sqlite3_mprintf("SELECT \"%w\" FROM \"%w\" NOT INDEXED", column.c_str(), tableName.c_str());
  sqlite3_stmt* statement = nullptr;
  int code = sql ? sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) : SQLITE_NOMEM;
  sqlite3_free(sql);
  String reason;
  if (code == SQLITE_OK && connection.ReadInPart() && !definition) definition = WhyDefinitionFails(handle, tableName);
  if (code != SQLITE_OK) {
    reason = ReasonOf(handle, code);
  } else if (definition && !definition->empty()) {
    reason = *definition;
  } else {
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) RuntimeYield();
    if (code != SQLITE_DONE && !TheTableFails(code)) reason = ReasonOf(handle, code);
  }
  sqlite3_finalize(statement);
  return reason;
}

}  // namespace

// Column 1 of the first row of a query on the schema, given a name as ?1; empty when none.
String FromSchema(sqlite3* handle, const char* sql, const String& name) {
  String text;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
      text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  return text;
}

// The name of the table or view as the schema lists it, given a name in SQLite's words ("t", or
// "main.t" as a view names it); empty when the schema lists no such name.
String NameInSchema(sqlite3* handle, const String& name) {
  constexpr char kListed[] = "SELECT name FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE";
  String listed = FromSchema(handle, kListed, name);
  if (listed.empty() && name.starts_with("main.")) listed = FromSchema(handle, kListed, name.substr(5));
  return listed;
}

UnreadableColumns UncomputedColumns(const Connection& connection, const String& tableName) {
  UnreadableColumns unreadable;
  sqlite3_stmt* computed = nullptr;
  if (sqlite3_prepare_v2(connection.Handle(), "SELECT name FROM pragma_table_xinfo(?1) WHERE hidden = 2 ORDER BY cid",
                         -1, &computed, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(computed, 1, tableName.data(), static_cast<int>(tableName.size()), SQLITE_STATIC);
    std::optional<String> definition;
    while (sqlite3_step(computed) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(computed, 0));
      const String column(name ? name : "", static_cast<std::size_t>(sqlite3_column_bytes(computed, 0)));
      String reason = WhyNotComputed(connection, tableName, column, definition);
      if (!reason.empty()) unreadable.emplace_back(column, std::move(reason));
    }
  }
  sqlite3_finalize(computed);
  return unreadable;
}

}  // namespace platform
