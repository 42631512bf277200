// The private copies of a run: nothing of them is left in the temporary folder when the run is
// ended by a signal, stopped with Esc in the middle of one, or killed (then the next start
// removes them, and nothing else); and a copy keeps the holes of a sparse file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMainWindow>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "tests/support/export_process.h"
#include "tests/support/run_fixture.h"
#include "tests/support/ticks.h"

using fixtures::ExportProcess;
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

// ---- A run ended by a signal ------------------------------------------------------------------

class EndedBySignal : public PrivateCopies, public ::testing::WithParamInterface<int> {};

// SIGTERM, SIGHUP or SIGINT in the middle of a private copy: the application stops the run as
// on Esc, the file ends as when the window is closed, the copy is removed, and the process
// ends by the signal.
TEST_P(EndedBySignal, InTheMiddleOfACopyTheFileIsFinishedAndNothingIsLeft) {
  MakeWalDatabase(root / "grande.sqlite");
  const auto before = fixtures::Snapshot(root);
  fixtures::TemporaryFolderAt temporary(tmp);
  ExportProcess run(root, result);
  ASSERT_EQ(AllPaths(tmp).size(), 2u);  // its private folder and the copy begun in it
  run.Signal(GetParam());
  const int status = run.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_EQ(AllPaths(tmp), Lines{});
  EXPECT_EQ(ResultLines(result), StoppedInTheCopyOf(root / "grande.sqlite", 1));
  EXPECT_EQ(Changes(before, fixtures::Snapshot(root)), Lines{});
  EXPECT_EQ(AllPaths(root), Lines{"grande.sqlite"});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The first signal is not acted on (the process does not come back to its event loop): a
// second one ends the process at once, and its private copy is removed all the same.
TEST_F(PrivateCopies, ASecondSignalEndsTheProcessAtOnceAndLeavesNothing) {
  MakeWalDatabase(root / "grande.sqlite");
  fixtures::TemporaryFolderAt temporary(tmp);
  ExportProcess run(root, result);
  ASSERT_EQ(AllPaths(tmp).size(), 2u);
  run.SignalWhileHeld(SIGTERM);
  run.SignalWhileHeld(SIGINT);
  const int status = run.Wait();
  // By the one of them that came second: the system hands pending signals over in its order.
  EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM)) << status;
  EXPECT_EQ(AllPaths(tmp), Lines{});
}

// ---- A run killed outright --------------------------------------------------------------------

// The entries of `all` but those in `gone`, each known by the name that `name` gives it.
template <class Entry, class Name>
std::vector<Entry> Without(std::vector<Entry> all, const Lines& gone, Name name) {
  std::erase_if(all, [&](const Entry& each) { return std::find(gone.begin(), gone.end(), name(each)) != gone.end(); });
  return all;
}
const std::string& Itself(const std::string& entry) { return entry; }

// A run killed in the middle of a copy leaves its private folder; the next start removes it.
// It leaves what is not certainly the folder of a run that is gone: a live run's, one being
// made, one of another name or of another user, one that holds a folder, a file and a link of
// the same name.
TEST_F(PrivateCopies, FoldersOfAKilledRunAreRemovedAtTheNextStartAndNothingElse) {
  fs::create_directories(temp / "autre");
  MakeWalDatabase(root / "vivante.sqlite");
  MakeWalDatabase(temp / "autre" / "tuee.sqlite");
  fixtures::TemporaryFolderAt temporary(tmp);
  ExportProcess live(root, result);
  const Lines ofTheLiveRun = AllPaths(tmp);
  ASSERT_EQ(ofTheLiveRun.size(), 2u);
  {
    ExportProcess killed(temp / "autre", temp / "out" / "autre.txt");
    killed.Signal(SIGKILL);
    const int status = killed.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  const Lines ofTheKilledRun = Without(AllPaths(tmp), ofTheLiveRun, Itself);
  ASSERT_EQ(ofTheKilledRun.size(), 2u) << "the killed run's folder is left";

  auto privateFolder = [&](const std::string& name) {
    fs::create_directory(tmp / name);
    fs::permissions(tmp / name, fs::perms::owner_all);
    fixtures::WriteFile(tmp / name / "tuee.sqlite", "copie");
  };
  privateFolder(".quorvane-Encore");  // being made
  privateFolder("autre-ABCDEF");
  privateFolder("cible");
  fs::create_directory_symlink(tmp / "cible", tmp / "quorvane-LienXY");
  fixtures::WriteFile(tmp / "quorvane-Fichie", "texte");
  privateFolder("quorvane-Dossie");
  privateFolder("quorvane-Dossie/dedans");
  if (::geteuid() == 0) {
    privateFolder("quorvane-Autrui");
    ::lchown((tmp / "quorvane-Autrui").c_str(), 65534, 65534);
  }
  const Lines kept = Without(AllPaths(tmp), ofTheKilledRun, Itself);
  const auto contents = Without(fixtures::Snapshot(tmp), ofTheKilledRun, [](const auto& file) { return file.first; });

  platform::RemovePrivateFoldersOfEndedRuns();
  EXPECT_EQ(AllPaths(tmp), kept);
  EXPECT_EQ(Changes(contents, fixtures::Snapshot(tmp)), Lines{});

  // The live run ends in turn, and takes its folder with it.
  live.Signal(SIGTERM);
  live.Wait();
  EXPECT_EQ(AllPaths(tmp), Without(kept, ofTheLiveRun, Itself));
}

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
