// ProgressBar, Line and Rectangle.
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/control_parts.h"

namespace platform {

// ---- ProgressBar --------------------------------------------------------------------------

ClassRecord* ProgressBar::GetClass() {
  // The record is built once, on the first call, and shared by every ProgressBar; its two
  // properties go through SetValue and SetMaximum, so each value a list sets reaches Qt by way of
  // Apply.
  static ClassRecord* const record = BuildClassRecord({
      .name = "ProgressBar",
      .parent = RectControl::GetClass(),
      .properties = {
          MakeProperty<&ProgressBar::Value, &ProgressBar::SetValue>("Value"),
          MakeProperty<&ProgressBar::Maximum, &ProgressBar::SetMaximum>("Maximum"),
      },
      .make = &MakeObject<ProgressBar>,
  });
  return record;
}

ProgressBar::ProgressBar() : RectControl(NewWidget<QProgressBar>()) {
  SetRecord(GetClass());
  static_cast<QProgressBar*>(Widget())->setTextVisible(false);
  // The Qt bar takes the stored value and maximum at once, before any list sets them.
  Apply();
}

// Qt drops a value outside the range, and lists set Value before Maximum: both are kept
// here and handed over together. The range 0 to 0 is Qt's busy bar.
void ProgressBar::Apply() {
  auto* bar = static_cast<QProgressBar*>(Widget());
  const int maximum = std::max(0, maximum_);
  bar->setRange(0, maximum);
  // For example, value_ 150 with maximum_ 100 shows a full bar, yet value_ keeps 150, so a later
  // Maximum of 200 shows it half full; a negative maximum_ gives the range 0 to 0.
  bar->setValue(std::clamp(value_, 0, maximum));
}

void ProgressBar::SetValue(std::int32_t value) {
  RequireUIThread();
  value_ = value;
  Apply();
}

void ProgressBar::SetMaximum(std::int32_t maximum) {
  RequireUIThread();
  maximum_ = maximum;
  Apply();
}

// ---- Line ---------------------------------------------------------------------------------

namespace {

class LineWidget : public QWidget {
 public:
  // The widget covers the line's whole bounding box, so clicks pass through it to the controls
  // beneath, which a slanted line's box may overlap.
  LineWidget() { setAttribute(Qt::WA_TransparentForMouseEvents); }
  QPoint from, to;  // in the widget's own coordinates
  int thickness = 1;
  QColor colour = Qt::black;

 protected:
  void paintEvent(QPaintEvent*) override {
    // At zero or less nothing is drawn, though WidgetArea still gives the widget a box at least
    // one pixel wide.
    if (thickness <= 0) return;
    QPainter painter(this);
    if (from.x() == to.x() || from.y() == to.y()) {
      // A level or upright line is its whole widget. Drawn along its middle, on a screen
      // scaled by a fraction, it would fall between the rows of pixels that the widget keeps.
      painter.fillRect(rect(), colour);
      return;
    }
    // Square caps reach half the thickness beyond each end, so the slanted line keeps its full
    // length.
    painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(from, to);
  }
};

}  // namespace

ClassRecord* Line::GetClass() {
  static ClassRecord* const record = BuildClassRecord({
      .name = "Line",
      .parent = RectControl::GetClass(),
      .properties = {
          MakeProperty<&Line::X1, &Line::SetX1>("X1"),
          MakeProperty<&Line::Y1, &Line::SetY1>("Y1"),
          MakeProperty<&Line::X2, &Line::SetX2>("X2"),
          MakeProperty<&Line::Y2, &Line::SetY2>("Y2"),
          MakeProperty<&Line::BorderWidth, &Line::SetBorderWidth>("BorderWidth"),
          MakeProperty<&Line::LineColor, &Line::SetLineColor>("LineColor"),
      },
      .make = &MakeObject<Line>,
  });
  return record;
}

Line::Line() : RectControl(NewWidget<LineWidget>()) {
  SetRecord(GetClass());
  Reshape();
}

// The segment's bounding box, widened on both sides to the line's thickness.
RectControl::Area Line::WidgetArea() const {
  const int thickness = std::max(1, borderWidth_);
  // For x1 10, x2 20 and thickness 3: before is 1, so the box starts at 9 and is 13 wide, one
  // pixel beyond each end; an even thickness of 4 puts 1 pixel before the line and 2 after.
  const int before = (thickness - 1) / 2;
  return {std::min(x1_, x2_) - before, std::min(y1_, y2_) - before, std::abs(x2_ - x1_) + thickness,
          std::abs(y2_ - y1_) + thickness};
}

void Line::Reshape() {
  RequireUIThread();
  auto* widget = static_cast<LineWidget*>(Widget());
  const Area area = WidgetArea();
  // The ends are made relative to the box's corner because the widget paints in its own
  // coordinates.
  widget->from = QPoint(x1_ - area.left, y1_ - area.top);
  widget->to = QPoint(x2_ - area.left, y2_ - area.top);
  // The raw width is handed on, not the widened one, so that paintEvent can tell a zero or
  // negative width and draw nothing.
  widget->thickness = borderWidth_;
  widget->colour = ToQColor(lineColor_);
  Place();
  // The ends may change while the box keeps its size, so a repaint is asked for in every case.
  widget->update();
}

void Line::ShiftBy(int dx, int dy) {
  // The ends move with the widget: Reshape computes the box from them, and unmoved ends would put
  // it back where it stood.
  x1_ += dx, x2_ += dx, y1_ += dy, y2_ += dy;
  RectControl::ShiftBy(dx, dy);
}

// Each setter reshapes at once, so the box follows every intermediate value while a list sets the
// four ends one by one.
void Line::SetX1(std::int32_t x) { x1_ = x, Reshape(); }
void Line::SetY1(std::int32_t y) { y1_ = y, Reshape(); }
void Line::SetX2(std::int32_t x) { x2_ = x, Reshape(); }
void Line::SetY2(std::int32_t y) { y2_ = y, Reshape(); }
void Line::SetBorderWidth(std::int32_t width) { borderWidth_ = width, Reshape(); }
void Line::SetLineColor(Color color) { lineColor_ = color, Reshape(); }

// ---- Rectangle ----------------------------------------------------------------------------

namespace {

class RectangleWidget : public QWidget {
 public:
  QColor fill = Qt::white, topLeft = Qt::black, bottomRight = Qt::black;
  int border = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), fill);
    // Each pass draws one ring, inset by i; the loop stops at the border width or halfway across,
    // so rings never cross: on a 10 by 6 widget with border 5, i runs 0, 1 and 2.
    for (int i = 0; i < border && 2 * i < width() && 2 * i < height(); ++i) {
      const QRect edge = rect().adjusted(i, i, -i, -i);
      painter.setPen(topLeft);
      painter.drawLine(edge.topLeft(), edge.topRight());
      painter.drawLine(edge.topLeft(), edge.bottomLeft());
      // Drawn last, the bottom and right edges take the top-right and bottom-left corners where
      // the two colours meet.
      painter.setPen(bottomRight);
      painter.drawLine(edge.bottomLeft(), edge.bottomRight());
      painter.drawLine(edge.topRight(), edge.bottomRight());
    }
  }
};

}  // namespace

ClassRecord* Rectangle::GetClass() {
  using R = Rectangle;
  static ClassRecord* const record = BuildClassRecord({
      .name = "Rectangle",
      .parent = RectControl::GetClass(),
      .properties = {
          MakeProperty<&R::FillColor, &R::SetFillColor>("FillColor"),
          MakeProperty<&R::BorderWidth, &R::SetBorderWidth>("BorderWidth"),
          MakeProperty<&R::TopLeftColor, &R::SetTopLeftColor>("TopLeftColor"),
          MakeProperty<&R::BottomRightColor, &R::SetBottomRightColor>("BottomRightColor"),
      },
      .make = &MakeObject<Rectangle>,
  });
  return record;
}

Rectangle::Rectangle() : RectControl(NewWidget<RectangleWidget>()) {
  SetRecord(GetClass());
  // The widget takes the stored colours and border width before the first paint.
  Repaint();
}

void Rectangle::Repaint() {
  RequireUIThread();
  auto* widget = static_cast<RectangleWidget*>(Widget());
  widget->fill = ToQColor(fillColor_);
  widget->topLeft = ToQColor(topLeftColor_);
  widget->bottomRight = ToQColor(bottomRightColor_);
  // The border is drawn inside the rectangle, so a new width only repaints and never resizes the
  // widget.
  widget->border = borderWidth_;
  widget->update();
}

void Rectangle::SetFillColor(Color color) { fillColor_ = color, Repaint(); }
void Rectangle::SetBorderWidth(std::int32_t width) { borderWidth_ = width, Repaint(); }
void Rectangle::SetTopLeftColor(Color color) { topLeftColor_ = color, Repaint(); }
void Rectangle::SetBottomRightColor(Color color) { bottomRightColor_ = color, Repaint(); }

}  // namespace platform
