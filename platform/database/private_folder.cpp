// Private folders: where databases are copied, in the temporary folder, which is everybody's.
//
// A private folder is made by mkdtemp (mode 0700, a random name) under a name that begins with
// a dot, locked with flock through a descriptor that this process holds for the folder's life,
// and only then renamed, never over anything, to "quorvane-" and the same six characters. So a
// folder of that name whose lock can be taken is one whose process is gone (killed, or the
// machine stopped): at start-up, RemovePrivateFoldersOfEndedRuns removes such folders, when
// they are our user's and of mode 0700, and the files in them; it follows no link, and leaves
// everything else (a live process's folders, a folder being made, a file, a link, other names,
// other users' folders, and a folder that holds a folder, which is none of ours). On a file
// system that cannot rename without replacing, or lock, the folder keeps its dotted name: it is
// removed as usual, but never at a later start.
//
// A private folder holds the files of one database's copy, and no folder. It is removed with
// the connection that reads the copy: its files, then the folder, then its lock goes. One that
// cannot be removed keeps its lock until the user has been told of it (TakeLeftoverCopies).
//
// A signal that ends the process at once (the user interface's signal handler) removes the
// live folders with async-signal-safe calls only (RuntimeEmergencyCleanup): each live folder
// is also in a table of fixed size that the handler reads, a slot filled before it is marked
// in use. A folder that finds no free slot is removed at the next start instead.
//
// Single-threaded, as the whole database area; the handler only reads the table.
#include "platform/database/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/database/database.h"
#include "platform/files/descriptor.h"
#include "platform/runtime/events.h"
#include "platform/text/text.h"

namespace platform {

namespace {

constexpr char kPrefix[] = "quorvane-";
constexpr char kMaking[] = ".quorvane-";  // a folder being made: never taken for an ended run's
constexpr std::size_t kRandomLength = 6;  // mkdtemp's

// A private folder of this process and the descriptor that holds its lock.
struct LiveFolder {
  String path;
  Descriptor lock;
};
std::vector<LiveFolder> liveFolders;

// The private folders that could not be removed: each holds a copy of a user's database, which
// must not stay in the temporary folder unsaid.
std::vector<LeftoverCopy> leftoverCopies;

// ---- What a signal handler may remove -------------------------------------------------------

struct EmergencySlot {
  enum State { Free, Filling, InUse };
  std::atomic<int> state{Free};
  int folder = -1;  // the lock's descriptor, open on the folder
  char path[PATH_MAX] = {};
};
EmergencySlot emergencySlots[8];
static_assert(std::atomic<int>::is_always_lock_free);

void AddEmergencySlot(const LiveFolder& live) {
  if (live.path.size() >= sizeof EmergencySlot::path) return;
  for (EmergencySlot& slot : emergencySlots) {
    if (slot.state != EmergencySlot::Free) continue;
    slot.state = EmergencySlot::Filling;
    slot.folder = live.lock.Get();
    std::memcpy(slot.path, live.path.c_str(), live.path.size() + 1);
    slot.state = EmergencySlot::InUse;
    return;
  }
}

void FreeEmergencySlot(int folder) {
  for (EmergencySlot& slot : emergencySlots)
    if (slot.state == EmergencySlot::InUse && slot.folder == folder) slot.state = EmergencySlot::Free;
}

// Removes every file of the folder open at `folder`, none of its folders; async-signal-safe.
// The listing is read again from its start while it still gives something to remove.
void RemoveFilesIn(int folder) noexcept {
  alignas(dirent64) char entries[4096];
  for (bool removed = true; removed;) {
    removed = false;
    if (::lseek(folder, 0, SEEK_SET) != 0) return;
    const ssize_t length = ::getdents64(folder, entries, sizeof entries);
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (entry->d_type != DT_DIR && ::unlinkat(folder, entry->d_name, 0) == 0) removed = true;
    }
  }
}

// True when the folder open at `folder` holds a folder, as none of ours does.
bool HoldsAFolder(int folder) {
  alignas(dirent64) char entries[4096];
  if (::lseek(folder, 0, SEEK_SET) != 0) return true;
  for (ssize_t length; (length = ::getdents64(folder, entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < length;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == ".." || entry->d_type == DT_REG) continue;
      struct stat st;
      const bool unknown = entry->d_type == DT_UNKNOWN;
      if (entry->d_type == DT_DIR ||
          (unknown && (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))))
        return true;
    }
  }
  return false;
}

void RemoveLiveFoldersNow() noexcept {
  for (EmergencySlot& slot : emergencySlots) {
    if (slot.state != EmergencySlot::InUse) continue;
    RemoveFilesIn(slot.folder);
    ::rmdir(slot.path);
  }
}

// Lets the folder's lock go, once it is removed or the user has been told of it.
void LetGo(const String& folder) {
  const auto live = std::find_if(liveFolders.begin(), liveFolders.end(),
                                 [&](const LiveFolder& each) { return each.path == folder; });
  if (live == liveFolders.end()) return;
  FreeEmergencySlot(live->lock.Get());
  liveFolders.erase(live);
}

String Keep(String path, Descriptor lock) {
  liveFolders.push_back({std::move(path), std::move(lock)});
  AddEmergencySlot(liveFolders.back());
  return liveFolders.back().path;
}

// True for "quorvane-" and six characters of mkdtemp's.
bool ClaimedName(const String& name) {
  if (name.size() != sizeof kPrefix - 1 + kRandomLength || !name.starts_with(kPrefix)) return false;
  return std::all_of(name.begin() + sizeof kPrefix - 1, name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Removes the folder of that name in the temporary folder open at `temporary` when it is a
// private folder whose process has ended.
void RemoveIfEnded(int temporary, const String& name) {
  Descriptor folder(::openat(temporary, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!folder || ::fstat(folder.Get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700 ||
      ::flock(folder.Get(), LOCK_EX | LOCK_NB) != 0 || HoldsAFolder(folder.Get()))
    return;
  RemoveFilesIn(folder.Get());
  struct stat named;
  if (::fstatat(temporary, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
      named.st_ino == st.st_ino)
    ::unlinkat(temporary, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

String MakePrivateFolder(int& error) {
  std::error_code pathError;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(pathError);
  if (pathError) {
    error = pathError.value();
    return String();
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    String making = (temporary / (String(kMaking) + "XXXXXX")).string();
    if (!::mkdtemp(making.data())) break;
    Descriptor lock(::open(making.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock) {
      error = errno;
      ::rmdir(making.c_str());
      return String();
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) return Keep(making, std::move(lock));
    const String claimed = (temporary / (kPrefix + making.substr(making.size() - kRandomLength))).string();
    if (::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, claimed.c_str(), RENAME_NOREPLACE) == 0)
      return Keep(claimed, std::move(lock));
    if (errno != EEXIST) return Keep(making, std::move(lock));
    ::rmdir(making.c_str());  // a folder of that name is there already: another name
    errno = EEXIST;
  }
  error = errno;
  return String();
}

void RemovePrivateFolder(const String& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (error)
    leftoverCopies.push_back({folder, ReasonOfError(error.value())});
  else
    LetGo(folder);
}

std::vector<LeftoverCopy> TakeLeftoverCopies() {
  std::vector<LeftoverCopy> failed = std::exchange(leftoverCopies, {});
  for (const LeftoverCopy& copy : failed) RemovePrivateFolder(copy.folder);  // one more try
  failed = std::exchange(leftoverCopies, {});
  for (const LeftoverCopy& copy : failed) LetGo(copy.folder);
  return failed;
}

void RemovePrivateFoldersOfEndedRuns() {
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error) return;
  Descriptor folder(::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  std::vector<String> names;
  for (std::filesystem::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error))
    if (ClaimedName(it->path().filename().string())) names.push_back(it->path().filename().string());
  for (const String& name : names) RemoveIfEnded(folder.Get(), name);
}

void InstallEmergencyRemoval() { RuntimeSetEmergencyCleanup(&RemoveLiveFoldersNow); }

}  // namespace platform
