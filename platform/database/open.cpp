// Opening a database for one consistent read.
//
// Each database is read in one snapshot, whatever other programs do with it meanwhile, and
// nothing is ever written, created, removed or replaced beside it. Opening holds the file with
// a read lock on SQLite's shared bytes from the first look beside it until the connection
// closes, so that nothing seen there (a -wal, a -shm, a -journal) changes hands in between: a
// program that would remove them, write the file or roll a transaction back needs those bytes
// for itself. Then, from what lies beside the file and who else holds it:
//
//   header  -wal  -shm  another holds it  read from
//   WAL     no    any   any               a private copy of the file: the snapshot
//   any     yes   no    yes               nothing yet: a program is opening it; try again
//   any     yes   no    no                a private copy of the file and its -wal
//   otherwise                             the file in place; and when that fails with
//     a hot -journal (READONLY_ROLLBACK)    a private copy with its -journal, rolled back there
//     -wal there, its -shm unusable,        a private copy of the file and its -wal
//       nobody else holds it
//
// Another program that holds the file for itself, or keeps opening it, is waited for the lock
// wait (SetLockWait), then reported as "verrouillé par un autre programme". A stop request that
// ends a private copy ends the opening: nothing is read, and the caller stops (Stopped).
#include "platform/database/open.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <utility>

#include "platform/database/database.h"
#include "platform/database/private_copy.h"
#include "platform/database/reasons.h"
#include "platform/database/vfs.h"
#include "platform/text/french.h"
#include "platform/text/text.h"

namespace platform {

namespace {

constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes

std::function<void()> snapshotHook;

String FolderOf(const String& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? String("/") : path.substr(0, slash);
}
String NameOf(const String& path) { return path.substr(path.rfind('/') + 1); }

bool FileExists(const String& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// "file:" URI of a path: every byte outside the unreserved set is percent-encoded.
String FileUri(const String& path) {
  static const char kHex[] = "0123456789ABCDEF";
  String uri = "file:";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

Probe Unreadable(int error) {
  return LeadsNowhere(error) ? Probe{} : Probe{.kind = Probe::Kind::Unreadable, .error = error};
}

// ---- Another program's hold ------------------------------------------------------------------

// A reader of SQLite holds a read lock on these bytes of the file; a program that takes the
// file for itself (to write it, or to delete its -wal and -shm as it closes) needs them all.
constexpr off_t kSharedBytesStart = 0x40000002;
constexpr off_t kSharedBytesLength = 510;

struct flock SharedBytes(short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kSharedBytesStart;
  lock.l_len = kSharedBytesLength;
  return lock;
}

// Takes that read lock on the file's descriptor: waits as for a locked database, and gives
// false when another program keeps the file for itself. On a file system that has no such
// locks, SQLite's own serve.
bool HoldForReading(int fd) {
  struct flock lock = SharedBytes(F_RDLCK);
  std::chrono::steady_clock::time_point firstTry;
  for (int retry = 0;; ++retry) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES)) return true;
    if (!WaitAgainForLock(retry, firstTry)) return false;
  }
}

// True when another program (or another connection) has the file open through SQLite: in WAL
// mode, every connection keeps a read lock on those bytes from its first read to its close.
bool HeldByAnother(int fd) {
  struct flock lock = SharedBytes(F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// ---- The connection ------------------------------------------------------------------------

// The files come from anywhere: no extension is loaded and no tokenizer taken from them,
// whatever they ask for. Their schemas may call SQLite's own functions (JSON functions in an
// index or a generated column, as programs commonly write them), which only compute: the few
// that could do more are refused in any schema, and this program adds none.
void Configure(sqlite3* handle, Connection& connection) {
  sqlite3_extended_result_codes(handle, 1);
  // A database that another program is writing at this moment is waited for a little.
  sqlite3_busy_handler(handle, &Connection::WaitForLock, &connection);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 1, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

// Begins the read and reads the schema. A schema with parts that this SQLite cannot take in (a
// view or a trigger in a newer syntax) reads as damage, and so does a file cut short, whose
// header counts pages that are not there. SQLite's setting for mending a schema takes in the
// parts that it understands and leaves out the others, and ends the file where its pages end;
// the defensive setting, which guards writes, would refuse that, and nothing is written on a
// read-only connection.
int BeginRead(sqlite3* handle, Connection& connection, int flags) {
  int code = sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) code = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if ((code & 0xFF) == SQLITE_CORRUPT && (flags & SQLITE_OPEN_READONLY)) {
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    code = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    connection.SetReadInPart();
  }
  return code;
}

// ---- The ways of reading ---------------------------------------------------------------------

Opened OpenCopy(const PrivateCopy& copy, const char* options, int flags) {
  Opened opened = OpenDatabase(copy.database, options, flags, copy.folder);
  opened.inPlace = false;
  return opened;
}

// A WAL database without its -wal, all of whose content is in its file: read from a copy of
// that file, the database as it is at this moment. The copy is one state of it when still no
// -wal is there once it is made: a program that opens the database makes its -wal before it
// changes anything, and cannot remove it while the database is held. When no copy can be made,
// the file is read in place behind the guard: what is read of it is of that one state, and a
// read that comes after a change fails and says so.
Opened ReadSnapshot(const String& path, int hold) {
  const PrivateCopy copy = CopyPrivately(path, hold, false);
  if (copy.stopped) return Opened::Stopped();
  if (snapshotHook) snapshotHook();
  if (FileExists(path + "-wal")) {
    if (copy.failure.empty()) RemovePrivateFolder(copy.folder);
    return Opened::TryAgain();
  }
  if (copy.failure.empty()) return OpenCopy(copy, "?immutable=1", SQLITE_OPEN_READONLY);
  const String why = String(french::kChangedWhileRead) + " (" + french::kNoPrivateCopy + copy.failure + ")";
  Opened opened = OpenDatabase(path, (String("?immutable=1&") + vfs::kGuardParameter + "=1").c_str(),
                               SQLITE_OPEN_READONLY, String());
  if (opened.outcome == Opened::Outcome::Open)
    opened.connection->GuardAgainstChange(why);
  else if (FileExists(path + "-wal"))
    return Opened::TryAgain();
  return opened;
}

// The database with its -wal and -journal, read from copies where SQLite may make a -shm, or
// roll an unfinished transaction back. Nobody may change the database or its -journal while it
// is held (writing and rolling back both need it for themselves). A -wal may change while a
// program has the database open, so its copy is kept only when nobody had it open meanwhile:
// nobody has it now, and no -shm appeared (a program that opens it makes one before anything
// else, and cannot remove it while it is held).
Opened ReadPrivateCopy(const String& path, int hold) {
  const bool shm = FileExists(path + "-shm");
  const PrivateCopy copy = CopyPrivately(path, hold, true);
  if (copy.stopped) return Opened::Stopped();
  if (!copy.failure.empty()) return Opened::Failure(SQLITE_CANTOPEN, copy.failure);
  if (copy.wal && (HeldByAnother(hold) || (!shm && FileExists(path + "-shm")))) {
    RemovePrivateFolder(copy.folder);
    return Opened::TryAgain();
  }
  if (copy.journal) return OpenCopy(copy, "?mode=rw", SQLITE_OPEN_READWRITE);
  return OpenCopy(copy, "?mode=ro", SQLITE_OPEN_READONLY);
}

// A writer killed in the middle of a transaction: the state that the next program to open the
// database will see, once SQLite has rolled the transaction back in a copy.
Opened RollBackInPrivateCopy(const String& path, int hold) {
  Opened copy = ReadPrivateCopy(path, hold);
  if (copy.outcome == Opened::Outcome::Failed) copy.reason = french::kUnfinishedNotRolledBack + copy.reason;
  return copy;
}

// Failures that reading from a private copy gets round: SQLite could not make or use the -shm
// beside the database.
bool CopyHelps(int code) {
  return (code & 0xFF) == SQLITE_CANTOPEN || code == SQLITE_READONLY_RECOVERY || code == SQLITE_READONLY_CANTINIT ||
         code == SQLITE_READONLY_CANTLOCK || code == SQLITE_READONLY_DIRECTORY || (code & 0xFF) == SQLITE_IOERR;
}

// One try at opening the database that `hold` holds for reading: the table at the top of this
// file, row by row.
Opened OpenHeldOnce(const String& path, bool walHeader, int hold) {
  const bool wal = FileExists(path + "-wal");
  if (walHeader && !wal) return ReadSnapshot(path, hold);
  // A -wal without its -shm: left by a writer that is gone (SQLite would make a -shm beside
  // it), or made a moment ago by a program that is opening the database and makes its -shm
  // next. SQLite reads a -wal that is there whatever the header says.
  if (wal && !FileExists(path + "-shm")) return HeldByAnother(hold) ? Opened::TryAgain() : ReadPrivateCopy(path, hold);
  // In place, read-only; a -shm that is there is SQLite's to keep up to date, and the
  // connection reads in it as any reader does.
  Opened opened = OpenDatabase(path, "?mode=ro&readonly_shm=1", SQLITE_OPEN_READONLY, String());
  if (opened.outcome != Opened::Outcome::Failed) return opened;
  if (opened.code == SQLITE_READONLY_ROLLBACK) return RollBackInPrivateCopy(path, hold);
  // A -shm that cannot be used read-only (a folder nobody may write) is got round by a copy.
  if (wal && CopyHelps(opened.code) && !HeldByAnother(hold)) return ReadPrivateCopy(path, hold);
  return opened;
}

// Opens the database that `hold` holds for reading; waits a little while another program is
// opening it.
Opened OpenHeld(const String& path, bool walHeader, int hold) {
  std::chrono::steady_clock::time_point firstTry;
  for (int retry = 0;; ++retry) {
    Opened opened = OpenHeldOnce(path, walHeader, hold);
    if (opened.outcome != Opened::Outcome::TryAgain) return opened;
    if (!WaitAgainForLock(retry, firstTry)) return Opened::Failure(SQLITE_BUSY, french::kLocked);
  }
}

}  // namespace

SeamScope SetSnapshotHookForTesting(std::function<void()> hook) { return SeamScope(snapshotHook, std::move(hook)); }

Probe ProbeFile(const String& path, Descriptor* keep) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Unreadable(errno);
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return {};
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return Unreadable(errno);
  unsigned char header[100];
  const ssize_t n = ::pread(fd.Get(), header, sizeof header, 0);
  if (n < 0) return Unreadable(errno);
  if (n < static_cast<ssize_t>(sizeof kMagic) || std::memcmp(header, kMagic, sizeof kMagic) != 0) return {};
  if (keep) *keep = std::move(fd);
  return {.kind = Probe::Kind::Database, .walHeader = n >= 20 && (header[18] == 2 || header[19] == 2)};
}

Opened OpenDatabase(const String& path, const char* options, int flags, String privateFolder) {
  Descriptor folder(::open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    const int error = errno;
    if (!privateFolder.empty()) RemovePrivateFolder(privateFolder);
    return Opened::Failure(SQLITE_CANTOPEN, ReasonOfError(error));
  }
  if (!vfs::Name()) StartDatabases();  // at start-up, as a rule
  const String uri = FileUri(vfs::ShortPath(folder.Get(), NameOf(path))) + options;
  sqlite3* handle = nullptr;
  int code = sqlite3_open_v2(uri.c_str(), &handle, flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, vfs::Name());
  Opened opened = Opened::Open(New<Connection>(handle, std::move(folder), std::move(privateFolder)));
  if (code == SQLITE_OK) {
    Configure(handle, *opened.connection);
    code = BeginRead(handle, *opened.connection, flags);
  }
  if (code != SQLITE_OK) return Opened::Failure(code, ReasonOf(handle, code));  // the connection closes here
  return opened;
}

Reading OpenForReading(const String& path) {
  Descriptor hold;
  const Probe probe = ProbeFile(path, &hold);
  if (probe.kind == Probe::Kind::Unreadable) return Reading::Unreadable(ReasonOfError(probe.error));
  if (probe.kind == Probe::Kind::NotADatabase) return {};
  if (!HoldForReading(hold.Get())) return Reading::Unreadable(french::kLocked);
  Opened opened = OpenHeld(path, probe.walHeader, hold.Get());
  if (opened.outcome == Opened::Outcome::Stopped) return Reading::Stopped();
  if (opened.outcome != Opened::Outcome::Open) return Reading::Unreadable(opened.reason);
  // A private copy needs the database no more: a program that has it open may then remove its
  // -wal and -shm as it closes.
  if (opened.inPlace) opened.connection->KeepLock(std::move(hold));
  return Reading::Open(opened.connection);
}

}  // namespace platform
