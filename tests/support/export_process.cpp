/*
 * Starts this test program a second time as a child that runs the application through one export,
 * and keeps parent and child in step over a socket pair. The constructor launches the child with
 * the flag and two paths, then blocks until the child writes one byte from inside its first copy
 * step. The child then blocks until it reads a byte back. Signal sends a signal and then that
 * byte, so the child goes on only after the signal was sent; SignalWhileHeld leaves it blocked.
 * Wait reaps the child and forgets its pid, so the destructor kills only a child not yet reaped.
 */
#include "tests/support/export_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/database.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "tests/support/other_program.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/ticks.h"

namespace fixtures {

namespace {

constexpr char kFlag[] = "--as-export-process";

}  // namespace

// Only the exact argument list of flag, folder and result file turns this process into the child;
// anything else returns to run the tests.
void RunAsExportProcessIfAsked(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], kFlag) != 0) return;
  // The event loop runs inside the run only when this process moves the clock on.
  ManualTicks ticks;
  const platform::SeamScope pinnedClock =
      platform::SetClockForTesting([] { return platform::CivilTime{2026, 12, 10, 7, 27, 37}; });
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  ScriptedInteraction user;
  user.folder = argv[2];
  user.resultFile = argv[3];
  user.realStopKey = true;
  int steps = 0;
  // Only the first copy step blocks; the child exits with status 3 if the byte cannot be written
  // or none comes back, as when the parent is gone.
  const platform::SeamScope hook = platform::SetCopyStepHookForTesting([&] {
    if (++steps != 1) return;
    char byte = '!';
    // Held until the test lets it go on; a signal sent before that is handled before the read
    // returns. Then the copy's yield lets the event loop run.
    if (::write(STDOUT_FILENO, &byte, 1) != 1 || ::read(STDIN_FILENO, &byte, 1) != 1) std::_Exit(3);
    ticks.Advance(platform::detail::kEventLoopInterval);
  });
  // Qt's own runtime folder goes beside the result file, not into the temporary folder.
  const std::filesystem::path runtime = std::filesystem::path(argv[3]).parent_path() / "runtime";
  std::filesystem::create_directories(runtime);
  // Qt expects its runtime folder to be accessible to its owner alone.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QTimer::singleShot(0, [] {
    const platform::Ref<Window1> window = ImplicitWindow1();
    window->BtnDemarrer()->Push();
    window->BtnQuitter()->Push();
  });
  // _Exit ends the child with the application's status without going back into the test runner or
  // running destructors.
  std::_Exit(QuorvaneMain());
}

ExportProcess::ExportProcess(const std::filesystem::path& root, const std::filesystem::path& result) {
  int channel[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    ADD_FAILURE() << "socketpair: " << std::strerror(errno);
    return;
  }
  int error = 0;
  pid_ = StartThisProgram({kFlag, root.string(), result.string()}, channel[1], channel[1], error);
  ::close(channel[1]);
  channel_ = channel[0];
  if (pid_ < 0) {
    ADD_FAILURE() << "cannot start the application: " << std::strerror(error);
    return;
  }
  char held = 0;
  // Blocks until the child's first copy step writes its byte.
  if (::recv(channel_, &held, 1, 0) != 1) ADD_FAILURE() << "the application made no private copy";
}

ExportProcess::~ExportProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (channel_ >= 0) ::close(channel_);
}

void ExportProcess::SignalWhileHeld(int number) {
  if (pid_ > 0) ::kill(pid_, number);
}

void ExportProcess::Signal(int number) {
  SignalWhileHeld(number);
  const char goOn = '!';
  // SIGKILL leaves nothing to resume; MSG_NOSIGNAL makes a send to a child that is gone fail
  // instead of raising SIGPIPE.
  if (number != SIGKILL) ::send(channel_, &goOn, 1, MSG_NOSIGNAL);
}

int ExportProcess::Wait() {
  int status = 0;
  // The pid is cleared only once the child is reaped, so a failed wait leaves it for the
  // destructor to kill.
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
  return status;
}

}  // namespace fixtures
