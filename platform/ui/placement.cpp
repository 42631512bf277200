#include "platform/ui/placement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

// Between two windows side by side: enough to tell the frames apart.
constexpr int kGap = 8;

// The screen that holds the pointer, else the primary one.
QScreen* PointerScreen() {
  if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
  return QGuiApplication::primaryScreen();
}

std::int64_t Overlap(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.isEmpty() ? 0 : std::int64_t{common.width()} * common.height();
}

// What the window system draws around the window, as far as it tells it: some tell it only
// once the window is shown.
QMargins FrameMargins(const QWidget* window) {
  window->winId();  // the native window, which knows it
  const QWindow* native = window->windowHandle();
  QMargins margins = native->frameMargins();
  // On a screen scaled by a fraction the frame's pixels are told rounded: one more on each
  // side keeps it whole inside.
  if (!margins.isNull() && native->devicePixelRatio() != std::floor(native->devicePixelRatio()))
    margins += QMargins(1, 1, 1, 1);
  return margins;
}

// The size, no larger than `size`, that the room holds; a window cannot be smaller than its
// least size.
QSize Fitting(const QWidget& window, const QSize& size, const QSize& room) {
  return size.boundedTo(room).expandedTo(window.minimumSize());
}

}  // namespace

QRect KeptInside(QRect frame, const QRect& area) {
  frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
  frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
  return frame;
}

QRect Beside(const QSize& size, const QRect& other, const QRect& area) {
  const int width = size.width(), height = size.height();
  // Where the user looks for it first: to the right, then to the left, tops aligned; below,
  // then above, left edges aligned.
  const QPoint sides[] = {{other.right() + 1 + kGap, other.top()},
                          {other.left() - kGap - width, other.top()},
                          {other.left(), other.bottom() + 1 + kGap},
                          {other.left(), other.top() - kGap - height}};
  for (const QPoint& side : sides) {
    const QRect frame = KeptInside(QRect(side, size), area);
    if (!frame.intersects(other)) return frame;
  }
  // The overlap is the product of the overlaps across and down, each least at an edge of the
  // area or where it is none: the least of all lies among these.
  const int lefts[] = {sides[0].x(), sides[1].x(), area.left(), area.right() + 1 - width};
  const int tops[] = {other.top(), sides[2].y(), sides[3].y(), area.top(), area.bottom() + 1 - height};
  QRect best;
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  for (const int left : lefts)
    for (const int top : tops) {
      const QRect frame = KeptInside(QRect(QPoint(left, top), size), area);
      if (const std::int64_t overlap = Overlap(frame, other); overlap < least) least = overlap, best = frame;
    }
  return best;
}

QSize FittingTheScreenOf(const QWidget& like, const QSize& size) {
  const QScreen* screen = like.screen();
  return screen ? size.boundedTo(screen->availableGeometry().size().shrunkBy(FrameMargins(like.window()))) : size;
}

WindowPlacement::WindowPlacement(QMainWindow* window) : QObject(window), window_(window) {}

void WindowPlacement::Place(const QMainWindow* neighbour, bool mayShrink) {
  if (std::exchange(placed_, true)) return;
  mayShrink_ = mayShrink;
  const QScreen* screen = neighbour ? neighbour->screen() : PointerScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Before the first show, the frame of the window beside which it opens, drawn by the same
  // window system, stands for its own.
  QMargins margins = FrameMargins(window_);
  if (margins.isNull() && neighbour) margins = FrameMargins(neighbour);
  QSize size = window_->size();
  if (mayShrink) size = Fitting(*window_, size, area.size().shrunkBy(margins));
  QRect frame(QPoint(), size.grownBy(margins));
  if (neighbour) {
    frame = Beside(frame.size(), neighbour->frameGeometry(), area);
  } else {
    frame.moveCenter(area.center());
    frame = KeptInside(frame, area);
  }
  // The place of the window within its frame, which the window system then draws around it.
  window_->setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), size));
  assumed_ = margins;
  window_->installEventFilter(this);
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
      if (const QMargins known = FrameMargins(window_); !known.isNull()) {
        window_->removeEventFilter(this);
        // Not from inside the window's own event.
        if (known != assumed_) QTimer::singleShot(0, this, [this] { KeepWholeInside(); });
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

// Where the window itself may lie so that its frame lies inside what its screen leaves to
// windows; an empty rectangle when it has no screen.
QRect WindowPlacement::Inner() const {
  const QScreen* screen = window_->screen();
  return screen ? screen->availableGeometry().marginsRemoved(FrameMargins(window_)) : QRect();
}

void WindowPlacement::KeepWholeInside() {
  const QRect inner = Inner();
  if (inner.isEmpty() || !window_->isVisible()) return;
  QRect kept = window_->geometry();
  if (mayShrink_) kept.setSize(Fitting(*window_, kept.size(), inner.size()));
  kept = KeptInside(kept, inner);
  if (kept != window_->geometry()) window_->setGeometry(kept);
}

void WindowPlacement::Resized() {
  const QRect inner = Inner();
  if (!placed_ || inner.isEmpty() || !window_->isVisible()) return;
  const QPoint at = window_->geometry().topLeft();
  if (before_ && at != movedTo_) before_.reset();  // the user moved it since
  const QPoint wanted = before_.value_or(at);
  const QRect kept = KeptInside(QRect(wanted, window_->size()), inner);
  if (kept.topLeft() == wanted)
    before_.reset();
  else if (!before_)
    before_ = wanted;
  if (kept.topLeft() != at) window_->setGeometry(kept);
  movedTo_ = kept.topLeft();
}

}  // namespace platform
