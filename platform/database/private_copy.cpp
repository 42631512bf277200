// Private copies of databases: where a database cannot be read in place in one consistent
// state (a WAL database that another program may open at any moment, a -wal without its -shm,
// a transaction to roll back), it is copied into a folder of our own and read there.
//
// The copies are made in a private folder (private_folder.cpp), 0600, and removed with the
// connection that reads them. The copies of one database take at most half of the room left
// in the temporary folder, which is everybody's and may be on the disk of the result file;
// what they take is the blocks that their sources really use, holes left out. A copy is a
// clone of its source where the file system makes one; otherwise its stretches of data are
// copied and its holes stay holes. It is made in steps of kCopyStep, after each of which the
// window stays alive and a stop request (Esc, the application ending) ends the copy, whose
// folder is then removed. The descriptors of the sources are the caller's: the database's is
// the one that holds it; those of its -wal and -journal are opened here without blocking, so
// that a named pipe in their place cannot hang the run, and closed before the copy returns.
#include "platform/database/private_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/database/database.h"
#include "platform/files/descriptor.h"
#include "platform/runtime/events.h"
#include "platform/text/french.h"
#include "platform/text/text.h"

namespace platform {

namespace {

// Between two yields: some milliseconds on a disk, well under a second on a slow one.
constexpr off_t kCopyStep = off_t{1} << 20;

// A copy ended by a stop request, among the OS's error numbers.
constexpr int kStopped = ECANCELED;

std::function<void()> copyStepHook;

String NameOf(const String& path) { return path.substr(path.rfind('/') + 1); }

// Copies up to `size` bytes at `offset` of `in` to the same place in `out`, by the kernel while
// it can: the number copied (0 at the end of `in`), or -1 with errno set.
ssize_t CopyStep(int in, int out, off_t offset, std::size_t size, bool& kernel, std::vector<char>& buffer) {
  if (kernel) {
    off_t from = offset, to = offset;
    const ssize_t n = ::copy_file_range(in, &from, out, &to, size, 0);
    if (n >= 0 || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)) return n;
    kernel = false;  // not between these file systems: through memory
  }
  buffer.resize(std::size_t{1} << 20);
  const ssize_t n = ::pread(in, buffer.data(), std::min(size, buffer.size()), offset);
  for (ssize_t written = 0; written < n;) {
    const ssize_t w = ::pwrite(out, buffer.data() + written, static_cast<std::size_t>(n - written), offset + written);
    if (w < 0) return -1;
    written += w;
  }
  return n;
}

// The next stretch of data of the file open at `in`, at or after `from` and before `size`: its
// start and its end, both at `size` when no data comes after. A file system that cannot tell
// holes from data has it all as data.
std::pair<off_t, off_t> NextData(int in, off_t from, off_t size) {
  const off_t data = ::lseek(in, from, SEEK_DATA);
  if (data < 0) return errno == ENXIO ? std::pair{size, size} : std::pair{from, size};
  const off_t hole = ::lseek(in, data, SEEK_HOLE);
  return {std::min(data, size), hole < 0 ? size : std::min(hole, size)};
}

// Copies the stretches of data of `in` before `size` to the same places of `out`, in steps: the
// OS error number, kStopped, or 0. A file that is shorter now is copied as far as it goes.
int CopyData(int in, int out, off_t size) {
  bool kernel = true;
  std::vector<char> buffer;
  for (auto [from, end] = NextData(in, 0, size); from < size; std::tie(from, end) = NextData(in, end, size)) {
    while (from < end) {
      const auto step = static_cast<std::size_t>(std::min(end - from, kCopyStep));
      const ssize_t n = CopyStep(in, out, from, step, kernel, buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : 0;
      from += n;
      if (copyStepHook) copyStepHook();
      if (from < size && RuntimeYieldOrStop()) return kStopped;
    }
  }
  return ::ftruncate(out, size) == 0 ? 0 : errno;  // the holes at its end
}

// Copy of the regular file open at `in`, as large as it is now, into a new file: the OS error
// number, kStopped, or 0.
int CopyOpenFile(int in, const String& to) {
  struct stat st;
  if (::fstat(in, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;  // a link to a device or a pipe has no bytes of a database
  Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out) return errno;
  // A test that watches the steps has steps, whatever the file system.
  const bool cloned = !copyStepHook && ::ioctl(out.Get(), FICLONE, in) == 0;
  const int error = cloned ? 0 : CopyData(in, out.Get(), st.st_size);
  const int closed = out.Close();
  return error ? error : closed;
}

// A file to copy: the database's own descriptor, or one of its journals, opened here.
struct Source {
  const char* suffix;
  const char* notAFile;  // why a copy of something that is no regular file cannot be made
  int fd;
};

}  // namespace

SeamScope SetCopyStepHookForTesting(std::function<void()> hook) { return SeamScope(copyStepHook, std::move(hook)); }

PrivateCopy CopyPrivately(const String& path, int hold, bool withJournals) {
  PrivateCopy copy;
  std::vector<Source> sources = {{"", french::kDamaged, hold}};
  std::vector<Descriptor> journals;
  auto failed = [&](String failure) {
    if (!copy.folder.empty()) RemovePrivateFolder(copy.folder);
    copy.failure = std::move(failure);
    return copy;
  };
  if (withJournals) {
    for (const Source journal : {Source{"-wal", french::kWalNotAFile, -1}, Source{"-journal", french::kJournalNotAFile, -1}}) {
      Descriptor fd(::open((path + journal.suffix).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      if (!fd && errno != ENOENT) return failed(ReasonOfError(errno));
      if (!fd) continue;
      sources.push_back({journal.suffix, journal.notAFile, fd.Get()});
      journals.push_back(std::move(fd));
    }
  }
  int error = 0;
  copy.folder = MakePrivateFolder(error);
  if (copy.folder.empty()) return failed(ReasonOfError(error));
  copy.database = copy.folder + "/" + NameOf(path);

  std::uint64_t used = 0;  // what the copies may take: the blocks that their sources use
  for (const Source& source : sources) {
    struct stat st;
    if (::fstat(source.fd, &st) == 0 && S_ISREG(st.st_mode)) used += static_cast<std::uint64_t>(st.st_blocks) * 512;
  }
  struct statvfs room;
  if (::statvfs(copy.folder.c_str(), &room) == 0 && used > std::uint64_t{room.f_bavail} * room.f_frsize / 2)
    return failed(french::kNoRoomForCopy);
  for (const Source& source : sources) {
    const int copyError = CopyOpenFile(source.fd, copy.database + source.suffix);
    copy.stopped = copyError == kStopped;
    if (copy.stopped) return failed(french::kCopyInterrupted);
    if (copyError) return failed(copyError == EINVAL ? String(source.notAFile) : ReasonOfError(copyError));
    copy.wal = copy.wal || source.suffix == std::string_view("-wal");
    copy.journal = copy.journal || source.suffix == std::string_view("-journal");
  }
  return copy;
}

}  // namespace platform
