// The application itself in a second process, running one export, to which a test sends
// signals as the system would (a shutdown, a closed terminal, Ctrl+C, a kill).
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace fixtures {

class ExportProcess {
 public:
  // Starts the application (this test program started again) with the temporary folder that
  // TMPDIR names now, has it press Démarrer for an export of `root` into `result`, the clock
  // pinned as RunFixture's, then Quitter; returns once it is held in the first step of its
  // first private copy.
  ExportProcess(const std::filesystem::path& root, const std::filesystem::path& result);
  // Kills it, if it still runs.
  ~ExportProcess();
  ExportProcess(const ExportProcess&) = delete;
  ExportProcess& operator=(const ExportProcess&) = delete;

  // Sends the signal; once the process has it, lets the copy go on, unless it is SIGKILL.
  void Signal(int number);
  // Sends the signal and lets nothing go on: a process held in its copy, as if it did not
  // come back from a system call.
  void SignalWhileHeld(int number);
  // Waits for the end of the process: its status as waitpid gives it.
  int Wait();

 private:
  pid_t pid_ = -1;
  int channel_ = -1;  // a socket: a write to a process that is gone fails, and kills nobody
};

// What the test program does when it was started as an ExportProcess; called in main before
// the tests. Returns only when it was not.
void RunAsExportProcessIfAsked(int argc, char** argv);

}  // namespace fixtures
