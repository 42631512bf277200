// The database classes as the system sees them: Database and SQLiteDatabase.
//
// Connect finds, behind links, the file that a database file names and opens it for one
// consistent read (open.cpp); the tables, views and columns of its schema are read in that
// read, and CopyTo makes a copy from it by SQLite's backup. The database object owns its
// connection until Close; record sets made on it hold the connection on after that.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/database/connection.h"
#include "platform/database/database.h"
#include "platform/database/open.h"
#include "platform/database/private_folder.h"
#include "platform/database/reasons.h"
#include "platform/database/schema.h"
#include "platform/database/vfs.h"
#include "platform/runtime/events.h"
#include "platform/text/french.h"
#include "platform/text/text.h"

namespace platform {

namespace {

// The pages that the backup of a copy writes between two yields: 4 MiB at SQLite's usual page
// size.
constexpr int kBackupStepPages = 1024;

}  // namespace

bool StartDatabases() {
  static const bool once = [] {
    RemovePrivateFoldersOfEndedRuns();
    InstallEmergencyRemoval();
    return true;
  }();
  // SQLite counts the memory it takes under a lock, at every allocation, for statistics that
  // nothing here reads; a setting taken only before SQLite starts.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return once && sqlite3_initialize() == SQLITE_OK && vfs::Register();
}

void RuntimeLoadPlugin(const char* /*loadName*/) { StartDatabases(); }

// ---- Database -----------------------------------------------------------------------------

Database::Database() = default;
Database::~Database() { Close(); }

void Database::Close() {
  // A record set still open keeps the connection until it is closed in turn.
  connection_ = nullptr;
  uncomputed_.reset();
}

Ref<RecordSet> Database::Select(const String& sql, const std::vector<String>& parameters) {
  errorMessage_.clear();
  if (!connection_) {
    errorMessage_ = french::kNotConnected;
    return nullptr;
  }
  sqlite3* handle = connection_->Handle();
  sqlite3_stmt* statement = nullptr;
  int code = sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
  if (code == SQLITE_OK && !statement) code = SQLITE_MISUSE;  // no statement in the text
  for (std::size_t i = 0; code == SQLITE_OK && i < parameters.size(); ++i)
    sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].data(), static_cast<int>(parameters[i].size()),
                      SQLITE_TRANSIENT);
  if (code != SQLITE_OK) {
    errorMessage_ = connection_->Why(statement ? sqlite3_reset(statement) : code);
    sqlite3_finalize(statement);
    return nullptr;
  }
  const int first = sqlite3_step(statement);
  // The count query needs the statement's text with its parameters in place.
  String text = sql;
  if (!parameters.empty()) {
    char* expanded = sqlite3_expanded_sql(statement);
    if (expanded) text = expanded;
    sqlite3_free(expanded);
  }
  Ref<RecordSet> rows(new RecordSet(connection_, statement, std::move(text)));
  rows->eof_ = first != SQLITE_ROW;
  rows->hadFirstRow_ = first == SQLITE_ROW;
  // A first row that cannot be read (a damaged page) ends the rows as any other would: what
  // comes after it may still be reached.
  if (first != SQLITE_ROW && first != SQLITE_DONE) rows->errorMessage_ = connection_->Why(sqlite3_reset(statement));
  return rows;
}

Ref<RecordSet> Database::SchemaList(const char* type) {
  Ref<RecordSet> names = Select("SELECT name FROM sqlite_schema WHERE type = ?1 ORDER BY rowid", {type});
  if (names) return names;
  Ref<RecordSet> none(new RecordSet(nullptr, nullptr, String()));
  none->eof_ = true;
  none->errorMessage_ = errorMessage_;
  return none;
}

Ref<RecordSet> Database::TableSchema() { return SchemaList("table"); }

Ref<RecordSet> Database::ViewSchema() { return SchemaList("view"); }

Ref<RecordSet> Database::FieldSchema(const String& tableName) {
  // A generated column that is computed as it is read (hidden 2) is tried alone: one that
  // SQLite cannot compute gets the reason in column 2, so that the others can be read. A table's
  // columns are listed for its select and again for its column-name line: they are tried once.
  if (connection_ && (!uncomputed_ || uncomputed_->first != tableName))
    uncomputed_.emplace(tableName, UncomputedColumns(*connection_, tableName));
  std::vector<String> parameters = {tableName};
  String reasons;
  if (uncomputed_) {
    for (const auto& [column, reason] : uncomputed_->second) {
      reasons += " WHEN ?" + std::to_string(parameters.size() + 1) + " THEN ?" + std::to_string(parameters.size() + 2);
      parameters.push_back(column);
      parameters.push_back(reason);
    }
  }
  // Hidden columns of virtual tables (1) are not in "select *"; generated ones (2, 3) are.
  const String why = reasons.empty() ? String("''") : "CASE name" + reasons + " ELSE '' END";
  Ref<RecordSet> columns =
      Select("SELECT name, " + why + " FROM pragma_table_xinfo(?1) WHERE hidden <> 1 ORDER BY cid", parameters);
  if (columns && columns->Error()) {
    SetError(columns->ErrorMessage());
    return nullptr;
  }
  if (columns && columns->IsEOF()) {
    SetError(NotUnderstoodReason(connection_->Handle(), tableName));
    return nullptr;
  }
  return columns;
}

Ref<RecordSet> Database::SQLSelect(const String& sql) { return Select(sql); }

// ---- SQLiteDatabase -----------------------------------------------------------------------

bool SQLiteDatabase::Connect() {
  Close();
  SetError(String());
  stopped_ = false;
  if (!databaseFile_) return false;
  // SQLite keeps a database's -wal and -shm beside the real file, not beside a link to it.
  int error = 0;
  const String path = PathBehindLinks(databaseFile_->NativePath(), error);
  if (path.empty()) {
    if (!LeadsNowhere(error)) SetError(ReasonOfError(error));
    return false;
  }
  Reading reading = OpenForReading(path);
  stopped_ = reading.outcome == Reading::Outcome::Stopped;
  if (reading.outcome == Reading::Outcome::Unreadable) SetError(reading.reason);
  if (reading.outcome != Reading::Outcome::Open) return false;
  connection_ = std::move(reading.connection);
  return true;
}

bool SQLiteDatabase::CopyTo(const Ref<FolderItem>& folder) {
  SetError(String());
  if (!connection_ || !databaseFile_) {
    SetError(french::kNotConnected);
    return false;
  }
  if (!folder) {
    SetError(french::kNoCopyFolder);
    return false;
  }
  // A copy may be read by whoever may read its database, and by nobody else: its mode is the
  // database's less the umask, as cp makes it; its owner may write it while it is made.
  struct stat source;
  const unsigned mode = ::stat(databaseFile_->NativePath().c_str(), &source) == 0 ? source.st_mode & 0777 : 0600;
  const Ref<FolderItem> target = folder->CreateUniqueFile(databaseFile_->Name(), mode | S_IWUSR);
  if (!target) {
    SetError(folder->LastErrorMessage());
    return false;
  }
  const String path = target->NativePath();
  Opened destination = OpenDatabase(path, "?mode=rw", SQLITE_OPEN_READWRITE, String());
  // OpenDatabase began a read of the empty copy; the backup needs it writable. Its journal is
  // kept in memory: no file is made beside the copy, and none is left to remove (SQLite removes
  // files only in our private folders), nor to be taken for a transaction to roll back.
  int code = destination.outcome == Opened::Outcome::Open ? SQLITE_OK : destination.code;
  sqlite3* copy = destination.connection ? destination.connection->Handle() : nullptr;
  if (copy) code = sqlite3_exec(copy, "COMMIT; PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
  String reason = destination.reason;
  if (copy && code == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", connection_->Handle(), "main");
    if (!backup) {
      code = sqlite3_errcode(copy);
    } else {
      // In steps, so that the window stays alive while a large database is copied.
      do {
        code = sqlite3_backup_step(backup, kBackupStepPages);
        RuntimeYield();
      } while (code == SQLITE_OK);
      sqlite3_backup_finish(backup);
      if (code == SQLITE_DONE) code = SQLITE_OK;
    }
    if (code != SQLITE_OK) reason = connection_->Changed() ? connection_->Why(code) : ReasonOf(copy, code);
  } else if (copy) {
    reason = ReasonOf(copy, code);
  }
  destination.connection = nullptr;  // closes the copy
  if (code != SQLITE_OK) {
    ::unlink(path.c_str());
    SetError(reason.empty() ? String(french::kCopyInterrupted) : reason);
    return false;
  }
  struct stat made;
  if (!(mode & S_IWUSR) && ::stat(path.c_str(), &made) == 0) ::chmod(path.c_str(), made.st_mode & 0777 & ~S_IWUSR);
  return true;
}

bool MayBeDatabaseFile(const Ref<FolderItem>& file) {
  if (!file) return false;
  // The file itself, where a link leads, is what would be replaced.
  char* real = ::realpath(file->NativePath().c_str(), nullptr);
  const String path = real ? String(real) : file->NativePath();
  std::free(real);
  if (ProbeFile(path).kind != Probe::Kind::NotADatabase) return true;
  for (const std::string_view suffix : {"-wal", "-shm", "-journal"})
    if (path.size() > suffix.size() && path.ends_with(suffix) &&
        ProbeFile(path.substr(0, path.size() - suffix.size())).kind != Probe::Kind::NotADatabase)
      return true;
  return false;
}

}  // namespace platform
