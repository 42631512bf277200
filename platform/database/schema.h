// What SQLite took in of a database's schema, and what it could not. See schema.cpp.
#pragma once

#include <optional>

#include "platform/database/connection.h"
#include "platform/runtime/object.h"

namespace platform {

// Column 1 of the first row of a query on the schema, given a name as ?1; empty when none.
String FromSchema(sqlite3* handle, const char* sql, const String& name);

// The name of the table or view as the schema lists it, given a name in SQLite's words ("t",
// or "main.t" as a view names it); empty when the schema lists no such name.
String NameInSchema(sqlite3* handle, const String& name);

// Why SQLite cannot compute the generated column of the table as it reads it; empty when it
// can. `definition` keeps, for the table's other columns, what its definition read anew says.
String WhyNotComputed(const Connection& connection, const String& tableName, const String& column,
                      std::optional<String>& definition);

}  // namespace platform
