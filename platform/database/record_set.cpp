// The rows of a select and their values: RecordSet and DatabaseField.
//
// A record set holds its connection, so that its statement is finalised before the connection
// closes, and steps through its rows one at a time: memory does not grow with a table. A
// field reads its value in place, in the statement's current row, until the row moves.
#include <sqlite3.h>

#include "platform/database/connection.h"
#include "platform/database/database.h"
#include "platform/text/text.h"

namespace platform {

// ---- DatabaseField ------------------------------------------------------------------------

namespace {

// Room for what a line is about to take, with some to spare, but no more than that for a large
// value: doubling after a value of 200 MB would take 400 MB more.
void MakeRoom(String& line, std::size_t more) {
  const std::size_t needed = line.size() + more;
  if (needed > line.capacity()) line.reserve(needed + needed / 8);
}

// A BLOB that is no text, as SQLite's literal: X'0A1B...'.
void AppendBlobLiteral(String& out, std::string_view blob) {
  static const char kHex[] = "0123456789ABCDEF";
  MakeRoom(out, blob.size() * 2 + 3);
  out += "X'";
  for (unsigned char c : blob) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out += '\'';
}

}  // namespace

// The value's text as SQLite gives it; `literal` when it is a BLOB that is no text, to be written
// as its literal instead. The value itself is read without the column calls' checks: the
// connection has one thread.
std::string_view DatabaseField::Bytes(bool& literal) const {
  literal = false;
  if (!owner_ || !owner_->statement_ || owner_->eof_) return {};
  sqlite3_value* value = sqlite3_column_value(owner_->statement_, column_);
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
      const std::string_view blob(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(value)));
      literal = !IsUtf8WithoutNul(blob);
      return blob;
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      if (!text) return {};
      return {text, static_cast<std::size_t>(sqlite3_value_bytes(value))};
    }
  }
}

std::string_view DatabaseField::StringView() const {
  bool literal;
  const std::string_view bytes = Bytes(literal);
  if (!literal) return bytes;
  if (converted_.capacity() > kRoomKeptBetweenValues) String().swap(converted_);  // a huge BLOB's room
  converted_.clear();
  AppendBlobLiteral(converted_, bytes);
  return converted_;
}

std::int64_t DatabaseField::Int64Value() const {
  if (!owner_ || !owner_->statement_ || owner_->eof_) return 0;
  return sqlite3_value_int64(sqlite3_column_value(owner_->statement_, column_));
}

void DatabaseField::AppendTo(String& line) const {
  bool literal;
  const std::string_view bytes = Bytes(literal);
  if (literal) {
    AppendBlobLiteral(line, bytes);
    return;
  }
  MakeRoom(line, bytes.size());
  line.append(bytes.data(), bytes.size());
}

// ---- RecordSet ----------------------------------------------------------------------------

RecordSet::RecordSet(Ref<Connection> connection, sqlite3_stmt* statement, String sql)
    : connection_(std::move(connection)),
      statement_(statement),
      sql_(std::move(sql)),
      fieldCount_(statement ? sqlite3_column_count(statement) : 0) {
  fields_.reserve(static_cast<std::size_t>(fieldCount_));
  for (int column = 0; column < fieldCount_; ++column)
    fields_.push_back(Ref<DatabaseField>(new DatabaseField(this, column)));
}

RecordSet::~RecordSet() {
  for (auto& field : fields_) field->owner_ = nullptr;
  Close();
}

void RecordSet::Step() {
  if (!statement_) {
    eof_ = true;
    return;
  }
  const int code = sqlite3_step(statement_);
  eof_ = code != SQLITE_ROW;
  if (code != SQLITE_ROW && code != SQLITE_DONE) {
    // SQLite gives the statement's own error code with its reset.
    errorMessage_ = connection_->Why(sqlite3_reset(statement_));
  }
}

void RecordSet::MoveNext() {
  if (!eof_) Step();
}

std::int64_t RecordSet::RecordCount() {
  if (recordCount_) return *recordCount_;
  recordCount_ = 0;
  if (!connection_) return 0;
  sqlite3* handle = connection_->Handle();
  sqlite3_stmt* count = nullptr;
  const String sql = "SELECT count(*) FROM (" + sql_ + ")";
  // SQLite may count from an index; one that is damaged, or out of step with its table, must
  // not make a table with rows look empty.
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW &&
      (sqlite3_column_int64(count, 0) > 0 || !hadFirstRow_)) {
    recordCount_ = sqlite3_column_int64(count, 0);
  } else {
    // A damaged table cannot be counted at once: its rows are counted up to the damage.
    sqlite3_finalize(count);
    count = nullptr;
    if (sqlite3_prepare_v2(handle, sql_.c_str(), -1, &count, nullptr) == SQLITE_OK)
      while (sqlite3_step(count) == SQLITE_ROW) ++*recordCount_;
  }
  sqlite3_finalize(count);
  return *recordCount_;
}

void RecordSet::Close() {
  sqlite3_finalize(statement_);
  statement_ = nullptr;
  connection_ = nullptr;
  eof_ = true;
}

}  // namespace platform
