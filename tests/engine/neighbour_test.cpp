// The run beside the other programs of the machine: it makes none of their writes fail, and
// reads each database in one state of it while they write.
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

}  // namespace
