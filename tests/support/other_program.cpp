#include "tests/support/other_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace fixtures {

namespace {

constexpr char kFlag[] = "--as-other-program";

// The test program's own file, open since main began (O_PATH: no rights are needed to keep it).
int ownProgram = -1;

[[noreturn]] void Fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "other program: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
  std::_Exit(2);
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

void Tell(char what) {
  if (::write(STDOUT_FILENO, &what, 1) != 1) std::_Exit(3);
}

// The names the program is started with, and the actions they stand for.
constexpr struct {
  OtherProgram::Action action;
  const char* name;
} kActions[] = {
    {OtherProgram::Action::HoldExclusiveLock, "lock"},
    {OtherProgram::Action::HoldInWalExclusiveMode, "wal-exclusive"},
    {OtherProgram::Action::DieInTheMiddleOfATransaction, "die"},
    {OtherProgram::Action::HoldInTheMiddleOfATransaction, "hold"},
    {OtherProgram::Action::OpenInWal, "wal"},
    {OtherProgram::Action::CommitAllTheTime, "commit"},
};

// As fast as it can, as an ordinary program does: one row a transaction, waiting up to 10 s
// for a lock as such programs commonly set it. Tells the number of failed commits when told
// to stop.
[[noreturn]] void CommitAllTheTime(sqlite3* db) {
  sqlite3_busy_timeout(db, 10000);
  Tell('!');
  int failures = 0;
  for (pollfd told{STDIN_FILENO, POLLIN, 0}; ::poll(&told, 1, 0) == 0;)
    if (sqlite3_exec(db, "INSERT INTO t(v) VALUES ('écrite')", nullptr, nullptr, nullptr) != SQLITE_OK) ++failures;
  const std::string count = std::to_string(failures);
  if (::write(STDOUT_FILENO, count.data(), count.size()) != static_cast<ssize_t>(count.size())) std::_Exit(3);
  sqlite3_close(db);
  std::_Exit(0);
}

}  // namespace

std::string OtherProgram::Writes() {
  std::string sql = "UPDATE t SET v = 'modifiée ' || rowid WHERE rowid % 10 = 0;"
                    "DELETE FROM t WHERE rowid % 10 = 5;";
  for (int k = 0; k < 20; ++k)
    sql += "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
           " INSERT INTO t(v) SELECT 'ajoutée ' || i || ' ' || printf('%.*c', 100, 'y') FROM n; COMMIT;";
  return sql;
}

void RunAsOtherProgramIfAsked(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], kFlag) != 0) return;
  sqlite3* db = nullptr;
  if (sqlite3_open(argv[2], &db) != SQLITE_OK) Fail(db, "open");
  const std::string action = argv[3];
  if (action == "lock") {
    Exec(db, "BEGIN EXCLUSIVE");
  } else if (action == "wal-exclusive") {
    Exec(db, "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL; INSERT INTO t VALUES ('dans le wal')");
  } else if (action == "wal") {
    Exec(db, "SELECT count(*) FROM t");
  } else if (action == "commit") {
    CommitAllTheTime(db);
  } else {
    // A cache of a few pages makes SQLite write into the file before the commit, with the
    // pages it overwrote kept in its -journal: the rows of t changed, and a table added.
    Exec(db, "PRAGMA cache_size = 2; BEGIN; UPDATE t SET v = 'non validée ' || v; CREATE TABLE u(v);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
             " INSERT INTO u SELECT 'non validée ' || i || ' ' || printf('%.*c', 200, 'x') FROM n;");
  }
  Tell('!');
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
    Exec(db, (OtherProgram::Writes() + "PRAGMA wal_checkpoint;").c_str());
    Tell('!');
  }
  sqlite3_close(db);
  std::_Exit(0);
}

void KeepOwnProgramOpen() { ownProgram = ::open("/proc/self/exe", O_PATH | O_CLOEXEC); }

pid_t StartThisProgram(const std::vector<std::string>& arguments, int input, int output, int& error) {
  if (ownProgram < 0) {
    error = EBADF;
    return -1;
  }
  // The new process finds the file among the descriptors that it holds until its exec.
  const std::string self = "/proc/self/fd/" + std::to_string(ownProgram);
  std::vector<char*> args = {const_cast<char*>(self.c_str())};
  for (const std::string& argument : arguments) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&files, output, STDOUT_FILENO);
  pid_t pid = -1;
  error = posix_spawn(&pid, self.c_str(), &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  return error == 0 ? pid : -1;
}

OtherProgram::OtherProgram(const std::filesystem::path& database, Action action) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot start the other program: pipe";
    return;
  }
  const char* mode = "";
  for (const auto& known : kActions)
    if (known.action == action) mode = known.name;
  int error = 0;
  pid_ = StartThisProgram({kFlag, database.string(), mode}, in[0], out[1], error);
  ::close(in[0]);
  ::close(out[1]);
  if (pid_ < 0) {
    // Nobody reads the pipes: a write to them would end the tests with SIGPIPE.
    ::close(in[1]);
    ::close(out[0]);
    ADD_FAILURE() << "cannot start the other program: " << std::strerror(error);
    return;
  }
  toProgram_ = in[1];
  fromProgram_ = out[0];
  char ready = 0;
  if (::read(fromProgram_, &ready, 1) != 1) ADD_FAILURE() << "the other program did not do its part";
  if (action == Action::DieInTheMiddleOfATransaction) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

void OtherProgram::WriteAndCheckpoint() {
  char done = 0;
  if (::write(toProgram_, "w", 1) != 1 || ::read(fromProgram_, &done, 1) != 1)
    ADD_FAILURE() << "the other program did not write";
}

int OtherProgram::StopAndCountFailures() {
  std::string count;
  char digit;
  if (::write(toProgram_, "s", 1) != 1) ADD_FAILURE() << "cannot tell the other program to stop";
  while (::read(fromProgram_, &digit, 1) == 1) count += digit;
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return count.empty() ? -1 : std::stoi(count);
}

OtherProgram::~OtherProgram() {
  if (toProgram_ >= 0) ::close(toProgram_);  // the program ends, and lets its lock go
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  if (fromProgram_ >= 0) ::close(fromProgram_);
}

}  // namespace fixtures
