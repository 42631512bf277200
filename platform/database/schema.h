// What SQLite took in of a database's schema, and what it could not. See schema.cpp.
#pragma once

#include <utility>
#include <vector>

#include "platform/database/connection.h"
#include "platform/runtime/object.h"

namespace platform {

// Column 1 of the first row of a query on the schema, given a name as ?1; empty when none.
String FromSchema(sqlite3* handle, const char* sql, const String& name);

// The name of the table or view as the schema lists it, given a name in SQLite's words ("t",
// or "main.t" as a view names it); empty when the schema lists no such name.
String NameInSchema(sqlite3* handle, const String& name);

// Columns, each with why its values cannot be read.
using UnreadableColumns = std::vector<std::pair<String, String>>;

// The generated columns of the table that SQLite computes as it reads them (hidden 2 in
// pragma_table_xinfo) and cannot, in column order: one that it cannot compile, one that a schema
// read in part takes in wrongly, one whose value it cannot compute in some row. Each such column
// is computed once in every row that can be read.
UnreadableColumns UncomputedColumns(const Connection& connection, const String& tableName);

}  // namespace platform
