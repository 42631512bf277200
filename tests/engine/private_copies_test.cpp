// The private copies of a run: nothing of them is left in the temporary folder when the run is
// stopped with Esc in the middle of one; and a copy keeps the holes of a sparse file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>

#include <cstdint>
#include <optional>

#include "tests/support/run_fixture.h"
#include "tests/support/ticks.h"

using fixtures::fs::path;
using Lines = std::vector<std::string>;
namespace fs = fixtures::fs;

namespace {

// A WAL database, closed (no -wal beside it), of a few steps of a private copy.
void MakeWalDatabase(const path& file) {
  fixtures::MakeDatabase(file, "PRAGMA journal_mode = WAL; CREATE TABLE t(v TEXT);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                               " INSERT INTO t SELECT 'r' || i || printf('%.*c', 1000, 'x') FROM n;");
}

class PrivateCopies : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    fs::create_directories(tmp);
  }

  // The file of a run stopped in the copy of `database`, its only entry: its block, then the
  // cancel lines.
  static Lines StoppedInTheCopyOf(const path& database, int entries) {
    return ExpectedFile(entries).Entry(database).End(true);
  }

  path tmp = temp / "tmp";
};

// ---- Esc in the middle of a copy --------------------------------------------------------------

// Esc pressed during a private copy is seen at the copy's next step: the copy is removed and
// the run stops there, as at a row; nothing more is written of the database, and the entries
// after it are not visited.
TEST_F(PrivateCopies, EscDuringACopyStopsTheRunThere) {
  MakeWalDatabase(root / "a_grande.sqlite");
  MakeTable(root / "b_petite.sqlite", "t", 1);
  ManualTicks ticks;
  user.realStopKey = true;
  int steps = 0;
  const platform::SeamScope hook = platform::SetCopyStepHookForTesting([&] {
    if (++steps != 1) return;
    QCoreApplication::postEvent(window->QtWindow(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    ticks.Advance(platform::detail::kEventLoopInterval);  // the copy's next yield lets the event loop run
  });
  Options(false, false, false, false, false);
  fixtures::TemporaryFolderAt temporary(tmp);
  const Lines lines = RunKeepingInputs();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(lines, StoppedInTheCopyOf(root / "a_grande.sqlite", 2));
  EXPECT_EQ(user.messages, Lines{kFinishedMessage});
  EXPECT_EQ(App::ArretTraitement, 0);
  EXPECT_EQ(AllPaths(tmp), Lines{});
}

// ---- Holes ------------------------------------------------------------------------------------

// What a sparse file holds: its size, the blocks it takes, and its stretches of data.
struct Sparse {
  std::uint64_t size = 0, blocks = 0;
  std::string data;
  friend bool operator==(const Sparse&, const Sparse&) = default;
};
Sparse SparseFile(const path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return {};
  Sparse sparse{static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_blocks), ""};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  for (off_t at = ::lseek(fd, 0, SEEK_DATA); at >= 0 && at < st.st_size; at = ::lseek(fd, at, SEEK_DATA)) {
    const off_t end = ::lseek(fd, at, SEEK_HOLE);
    std::string stretch(static_cast<std::size_t>(end - at), '\0');
    if (::pread(fd, stretch.data(), stretch.size(), at) != static_cast<ssize_t>(stretch.size())) break;
    sparse.data += std::to_string(at) + ":" + stretch;
    at = end;
  }
  ::close(fd);
  return sparse;
}

// A WAL database whose file goes on past its pages with a hole larger than half of the room
// left in the temporary folder: its copy is made all the same, of as many blocks as the
// database uses, and the rows are read from it.
TEST_F(PrivateCopies, ACopyKeepsTheHolesOfASparseFile) {
  const path file = root / "creuse.sqlite";
  fixtures::MakeDatabase(file, "PRAGMA journal_mode = WAL; CREATE TABLE t(v TEXT);"
                               "INSERT INTO t VALUES ('r1'), ('r2');");
  struct statvfs room;
  ASSERT_EQ(::statvfs(tmp.c_str(), &room), 0);
  const std::uint64_t half = std::uint64_t{room.f_bavail} * room.f_frsize / 2;
  if (::truncate(file.c_str(), static_cast<off_t>(half + (std::uint64_t{1} << 30))) != 0) {
    ASSERT_EQ(::truncate(file.c_str(), off_t{1} << 30), 0);  // a file system of smaller files
  }
  const Sparse before = SparseFile(file);
  std::optional<Sparse> copy;
  const platform::SeamScope hook = platform::SetSnapshotHookForTesting([&] {
    for (const auto& entry : fs::recursive_directory_iterator(tmp))
      if (entry.path().filename() == "creuse.sqlite") copy = SparseFile(entry.path());
  });
  Options(false, true, false, false, false);
  fixtures::TemporaryFolderAt temporary(tmp);
  Run(root, result);

  ASSERT_TRUE(copy) << "no private copy";
  EXPECT_EQ(copy->size, before.size);
  EXPECT_LE(copy->blocks, before.blocks + 8);
  EXPECT_EQ(copy->data, before.data);
  EXPECT_EQ(ResultLines(result), ExpectedFile(1)
                                     .Entry(file)
                                     .Lines({Cells({"creuse.sqlite", "t", "1", "r1"}),
                                             Cells({"creuse.sqlite", "t", "2", "r2"}), ""})
                                     .End());
  EXPECT_EQ(SparseFile(file), before);
  EXPECT_EQ(AllPaths(root), Lines{"creuse.sqlite"});
  EXPECT_EQ(AllPaths(tmp), Lines{});
}

}  // namespace
