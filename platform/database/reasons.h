// Why SQLite failed, in French: its result codes and the OS's error numbers, in one place.
#pragma once

#include "platform/runtime/object.h"

struct sqlite3;

namespace platform {

// The reason for SQLite's result code `code` (extended codes included) on the connection, if
// any: the OS's own reason where SQLite failed on a system call.
String ReasonOf(sqlite3* handle, int code);

// The reason for a table or view that the schema lists under `name` but whose definition this
// SQLite did not take in.
String NotUnderstoodReason(sqlite3* handle, const String& name);

}  // namespace platform
