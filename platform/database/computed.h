// Values that a database file does not hold, but that SQLite computes as it reads them: bounded
// by the file's own size. See computed.cpp.
#pragma once

struct sqlite3;

namespace platform {

// Bounds every text and BLOB that the connection reads or computes by the size of its database
// file with its -wal and -journal (never below a floor for the small values of a tiny file):
// past it, SQLite fails with SQLITE_TOOBIG before it builds the value. Called as the connection
// is configured, once its file is open and before anything is read.
void BoundComputedValues(sqlite3* handle);

}  // namespace platform
