// Where top-level windows stand on their screen; for platform/ui only. Frames are the
// windows with what the window system draws around them (title bar, borders), in the
// screen's coordinates.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QMainWindow;
class QWidget;

namespace platform {

// The frame moved as little as needed to lie inside the area; where it is larger, its top
// and left edges stay inside: the title bar and the menu bar are what the user needs to reach.
QRect KeptInside(QRect frame, const QRect& area);

// A place inside the area for a frame of that size beside the frame `other`: to its right,
// else to its left, below or above it, the first of these where it overlaps nothing; when no
// side has room, where it overlaps `other` least.
QRect Beside(const QSize& size, const QRect& other, const QRect& area);

// The size, no larger than `size`, at which a window framed as the shown window `like` lies
// wholly inside what the screen of `like` leaves to windows.
QSize FittingTheScreenOf(const QWidget& like, const QSize& size);

// The place of one window, a child of its Qt window. The window opens wholly inside the area
// that its screen leaves to windows, title bar included; once shown, it is the user's to move,
// but it stays inside that area when it grows, and goes back to where it stood once it shrinks.
class WindowPlacement : public QObject {
 public:
  explicit WindowPlacement(QMainWindow* window);

  // The first time the window is shown: beside `neighbour` when there is one (the main window,
  // shown), else centred on the screen that holds the pointer. A window that `mayShrink` and
  // that the area cannot hold is made as large as the area.
  void Place(const QMainWindow* neighbour, bool mayShrink);
  // The window grew or shrank while shown: it is moved as little as needed to stay inside the
  // area, and back to where it stood before once it fits there again, unless the user moved
  // it meanwhile.
  void Resized();

 protected:
  // Some window systems tell the frame only once the window is shown: the placement is
  // checked again then, once.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect Inner() const;
  void KeepWholeInside();

  QMainWindow* window_;
  bool placed_ = false;
  bool mayShrink_ = false;
  QMargins assumed_;               // the frame it was placed with
  // Where the window itself (within its frame) stood before it was moved to stay inside, and
  // where it was moved then.
  std::optional<QPoint> before_;
  QPoint movedTo_;
};

}  // namespace platform
