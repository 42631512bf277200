// Our file layer over SQLite's default one (its VFS, "unix" on Linux), registered under the
// name "quorvane" and used by every connection of the database area.
//
// What it changes, and why:
// - Short paths. SQLite keeps a path in a buffer of a few hundred bytes and follows links to
//   their end, so a database deep in a tree would not open. Connections are opened on
//   "/proc/self/fd/N/name", N being a descriptor of the database's folder that the connection
//   holds open; xFullPathname takes such a path as it is, and SQLite names the -wal, -shm and
//   -journal beside it.
// - Whole pages. A main database file opened read-only ends, for SQLite, at its last whole
//   page: a file cut short in the middle of a page would have the rest of the page read as
//   zeros, and zeros as rows that were never written. A page past the end is damage.
// - The guard. Asked for by the URI parameter kGuardParameter, on a WAL database read in place
//   as immutable because it could not be copied: such a database holds all of its content in
//   its file until a -wal appears (a program that opens it makes its -wal before it writes).
//   After every read the guard looks whether a -wal has appeared; once one has, that read and
//   every later one fail, so what was read is of the one state the file had until then.
// - Held files. Asked for by the URI parameter kHeldParameter, on a database read in place that
//   the run holds with its own read lock on SQLite's shared bytes: SQLite's shared lock is taken
//   as granted, and any lock above it refused (the connection only reads).
// - Side files. A super-journal, named by a hot journal that SQLite rolls back in a private copy,
//   is never opened: SQLite is given an empty file in its place (it reads one only to decide
//   whether to remove it). Nor is a -journal or a -wal that is no regular file, so that no open
//   can wait on a named pipe: it reads as empty.
// - Removals. xDelete removes a file only inside a folder registered by AllowRemovalsIn (a
//   private folder of the run). Anywhere else it removes nothing and answers SQLITE_OK: the one
//   removal SQLite asks for outside them is that of a super-journal named by a hot journal that
//   it rolls back in a private copy, and the copy is then rolled back all the same.
//
// What it relies on of SQLite 3.40 and its unix VFS:
// - Our record is a copy of the base's sqlite3_vfs with some methods replaced; the base's
//   methods, called with our record, find their private data (pAppData) in the copy.
// - SQLite gives xOpen szOsFile bytes; ours hold our OurFile, then the base's file.
// - The main database is opened with SQLITE_OPEN_MAIN_DB, and sqlite3_filename_wal() and
//   sqlite3_uri_boolean() work on the name that xOpen is given for it.
// - The page size is at offset 16 of the header (1 standing for 65536).
// - A file whose xOpen fails is not closed by SQLite; pMethods is then left null.
//
// Ownership and threads: the layer's state (the base's record, the registered folders) is
// global and unsynchronised. The database area is used from the user-interface thread only, and
// connections are opened with SQLITE_OPEN_NOMUTEX.
#include "platform/database/vfs.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform::vfs {

namespace {

constexpr char kProcFolder[] = "/proc/self/fd/";
constexpr char kName[] = "quorvane";

sqlite3_vfs* baseVfs = nullptr;
sqlite3_vfs ourVfs;
bool registered = false;

// Descriptors of the private folders in which SQLite may remove files.
std::vector<int> removableFolders;

int FullPathname(sqlite3_vfs*, const char* path, int size, char* out) {
  if (std::strncmp(path, kProcFolder, sizeof kProcFolder - 1) == 0) {
    const std::size_t length = std::strlen(path);
    if (length >= static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
  }
  return baseVfs->xFullPathname(baseVfs, path, size, out);
}

// True for "/proc/self/fd/N/name" where N is a registered private folder and name has no '/'.
bool InRemovableFolder(std::string_view path) {
  if (!path.starts_with(kProcFolder)) return false;
  int folder = -1;
  const char* const end = path.data() + path.size();
  const auto [slash, error] = std::from_chars(path.data() + sizeof kProcFolder - 1, end, folder);
  return error == std::errc() && slash < end && *slash == '/' && std::find(slash + 1, end, '/') == end &&
         std::find(removableFolders.begin(), removableFolders.end(), folder) != removableFolders.end();
}

int Delete(sqlite3_vfs*, const char* path, int syncFolder) {
  if (InRemovableFolder(path)) return baseVfs->xDelete(baseVfs, path, syncFolder);
  return SQLITE_OK;
}

// ---- The main database file ---------------------------------------------------------------------

struct OurFile {
  sqlite3_file base;   // its methods: one of kWholePageMethods, or kGuardedMethods
  sqlite3_file* real;  // the base's file, just after this record
  const char* wal;     // guarded: the name of the database's -wal
  bool changed;        // guarded: a -wal appeared
};

OurFile* Ours(sqlite3_file* file) { return reinterpret_cast<OurFile*>(file); }
sqlite3_file* Real(sqlite3_file* file) { return Ours(file)->real; }

int FileSizeInWholePages(sqlite3_file* file, sqlite3_int64* size) {
  sqlite3_file* real = Real(file);
  const int code = real->pMethods->xFileSize(real, size);
  unsigned char bytes[2];
  if (code != SQLITE_OK || *size < 100 || real->pMethods->xRead(real, bytes, 2, 16) != SQLITE_OK) return code;
  const sqlite3_int64 pageSize = bytes[0] == 0 && bytes[1] == 1 ? 65536 : bytes[0] << 8 | bytes[1];
  const bool valid = pageSize >= 512 && (pageSize & (pageSize - 1)) == 0;
  // A file shorter than a page is left to SQLite, which finds it no database.
  if (valid && *size >= pageSize) *size -= *size % pageSize;
  return SQLITE_OK;
}

// Looked at after the read, whatever it gave: a file that a checkpoint made shorter reads short.
// The read's own error number is kept for SQLite to report. An error while looking is no -wal
// (a name too long for one, for instance).
bool WalAppeared(const char* wal) {
  const int error = errno;
  struct stat st;
  const bool appeared = ::lstat(wal, &st) == 0;
  errno = error;
  return appeared;
}

int GuardedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  OurFile* ours = Ours(file);
  if (ours->changed) return SQLITE_IOERR_READ;
  const int code = ours->real->pMethods->xRead(ours->real, buffer, amount, offset);
  if (WalAppeared(ours->wal)) {
    ours->changed = true;
    return SQLITE_IOERR_READ;
  }
  return code;
}

// A database read in place is held by the run itself, with a read lock on SQLite's shared bytes
// taken as SQLite's readers take it (open.cpp), from before SQLite opens it until after SQLite
// closes it. That lock is SQLite's shared lock: taking it again would only fail while a writer
// waits to commit, and the writer would then wait on the run's lock until the run gave up. A
// connection that reads and never writes asks for no other lock.
int HeldLock(sqlite3_file*, int lock) { return lock == SQLITE_LOCK_SHARED ? SQLITE_OK : SQLITE_BUSY; }
int HeldUnlock(sqlite3_file*, int) { return SQLITE_OK; }
int BaseLock(sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); }
int BaseUnlock(sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); }

// The base's methods, the file's size and, when given, the read aside; the locks are the run's
// when the file is held. Version 1 has neither shared memory nor mapping; a higher one passes
// them on to the base's file, which has them.
constexpr sqlite3_io_methods OurMethods(int version, int (*read)(sqlite3_file*, void*, int, sqlite3_int64),
                                        bool held) {
  return {
      version,
      [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); },
      read ? read : [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); },
      [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xWrite(Real(f), b, n, o); },
      [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); },
      [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); },
      &FileSizeInWholePages,
      held ? &HeldLock : &BaseLock,
      held ? &HeldUnlock : &BaseUnlock,
      [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); },
      [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); },
      [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); },
      [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); },
      [](sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); },
      [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), o, n, out); },
      [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); },
  };
}

// As many versions as the base's file has methods of, so that no method it lacks is called.
constexpr sqlite3_io_methods kWholePageMethods[] = {OurMethods(1, nullptr, false), OurMethods(2, nullptr, false),
                                                     OurMethods(3, nullptr, false)};
constexpr sqlite3_io_methods kHeldMethods[] = {OurMethods(1, nullptr, true), OurMethods(2, nullptr, true),
                                               OurMethods(3, nullptr, true)};
constexpr sqlite3_io_methods kGuardedMethods = OurMethods(1, &GuardedRead, false);

// ---- Side files --------------------------------------------------------------------------------

// An empty file, given to SQLite in place of a side file that it must not open or read:
// - A super-journal, which SQLite reads once a hot journal that names one is rolled back, to find
//   out whether it may be removed. It is never removed here, so it need not be read: the path
//   that a journal names may be anything (a named pipe would hang the open, a gibibyte of zeros
//   would be read into memory).
// - A -journal or a -wal that is no regular file: an open of a named pipe waits for a writer
//   that never comes. Empty, it reads as a journal with nothing in it.
int EmptyRead(sqlite3_file*, void* buffer, int amount, sqlite3_int64) {
  if (amount <= 0) return SQLITE_OK;
  std::memset(buffer, 0, static_cast<std::size_t>(amount));
  return SQLITE_IOERR_SHORT_READ;
}
constexpr sqlite3_io_methods kEmptyMethods = {
    1,
    [](sqlite3_file*) { return SQLITE_OK; },
    &EmptyRead,
    [](sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_IOERR_WRITE; },
    [](sqlite3_file*, sqlite3_int64) { return SQLITE_OK; },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, sqlite3_int64* size) {
      *size = 0;
      return SQLITE_OK;
    },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, int) { return SQLITE_OK; },
    [](sqlite3_file*, int* out) {
      *out = 0;
      return SQLITE_OK;
    },
    [](sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; },
    [](sqlite3_file*) { return 512; },
    [](sqlite3_file*) { return 0; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// ---- Opening -------------------------------------------------------------------------------------

// True for a path at which something stands that is no regular file (followed through links).
bool NoRegularFile(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

// Wraps a main database opened read-only, and gives an empty file for a super-journal and for a
// side file that is no regular file; everything else is the base's own.
int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  if (name && !(flags & SQLITE_OPEN_MAIN_DB) && ((flags & SQLITE_OPEN_SUPER_JOURNAL) || NoRegularFile(name))) {
    file->pMethods = &kEmptyMethods;
    if (outFlags) *outFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return SQLITE_OK;
  }
  if (!(flags & SQLITE_OPEN_MAIN_DB) || !(flags & SQLITE_OPEN_READONLY) || !name)
    return baseVfs->xOpen(vfs, name, file, flags, outFlags);
  OurFile* ours = Ours(file);
  ours->base.pMethods = nullptr;
  ours->real = reinterpret_cast<sqlite3_file*>(ours + 1);
  ours->real->pMethods = nullptr;
  ours->wal = sqlite3_filename_wal(name);
  ours->changed = false;
  const int code = baseVfs->xOpen(vfs, name, ours->real, flags, outFlags);
  const sqlite3_io_methods* realMethods = ours->real->pMethods;
  if (code != SQLITE_OK || !realMethods) {
    if (realMethods) realMethods->xClose(ours->real);
    return code;
  }
  const int version = std::clamp(realMethods->iVersion, 1, 3);
  if (sqlite3_uri_boolean(name, kGuardParameter, 0))
    ours->base.pMethods = &kGuardedMethods;
  else if (sqlite3_uri_boolean(name, kHeldParameter, 0))
    ours->base.pMethods = &kHeldMethods[version - 1];
  else
    ours->base.pMethods = &kWholePageMethods[version - 1];
  return code;
}

}  // namespace

bool Register() {
  if (registered) return true;
  baseVfs = sqlite3_vfs_find(nullptr);
  if (!baseVfs) return false;
  ourVfs = *baseVfs;
  ourVfs.zName = kName;
  ourVfs.pNext = nullptr;
  ourVfs.szOsFile = static_cast<int>(sizeof(OurFile)) + baseVfs->szOsFile;
  ourVfs.xFullPathname = &FullPathname;
  ourVfs.xOpen = &Open;
  ourVfs.xDelete = &Delete;
  registered = sqlite3_vfs_register(&ourVfs, 0) == SQLITE_OK;
  return registered;
}

const char* Name() { return registered ? kName : nullptr; }

String ShortPath(int folder, const String& name) { return kProcFolder + std::to_string(folder) + "/" + name; }

void AllowRemovalsIn(int folder) { removableFolders.push_back(folder); }
void ForbidRemovalsIn(int folder) { std::erase(removableFolders, folder); }

bool RegularFileAt(const String& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool GuardSawWal(sqlite3* handle) {
  sqlite3_file* file = nullptr;
  return sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
         file->pMethods == &kGuardedMethods && Ours(file)->changed;
}

}  // namespace platform::vfs
