#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpacerItem>

#include <chrono>

#include "platform/text/french.h"
#include "platform/text/qt_text.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/ui.h"

namespace platform {

namespace {

detail::BackgroundTask& task = detail::backgroundTask;

// Sees the keys of the whole application. While a run lets the event loop go on inside
// RuntimeBackgroundTask, Esc is the stop key: it is taken here and presses no button. An Esc
// that closes a menu or another popup does only that: the run goes on.
class StopKeyFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (!task.inside || (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || QApplication::activePopupWidget())
      return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyPress) task.escapePressed = true;
    // A menu bar that the keyboard walks shows nothing open: the Esc stops the run, and the
    // menu bar lets the keyboard go back where it was.
    if (qobject_cast<QMenuBar*>(watched)) return false;
    event->accept();  // a shortcut override that is accepted triggers no shortcut
    return true;
  }
};

void InstallStopKeyFilter() {
  static StopKeyFilter* filter = nullptr;
  if (filter) return;
  filter = new StopKeyFilter;
  QCoreApplication::instance()->installEventFilter(filter);
  // An Esc that no row asked for before the event loop went idle again (the run ended, or a
  // message box waits for the user) is dropped: it must not stop the next run at its start.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, filter,
                   [] { task.escapePressed = false; });
}

// The window over which dialogs and message boxes stand, whichever window is in front: the
// main window, else the first window shown, else the active one.
QWidget* DialogParent() {
  const std::vector<Ref<Window>> live = RuntimeLiveWindows();
  for (const Ref<Window>& window : live)
    if (window->EndsApplication() && window->QtWindow()->isVisible()) return window->QtWindow();
  for (const Ref<Window>& window : live)
    if (window->QtWindow()->isVisible()) return window->QtWindow();
  return QApplication::activeWindow();
}

// The folder last chosen in the folder dialog since the application started; empty for none.
String& ChosenFolder() {
  static String folder;
  return folder;
}

// The folder if it is there, else the user's home folder.
String ExistingOrHome(const QString& folder) {
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return FromQString(folder);
  return FromQString(QDir::homePath());
}

// Keeps the keys meant for what came before a message from answering it: those still waiting
// to be handled when it is about to appear, those of the moment after (Esc pressed again and
// again to stop a run goes on a little), and a held key's repeats. None of them reaches the
// window either, where Return would start a run. A key pressed once the moment has passed
// answers it.
class KeysBeforeTheMessage : public QObject {
 public:
  KeysBeforeTheMessage() {
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents();  // the keys already typed, taken here
    task.escapePressed = false;
    draining_ = false;
    shown_ = MonotonicNow();
  }
  ~KeysBeforeTheMessage() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    return draining_ || static_cast<QKeyEvent*>(event)->isAutoRepeat() || MonotonicNow() - shown_ < kMessageAnswerDelay;
  }

 private:
  bool draining_ = true;
  std::chrono::steady_clock::time_point shown_;
};

// Qt's own dialogs, not the desktop's: they speak French whatever the desktop's language,
// and keep nothing in the desktop's settings.
const QFileDialog::Options kDialogOptions = QFileDialog::DontUseNativeDialog;

// The room that a title bar takes beside its title, for its icon and its buttons on either
// side of a centred title.
constexpr int kTitleBarRoom = 240;

class QtInteraction : public Interaction {
 public:
  Ref<FolderItem> SelectFolder() override {
    RequireUIThread();
    QFileDialog dialog(DialogParent(), ToQString(french::kChooseFolder), ToQString(FolderDialogStart()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | kDialogOptions);
    if (!ExecFileDialog(dialog)) return nullptr;
    return New<FolderItem>(FromQString(dialog.selectedFiles().first()));
  }

  Ref<FolderItem> GetSaveFolderItem(const String& fileType, const String& proposedName) override {
    RequireUIThread();
    QFileDialog dialog(DialogParent(), ToQString(french::kSaveTextFile), ToQString(SaveDialogStart()));
    dialog.setOptions(kDialogOptions);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (fileType == "TEXT") {
      dialog.setNameFilters({ToQString(french::kTextFiles), ToQString(french::kAllFiles)});
      dialog.setDefaultSuffix(QStringLiteral("txt"));
    }
    dialog.selectFile(ToQString(proposedName));
    if (!ExecFileDialog(dialog)) return nullptr;
    return New<FolderItem>(FromQString(dialog.selectedFiles().first()));
  }

  void MsgBox(const String& text) override {
    RequireUIThread();
    const KeysBeforeTheMessage earlier;
    QMessageBox box(QMessageBox::NoIcon, ToQString(french::kMessageTitle), ToQString(text), QMessageBox::Ok,
                    DialogParent());
    // The box sizes itself to its text; the window system would then cut its title short. A
    // title bar's font is the desktop's, mostly bold.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
      grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                    1, grid->columnCount());
    box.exec();
  }

  bool UserCancelled() override { return TakeEscapePress(); }
};

Interaction& Real() {
  static QtInteraction real;
  return real;
}

Interaction*& Current() {
  static Interaction* current = &Real();
  return current;
}

}  // namespace

SeamScope SetInteraction(Interaction* interaction) {
  return SeamScope(Current(), interaction ? interaction : &Real());
}

String FolderDialogStart() { return ExistingOrHome(ToQString(ChosenFolder())); }

String SaveDialogStart() {
  const String& root = ChosenFolder();
  return ExistingOrHome(root.empty() ? QString() : QFileInfo(ToQString(root)).absolutePath());
}

void RuntimeForgetChosenFolder() { ChosenFolder().clear(); }

Ref<FolderItem> SelectFolder() {
  Ref<FolderItem> chosen = Current()->SelectFolder();
  if (chosen) ChosenFolder() = chosen->NativePath();
  return chosen;
}
Ref<FolderItem> GetSaveFolderItem(const String& fileType, const String& proposedName) {
  return Current()->GetSaveFolderItem(fileType, proposedName);
}
// Once the application is ending, nobody is there to answer a message box.
void MsgBox(const String& text) {
  if (!RuntimeQuitting()) Current()->MsgBox(text);
}
bool UserCancelled() { return Current()->UserCancelled(); }

bool TakeEscapePress() { return std::exchange(task.escapePressed, false); }

bool RuntimeInsideBackgroundTask() { return task.inside; }

void RuntimeRequestStop() { task.escapePressed = true; }

namespace detail {

BackgroundTask backgroundTask;

// The platform's own long tasks (a copy) yield as the system's code does, from the start of
// the program wherever the user interface is part of it. Their steps are long enough that the
// clock is read at each one; they stop on Esc, or when the application ends (it then stops
// everything that it meets until it has ended).
bool TakeStopRequest() { return TakeEscapePress() || RuntimeQuitting(); }
[[maybe_unused]] const bool yieldInstalled = (RuntimeSetYield(&BackgroundTaskTick, &TakeStopRequest), true);

void BackgroundTaskTick() {
  const auto now = MonotonicNow();
  if (now - task.lastEventLoop < kEventLoopInterval) return;
  task.lastEventLoop = now;
  if (!QCoreApplication::instance() || task.inside) return;
  InstallStopKeyFilter();
  task.inside = true;
  struct Leave {
    ~Leave() { task.inside = false; }
  } leave;
  QCoreApplication::processEvents();
}

}  // namespace detail

}  // namespace platform
