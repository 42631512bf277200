// Why SQLite failed, in French.
//
// A result code says most of it, and the OS's error number (sqlite3_system_errno) the rest of
// an I/O failure. SQLite's English messages are read only where no code says as much: a schema
// that calls a function or a module that this program does not have is SQLITE_ERROR like any
// other mistake in SQL, and only the message names the function. The words matched are those
// of SQLite 3.40.
#include "platform/database/reasons.h"

#include <sqlite3.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/database/schema.h"
#include "platform/text/french.h"
#include "platform/text/text.h"

namespace platform {

namespace {

// SQLite's words for a part of a schema that it cannot read, in ours; other words as they are.
String ReasonOfMessage(sqlite3* handle, const String& message) {
  struct Known {
    std::string_view words;
    const char* reason;
  };
  static constexpr Known kFunctionsAndModules[] = {
      {"no such function: ", french::kUnknownFunction},  // as a view calls it
      {"unknown function: ", french::kUnknownFunction},  // as a generated column does
      {"unsafe use of ", french::kRefusedFunction},
      {"no such module: ", french::kUnknownModule},
  };
  for (const Known& known : kFunctionsAndModules) {
    if (!message.starts_with(known.words)) continue;
    String name = message.substr(known.words.size());
    if (known.reason != french::kUnknownModule && !name.ends_with("()")) name += "()";
    return known.reason + name;
  }
  // A view that reads a table that the schema lists, but that SQLite did not take in.
  constexpr std::string_view kNoSuchTable = "no such table: ";
  if (message.starts_with(kNoSuchTable)) {
    const String name = NameInSchema(handle, message.substr(kNoSuchTable.size()));
    if (!name.empty()) return french::kNotUnderstood + name;
  }
  return french::kSQLiteCannotRead + message + ")";
}

// No value that the file holds is past the connection's bound (computed.cpp): only a computed
// one is.
String TooBigReason(sqlite3* handle) {
  if (!handle) return french::kSQLiteCannotRead + String(sqlite3_errstr(SQLITE_TOOBIG)) + ")";
  return french::kComputedTooBig + std::to_string(sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1)) +
         french::kComputedTooBigEnd;
}

}  // namespace

String NotUnderstoodReason(sqlite3* handle, const String& name) {
  const String listed = NameInSchema(handle, name);
  return french::kNotUnderstood + (listed.empty() ? name : listed);
}

String ReasonOf(sqlite3* handle, int code) {
  switch (code) {
    case SQLITE_READONLY_ROLLBACK:
      return french::kUnfinishedTransaction;
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
      return french::kWalToRepair;
    case SQLITE_IOERR_SHORT_READ:
      return french::kDamaged;
    default:
      break;
  }
  const int system = handle ? sqlite3_system_errno(handle) : 0;
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return french::kLocked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return french::kDamaged;
    case SQLITE_NOMEM:
      return ReasonOfError(ENOMEM);
    case SQLITE_TOOBIG:
      return TooBigReason(handle);
    case SQLITE_FULL:
      return ReasonOfError(system ? system : ENOSPC);
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ReasonOfError(EACCES);
    case SQLITE_IOERR:
      return ReasonOfError(system ? system : EIO);
    case SQLITE_CANTOPEN:
      return system ? ReasonOfError(system) : String(french::kCannotOpen);
    default:
      if (handle) return ReasonOfMessage(handle, sqlite3_errmsg(handle));
      return french::kSQLiteCannotRead + String(sqlite3_errstr(code)) + ")";
  }
}

}  // namespace platform
