#include "platform/ui/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QSocketNotifier>
#include <QTranslator>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>

#include "platform/text/french.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {

// The life of the application, from RuntimeInit to RuntimeExit, which leaves it as new.
struct ApplicationState {
  Ref<Delegate> exceptionHelper;
  Ref<Application> appObject;
  int exitCode = 0;
  bool quitting = false;     // Quit was asked for: no message box waits for an answer
  bool quitPending = false;  // asked for inside a long task, which finishes first
  std::unique_ptr<QApplication> ownApplication;  // made by RuntimeInit when none exists; goes last
};
ApplicationState state;

// Tells the user of an error: in a message box, or on the standard error output where none can
// be shown (Qt is not running yet, or the box itself failed). Nothing leaves it.
void Tell(const char* what, const String& reason) noexcept {
  try {
    if (QCoreApplication::instance()) {
      MsgBox(what + reason);
      return;
    }
  } catch (...) {
    // said below
  }
  std::fprintf(stderr, "%s%s\n", what, reason.c_str());
}

// ---- Signals that ask the application to end ----------------------------------------------
//
// SIGTERM, SIGHUP and SIGINT end the application as closing its main window does: a run stops
// as on Esc, a private copy under way included, and removes its private copies; its file gets
// the cancel lines and the footer; then the process ends by that signal. The handler only
// writes a byte into a pipe that the event loop watches, and a run lets the event loop run at
// its yields: the rest is done there, as application code. A second signal, the first not yet
// acted on to its end (the process may be waiting where the event loop does not run), ends the
// process at once from the handler, which removes the private copies first
// (RuntimeEmergencyCleanup, async-signal-safe); the result file then ends where the run was.
// A signal that the process was started with ignored (nohup) stays ignored.

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

struct EndingSignals {
  int pipe[2] = {-1, -1};
  struct sigaction before[std::size(kEndingSignals)] = {};
  QSocketNotifier* notifier = nullptr;  // goes before Qt's application does
};
EndingSignals endingSignals;
std::atomic<int> pipeToLoop{-1};  // what the handler writes into
std::atomic<int> signalsReceived{0};
std::atomic<int> firstSignal{0};

// Ends the process by the signal, as its default action does; async-signal-safe.
void EndBySignal(int number) noexcept {
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(number, &byDefault, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
}

void OnEndingSignal(int number) {
  const int savedErrno = errno;
  if (signalsReceived.fetch_add(1) == 0) {
    firstSignal = number;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeToLoop, &byte, 1);  // the pipe never blocks
  } else {
    RuntimeEmergencyCleanup();
    EndBySignal(number);
  }
  errno = savedErrno;
}

// In the event loop, once a signal has come: the application ends, a run first stopping as on
// Esc, even one that shows a message at this moment.
void ActOnEndingSignal() {
  char bytes[16];
  while (::read(endingSignals.pipe[0], bytes, sizeof bytes) > 0) {
  }
  RuntimeRunApplicationCode([] {
    RuntimeRequestStop();
    Quit(128 + firstSignal);
  });
}

void InstallSignalHandlers() {
  if (endingSignals.notifier || ::pipe2(endingSignals.pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  pipeToLoop = endingSignals.pipe[1];
  endingSignals.notifier = new QSocketNotifier(endingSignals.pipe[0], QSocketNotifier::Read);
  QObject::connect(endingSignals.notifier, &QSocketNotifier::activated, [] { ActOnEndingSignal(); });
  struct sigaction action = {};
  action.sa_handler = &OnEndingSignal;
  ::sigemptyset(&action.sa_mask);
  for (const int number : kEndingSignals) ::sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], &action, &endingSignals.before[i]);
    if (endingSignals.before[i].sa_handler == SIG_IGN)
      ::sigaction(kEndingSignals[i], &endingSignals.before[i], nullptr);
  }
}

// Puts back what the signals did before; gives the signal that asked the application to end,
// or 0.
int UninstallSignalHandlers() {
  if (!endingSignals.notifier) return 0;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    ::sigaction(kEndingSignals[i], &endingSignals.before[i], nullptr);
  delete endingSignals.notifier;
  pipeToLoop = -1;
  for (const int fd : endingSignals.pipe) ::close(fd);
  endingSignals = EndingSignals{};
  return signalsReceived > 0 ? firstSignal.load() : 0;
}

void NothingApp(Application&) {}
void NothingWithText(Application&, const String&) {}
void DoEvents(Application&, std::int32_t) { QCoreApplication::processEvents(); }
void NothingWithPointer(Application&, void*) {}
void* NoDependencies(Application&) { return nullptr; }

}  // namespace

ClassRecord* Application::GetClass() {
  static ClassRecord* record = [] {
    const std::vector<OwnMember> operations = {
#define APPLICATION_MEMBER(slot, name, signature, routine) Member(name, signature, &routine),
        APPLICATION_OPERATIONS(APPLICATION_MEMBER)
#undef APPLICATION_MEMBER
    };
    const std::vector<const char*> events = {"Activate",        "CancelClose",      "Close", "Deactivate",
                                             "EnableMenuItems", "HandleAppleEvent", "NewDocument", "Open",
                                             "OpenDocument",    "UnhandledException"};
    return BuildClassRecord({
        .name = "Application",
        .members = operations,
        .events = events,
        .make = &MakeObject<Application>,
        .instanceSize = sizeof(Application),
    });
  }();
  return record;
}

void RuntimeInit() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "quorvane";
    static char* argv[] = {name, nullptr};
    state.ownApplication = std::make_unique<QApplication>(argc, argv);
  }
  // The interface is French: so are the platform's own dialogs and buttons.
  static QTranslator french;
  if (french.isEmpty() && french.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&french);
  // And so are the words that Qt takes from the language of the locale: the kinds of files in
  // the file dialogs.
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  // The application ends when its main window closes, not with its last window.
  QApplication::setQuitOnLastWindowClosed(false);
  // Nothing is kept from one start to the next: Qt's own dialogs would keep in the user's
  // settings the folders they showed and how; here their settings can be written nowhere.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/quorvane"));
  RuntimeForgetChosenFolder();
  state.exitCode = 0;
  state.quitting = state.quitPending = false;
  InstallSignalHandlers();
}

void RuntimeSetExceptionHelper(const Ref<Delegate>& helper) { state.exceptionHelper = helper; }

void RuntimeInitExternalClasses() {}

void RuntimeRegisterAppObject(const Ref<Application>& app) { state.appObject = app; }

Ref<Application> RuntimeAppObject() { return state.appObject; }

void RunFrameworkInitialization(const Ref<Delegate>& callback) {
  RequireUIThread();
  const std::size_t before = RuntimeLiveWindows().size();
  reinterpret_cast<void (*)()>(callback->Method())();
  const auto live = RuntimeLiveWindows();
  if (live.size() > before) live[before]->SetEndsApplication(true);
}

void RuntimeRun() {
  if (state.quitting) return;  // asked for before the loop ran
  QApplication::exec();
}

void Quit(int code) {
  state.exitCode = code;
  state.quitting = true;
  if (RuntimeInsideBackgroundTask()) {
    // A handler is in the middle of a long task: it stops as on Esc and finishes properly,
    // then the application ends.
    state.quitPending = true;
    RuntimeRequestStop();
    return;
  }
  QCoreApplication::exit(code);
}

bool RuntimeQuitting() { return state.quitting; }

void RuntimeFinishPendingQuit() {
  if (!state.quitPending || RuntimeInsideBackgroundTask()) return;
  state.quitPending = false;
  QCoreApplication::exit(state.exitCode);
}

void RuntimeUnhandledException(const String& reason) noexcept {
  const bool wasQuitting = state.quitting;
  state.quitting = false;  // this message is shown even as the application ends
  Tell(french::kFatalError, reason);
  state.quitting = wasQuitting;
}

int RuntimeExit() {
  RuntimeReleaseWindows();
  const int status = state.exitCode;
  const int endingSignal = UninstallSignalHandlers();
  if (state.ownApplication) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  state = ApplicationState{};  // member by member, in order: Qt's own application goes last
  if (endingSignal) {
    std::fflush(nullptr);
    EndBySignal(endingSignal);  // whoever sent it sees the process ended by it
  }
  return status;
}

void RuntimeRunApplicationCode(void (*routine)(void*), void* argument) {
  try {
    if (state.exceptionHelper) {
      const Ref<Object> escaped =
          reinterpret_cast<ExceptionHelperRoutine>(state.exceptionHelper->Method())(routine, argument);
      if (escaped) RuntimeReportUnhandled(RuntimeCheckCast<ExceptionObject>(escaped)->Message());
    } else {
      routine(argument);
    }
  } catch (...) {
    RuntimeReportUnhandled(ReasonOfCurrentException());
  }
}

void RuntimeReportUnhandled(const String& reason) noexcept { Tell(french::kUnexpectedError, reason); }

bool RuntimeRaiseEvent(EventSource& source, std::size_t eventNumber) {
  Ref<EventSource> keep(&source);  // a handler may drop the last other reference
  bool handled = false;
  const std::vector<EventSource::Handler> handlers = source.Handlers();
  for (const EventSource::Handler& handler : handlers) {
    if (handler.eventNumber != eventNumber) continue;
    handled = true;
    RuntimeRunApplicationCode([&] { handler.dispatch(source, *handler.delegate); });
  }
  RuntimeFinishPendingQuit();
  return handled;
}

}  // namespace platform
