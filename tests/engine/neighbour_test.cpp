// The run beside the other programs of the machine: it makes none of their writes fail, and
// reads each database in one state of it while they write.
#include <sys/stat.h>

#include <string>

#include "tests/support/other_program.h"
#include "tests/support/run_fixture.h"

using fixtures::OtherProgram;
using fixtures::fs::path;
using Lines = std::vector<std::string>;
namespace fs = fixtures::fs;

namespace {

class Neighbour : public RunFixture {};

// A program commits one row after another into a database in rollback-journal mode, as fast as
// it can, while the run reaches that database 21 times (through links). The run waits for it as
// SQLite's own readers do, and it for the run: none of its commits fails, no entry is said
// locked, and each entry holds one state of the table, every row of it, in order.
TEST_F(Neighbour, AProgramCommittingAllTheTimeIsNeverRefusedNorSaidToLock) {
  const platform::SeamScope realTime = platform::SetMonotonicClockForTesting(nullptr);
  constexpr int kRows = 2000;
  const path file = root / "base.sqlite";
  MakeTable(file, "t", kRows);
  Lines names = {"base.sqlite"};
  for (int k = 1; k <= 20; ++k) {
    const std::string name = "lien" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".sqlite";
    fs::create_symlink(file, root / name);
    names.push_back(name);
  }
  OtherProgram writer(file, OtherProgram::Action::CommitAllTheTime);
  Options(false, true, false, false, false);
  Run(root, result);
  EXPECT_EQ(writer.StopAndCountFailures(), 0);

  const Lines lines = ResultLines(result);
  std::size_t k = 0;
  int previous = 0;
  for (const std::string& name : names) {
    while (k < lines.size() && lines[k].find("Nom du fichier suivant : " + name + " ") != 0) ++k;
    ASSERT_LT(k, lines.size()) << name;
    k += 2;  // the rule after the name line
    int rows = 0;
    for (; k < lines.size() && !lines[k].empty(); ++k) {
      ++rows;
      const std::string value = rows <= kRows ? "r" + std::to_string(rows) : "écrite";
      ASSERT_EQ(lines[k], Cells({name, "t", std::to_string(rows), value})) << "not one state of the table";
    }
    EXPECT_GE(rows, previous) << name << ": an earlier state than the entry before";
    previous = rows;
  }
  EXPECT_EQ(user.messages, Lines{kFinishedMessage});
  EXPECT_EQ(fixtures::Listing(root), names);
}

// A WAL database whose name leaves no room for "-wal" (252 bytes), with no temporary folder to
// copy it into: it is read in place, and the error of looking for a -wal that cannot be there is
// no -wal that appeared.
TEST_F(Neighbour, AWalDatabaseWhoseNameLeavesNoRoomForAWalIsRead) {
  const path file = root / (std::string(245, 'n') + ".sqlite");
  ASSERT_EQ(file.filename().string().size(), 252u);
  // Made under a short name: SQLite itself could not write it under its own.
  fixtures::MakeDatabase(temp / "w.sqlite", "PRAGMA journal_mode = WAL; CREATE TABLE t(v TEXT);"
                                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                                            " INSERT INTO t SELECT 'r' || i FROM n;");
  fs::rename(temp / "w.sqlite", file);
  fixtures::TemporaryFolderAt tmp(temp / "absent");
  Options(false, true, false, false, false);
  ExpectedFile expected(1);
  expected.Entry(file);
  for (int i = 1; i <= 100; ++i) expected.Line(RowOf(file.filename().string(), "t", i));
  EXPECT_EQ(RunKeepingInputs(), expected.Line("").End());
  EXPECT_EQ(user.messages, Lines{kFinishedMessage});
}

// A copy is read by whoever may read its database, and nobody else: its mode is the database's
// less the umask, as cp makes it, whatever the mode of the copy folder. A database that its
// owner may not write is copied all the same, by a user who is not root.
TEST_F(Neighbour, ACopyHasTheModeOfItsDatabaseLessTheUmask) {
  struct Case {
    const char* name;
    mode_t database;
    mode_t copy;
  };
  const Case cases[] = {{"privee.sqlite", 0600, 0600}, {"groupe.sqlite", 0640, 0640},
                        {"lecture.sqlite", 0444, 0444}, {"ouverte.sqlite", 0666, 0644}};
  for (const Case& c : cases) {
    MakeTable(root / c.name, "t", 1);
    ::chmod((root / c.name).c_str(), c.database);
  }
  ::chmod(root.c_str(), 0700);
  const mode_t umask = ::umask(022);
  Options(false, true, false, false, true);
  RunKeepingInputs(true);
  ::umask(umask);
  for (const Case& c : cases) {
    struct stat st;
    ASSERT_EQ(::stat((copies / c.name).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.copy) << c.name;
    EXPECT_EQ(fixtures::DatabaseContent(copies / c.name), fixtures::DatabaseContent(root / c.name)) << c.name;
  }
  EXPECT_EQ(user.messages, Lines{kFinishedMessage});
}

// A named pipe in the place of a side file of SQLite's, beside a database read in place: an open
// of it would wait for ever for a writer. It is no side file: the rows are read all the same.
struct PipeCase {
  const char* label;
  bool wal;            // a WAL database with its last rows in a -wal, or one in rollback mode
  const char* suffix;  // the side file that is a named pipe
};

class SideFileThatIsAPipe : public Neighbour, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(SideFileThatIsAPipe, IsNoSideFileAndTheRowsAreRead) {
  const path file = root / "base.sqlite";
  if (GetParam().wal)
    fixtures::MakeLeftOverWal(file, "CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('r1'), ('r2');");
  else
    MakeTable(file, "t", 2);
  const path pipe = file.string() + GetParam().suffix;
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fixtures::TemporaryFolderAt tmp(temp / "tmp");
  fs::create_directories(temp / "tmp");
  Options(false, true, false, false, false);
  ExpectedFile expected(GetParam().wal ? 3 : 2);
  expected.Entry(file).Lines({RowOf("base.sqlite", "t", 1), RowOf("base.sqlite", "t", 2), ""}).NotADatabase(pipe);
  if (GetParam().wal) expected.NotADatabase(file.string() + "-wal");
  EXPECT_EQ(RunKeepingInputs(), expected.End());
  EXPECT_EQ(AllPaths(temp / "tmp"), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SideFileThatIsAPipe,
                         ::testing::Values(PipeCase{"Journal", false, "-journal"}, PipeCase{"Shm", true, "-shm"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
