// What SQLite took in of a database's schema, and what it could not.
//
// A schema read in part (see open.cpp) holds what this SQLite understood of it: a table whose
// definition it could not take in is listed but has no columns, and a generated column whose
// expression it cannot compute may read as NULL without an error. Such a table's definition is
// compiled again in an empty database in memory, never run, to tell which.
#include "platform/database/schema.h"

#include <sqlite3.h>

#include "platform/database/reasons.h"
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

// Why SQLite cannot compute the generated column as it reads it; empty when it can. The
// table's definition is looked at only where the schema was read in part, once a table.
String WhyNotComputed(const Connection& connection, const String& tableName, const String& column,
                      std::optional<String>& definition) {
  sqlite3* handle = connection.Handle();
  char* sql = sqlite3_mprintf("SELECT \"%w\" FROM \"%w\"", column.c_str(), tableName.c_str());
  sqlite3_stmt* statement = nullptr;
  const int code = sql ? sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) : SQLITE_NOMEM;
  sqlite3_free(sql);
  sqlite3_finalize(statement);
  if (code != SQLITE_OK) return ReasonOf(handle, code);
  if (!connection.ReadInPart()) return String();
  if (!definition) definition = WhyDefinitionFails(handle, tableName);
  return *definition;
}

}  // namespace platform
