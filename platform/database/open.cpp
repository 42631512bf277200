// Opening a database for one consistent read.
//
// Each database is read in one snapshot, whatever other programs do with it meanwhile, and
// nothing is ever written, created, removed or replaced beside it. Opening holds the file with
// a read lock on SQLite's shared bytes, taken as SQLite's own readers take theirs (not while a
// writer waits to commit), from the first look beside the file until the connection closes, so
// that nothing seen there (a -wal, a -shm, a -journal) changes hands in between: a program that
// would remove them, write the file or roll a transaction back needs those bytes for itself.
// A connection that reads the file in place takes that lock for SQLite's own shared lock
// (vfs.cpp). Then, from what lies beside the file and who else holds it:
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
// Whenever the run must wait (a writer commits, or holds the file for itself; a program is
// opening it), it lets go of everything and tries again a moment later, so that it and a writer
// never wait on each other; past the lock wait (SetLockWait) the database is said to be
// "verrouillé par un autre programme". SQLite's connections have no busy handler: the waiting
// is done here, holding nothing.
// A stop request that ends a private copy ends the opening: nothing is read, and the caller
// stops (Stopped).
#include "platform/database/open.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <utility>

#include "platform/database/computed.h"
#include "platform/database/database.h"
#include "platform/database/private_copy.h"
#include "platform/database/reasons.h"
#include "platform/database/vfs.h"
#include "platform/text/french.h"
#include "platform/text/text.h"

namespace platform {

namespace {

constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes

// How long the run waits before it tries again to hold a database, and to open one that another
// program is opening.
constexpr std::chrono::microseconds kHoldStep{100};
constexpr std::chrono::milliseconds kOpeningStep{1};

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

// The bytes on which SQLite's processes lock a database file: a writer about to commit takes
// the pending byte, then all the shared bytes for itself; a reader takes the pending byte for
// reading only while it takes one of the shared bytes, so that no new reader comes in ahead of
// a writer that waits to commit.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedBytesStart = kPendingByte + 2;
constexpr off_t kSharedBytesLength = 510;

struct flock Bytes(short type, off_t start, off_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}
struct flock SharedBytes(short type) { return Bytes(type, kSharedBytesStart, kSharedBytesLength); }

// True when the lock was taken, or when the file system keeps no such locks (SQLite's own
// then serve); false when another program has the bytes.
bool Lock(int fd, struct flock lock) { return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES); }

// Takes a read lock on the shared bytes with the file's descriptor, as a reader of SQLite does:
// not while a writer waits to commit. Tried once: the caller waits, holding nothing, and tries
// again, so that the run and a writer never wait on each other.
bool TryToHold(int fd) {
  if (!Lock(fd, Bytes(F_RDLCK, kPendingByte, 1))) return false;
  const bool held = Lock(fd, SharedBytes(F_RDLCK));
  Lock(fd, Bytes(F_UNLCK, kPendingByte, 1));
  return held;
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
// that could do more are refused in any schema. This program adds none but its own printf() and
// format(), which compute SQLite's own text within a bound (computed.cpp).
void Configure(sqlite3* handle) {
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 1, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  BoundComputedValues(handle);
}

// Begins the read and reads the schema. A schema with parts that this SQLite cannot take in (a
// view or a trigger in a newer syntax) reads as damage, and so do a file cut short, whose header
// counts pages that are not there, and a schema with a damaged page. SQLite's setting for
// mending a schema takes in the parts that it understands and leaves out the others, ends the
// file where its pages end, and keeps the entries read before a damaged page (in 3.40 it also
// means "no schema error"); the defensive setting, which guards writes, would refuse that, and
// nothing is written on a read-only connection. The schema then need only be readable at its
// start: a table list that breaks off at a damaged page says so there.
int BeginRead(sqlite3* handle, Connection& connection, int flags) {
  int code = sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
  if (code == SQLITE_OK) code = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if ((code & 0xFF) == SQLITE_CORRUPT && (flags & SQLITE_OPEN_READONLY)) {
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr);
    code = sqlite3_exec(handle, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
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
  // next. SQLite reads a -wal that is there whatever the header says. A -shm that is no
  // regular file (a named pipe would hang SQLite's open) is no -shm.
  if (wal && !vfs::RegularFileAt(path + "-shm"))
    return HeldByAnother(hold) ? Opened::TryAgain() : ReadPrivateCopy(path, hold);
  // In place, read-only; a -shm that is there is SQLite's to keep up to date, and the
  // connection reads in it as any reader does.
  Opened opened = OpenDatabase(path, (String("?mode=ro&readonly_shm=1&") + vfs::kHeldParameter + "=1").c_str(),
                               SQLITE_OPEN_READONLY, String());
  if (opened.outcome != Opened::Outcome::Failed) return opened;
  if (opened.code == SQLITE_READONLY_ROLLBACK) return RollBackInPrivateCopy(path, hold);
  // A -shm that cannot be used read-only (a folder nobody may write) is got round by a copy.
  if (wal && CopyHelps(opened.code) && !HeldByAnother(hold)) return ReadPrivateCopy(path, hold);
  return opened;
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
    Configure(handle);
    code = BeginRead(handle, *opened.connection, flags);
  }
  // A writer that waits to commit keeps SQLite from reading: the run lets go and tries again.
  if ((code & 0xFF) == SQLITE_BUSY) return Opened::TryAgain();
  if (code != SQLITE_OK) return Opened::Failure(code, ReasonOf(handle, code));  // the connection closes here
  return opened;
}

Reading OpenForReading(const String& path) {
  // One descriptor for all the tries: closing one would let go of every lock that this process
  // holds on the file through SQLite's connections.
  Descriptor hold;
  const Probe probe = ProbeFile(path, &hold);
  if (probe.kind == Probe::Kind::Unreadable) return Reading::Unreadable(ReasonOfError(probe.error));
  if (probe.kind == Probe::Kind::NotADatabase) return {};
  std::chrono::steady_clock::time_point firstTry;
  for (int retry = 0;; ++retry) {
    // A writer that commits again and again leaves a reader only the moments between two of its
    // transactions: the hold is tried again often, as it costs little. Another program that is
    // opening the database is given longer, as each try copies or opens it.
    std::chrono::steady_clock::duration step = kHoldStep;
    if (TryToHold(hold.Get())) {
      Opened opened = OpenHeldOnce(path, probe.walHeader, hold.Get());
      if (opened.outcome == Opened::Outcome::Stopped) return Reading::Stopped();
      if (opened.outcome == Opened::Outcome::Failed) return Reading::Unreadable(opened.reason);
      if (opened.outcome == Opened::Outcome::Open) {
        // A private copy needs the database no more: a program that has it open may then remove
        // its -wal and -shm as it closes.
        if (opened.inPlace) opened.connection->KeepLock(std::move(hold));
        return Reading::Open(opened.connection);
      }
      Lock(hold.Get(), SharedBytes(F_UNLCK));
      step = retry < 10 ? kOpeningStep : 10 * kOpeningStep;
    }
    if (!WaitAgainForLock(retry, firstTry, step)) return Reading::Unreadable(french::kLocked);
  }
}

}  // namespace platform
