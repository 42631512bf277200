// Values that a database file does not hold, but that SQLite computes as it reads them.
//
// A generated column computed as it is read can make, from a file of a few pages, a value of
// hundreds of megabytes (zeroblob(400000000)), and the same in every row. Every value that the
// file stores lies in the file, its -wal or its -journal, so their size together bounds every
// stored value; SQLite's limit on the length of a text or a BLOB is set to it on each connection
// (never below kFloor, so that the small computed values of a tiny file still read). A value
// past it fails with SQLITE_TOOBIG, "valeur calculée plus grande que le fichier lui-même", and
// memory stays in proportion to the file.
//
// What it relies on of SQLite 3.40:
// - The limit is checked as a value is built: by zeroblob(), ||, replace(), hex(), the JSON
//   functions and the others, and by a column read from the file (never past it, then).
// - printf() and format() give NULL past the limit, as they do for an empty text, so that a
//   value too large would read as a NULL, which is no value of the column. On our connections
//   they are replaced by functions of the same names (which SQLite takes before its own) that
//   compute SQLite's own printf() in a connection in memory, under the same limit, the text
//   prefixed with "x" so that it is never empty: a NULL there is a text past the limit.
// - sqlite3_filename_wal() and sqlite3_filename_journal() take the name that
//   sqlite3_db_filename() gives for the main database.
// - A backup copies pages, whatever the limit: copies are not bounded.
//
// Single-threaded, as the rest of the area: a connection's functions keep their statements.
#include "platform/database/computed.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

namespace {

// The bound of a file smaller than this: any value of a tiny file that anyone would compute.
constexpr std::int64_t kFloor = std::int64_t{64} << 10;

std::int64_t SizeOf(const char* path) {
  struct stat st;
  return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

// SQLite's own printf() in a connection of its own: one statement for each count of arguments,
// made as it is first needed, and the connection with the first.
class Formatter {
 public:
  Formatter() = default;
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;
  ~Formatter() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(connection_);
  }

  sqlite3* Connection() const noexcept { return connection_; }

  // "SELECT printf('x' || ?1, ?2, ...)" with `count` arguments, under the limit `bound`: the
  // prefix takes one byte more. Nil when it cannot be made.
  sqlite3_stmt* Statement(int count, int bound) {
    if (!connection_ && sqlite3_open_v2(":memory:", &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                        nullptr) != SQLITE_OK) {
      sqlite3_close(connection_);
      connection_ = nullptr;
      return nullptr;
    }
    sqlite3_limit(connection_, SQLITE_LIMIT_LENGTH, bound == INT_MAX ? bound : bound + 1);
    if (statements_.size() <= static_cast<std::size_t>(count)) statements_.resize(static_cast<std::size_t>(count) + 1);
    sqlite3_stmt*& statement = statements_[static_cast<std::size_t>(count)];
    if (!statement) {
      std::string sql = "SELECT printf('x' || ?1";
      for (int i = 2; i <= count; ++i) sql += ", ?" + std::to_string(i);
      sql += ")";
      sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement, nullptr);
    }
    return statement;
  }

 private:
  sqlite3* connection_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// printf() and format(): SQLite's own text, or SQLITE_TOOBIG past the connection's limit.
void BoundedPrintf(sqlite3_context* context, int count, sqlite3_value** arguments) {
  if (count == 0 || sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  auto& formatter = *static_cast<Formatter*>(sqlite3_user_data(context));
  const int bound = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
  sqlite3_stmt* statement = formatter.Statement(count, bound);
  if (!statement) {
    sqlite3_result_error_nomem(context);
    return;
  }
  for (int i = 0; i < count; ++i) sqlite3_bind_value(statement, i + 1, arguments[i]);
  const int code = sqlite3_step(statement);
  if (code != SQLITE_ROW) {
    sqlite3_result_error(context, sqlite3_errmsg(formatter.Connection()), -1);
    sqlite3_result_error_code(context, code);
  } else if (sqlite3_column_type(statement, 0) == SQLITE_NULL) {
    sqlite3_result_error_toobig(context);
  } else {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const auto bytes = static_cast<sqlite3_uint64>(sqlite3_column_bytes(statement, 0));
    sqlite3_result_text64(context, text + 1, bytes - 1, SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

}  // namespace

void BoundComputedValues(sqlite3* handle) {
  const char* file = sqlite3_db_filename(handle, "main");
  std::int64_t size = 0;
  if (file && *file) size = SizeOf(file) + SizeOf(sqlite3_filename_wal(file)) + SizeOf(sqlite3_filename_journal(file));
  sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, static_cast<int>(std::min<std::int64_t>(std::max(size, kFloor), INT_MAX)));
  // Each function its own formatter: SQLite destroys each with its function, and at once when
  // the function cannot be made.
  for (const char* name : {"printf", "format"})
    sqlite3_create_function_v2(handle, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, new Formatter, &BoundedPrintf,
                               nullptr, nullptr, [](void* formatter) { delete static_cast<Formatter*>(formatter); });
}

}  // namespace platform
