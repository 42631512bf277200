// Another program that has a database open, as a user's own programs do: a real second
// process (this test program started again), so that its locks are a stranger's.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

class OtherProgram {
 public:
  enum class Action {
    HoldExclusiveLock,              // BEGIN EXCLUSIVE, and hold it until the end of the scope
    HoldInWalExclusiveMode,         // write in WAL mode with the file kept for itself: no -shm
    DieInTheMiddleOfATransaction,   // write part of a transaction into the file, then be killed
    HoldInTheMiddleOfATransaction,  // the same, and stay: it holds the database for itself
    OpenInWal,                      // open a WAL database and read it: its -wal and -shm are made
    CommitAllTheTime,               // add a row to t(v) in a transaction of its own, again and again
  };
  // Returns once the program holds its lock, or has died.
  OtherProgram(const std::filesystem::path& database, Action action);
  ~OtherProgram();
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Has the program (OpenInWal) run Writes() and checkpoint its -wal into the database file;
  // returns once it has.
  void WriteAndCheckpoint();
  // What WriteAndCheckpoint runs on a database of a table t(v): rows of t changed and removed
  // all over the table, then rows added in transactions of 50.
  static std::string Writes();
  // Stops the program (CommitAllTheTime) and gives how many of its commits failed.
  int StopAndCountFailures();

 private:
  pid_t pid_ = -1;
  int toProgram_ = -1;
  int fromProgram_ = -1;
};

// Starts this test program again with the arguments after its name, `input` and `output` as its
// standard input and output: the process id, or -1 with the error number in `error`. The
// program is reached through its file, kept open from the start (KeepOwnProgramOpen), not its
// path, so that it starts whoever the test runs as and whichever folders lie above the build.
pid_t StartThisProgram(const std::vector<std::string>& arguments, int input, int output, int& error);

// What the test program does when it was started as the other program; called first in main.
// Returns only when it was not.
void RunAsOtherProgramIfAsked(int argc, char** argv);
// Opens the test program's own file, from which the other program is started: a test that has
// taken the user nobody may not reach the folder where the program was built. Called in main,
// before any test gives up its rights.
void KeepOwnProgramOpen();

}  // namespace fixtures
