/*
 * Draws a three-quarter arc from an angle that a timer moves on, each tick asking for a repaint.
 */
#include "progress-ring.h"

#include <QPainter>
#include <QTimer>

namespace corvane {

ProgressRing::ProgressRing(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent), color_(color), diameter_(diameter), timer_(new QTimer(this)) {
  setObjectName("ProgressRing");
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(timer_, &QTimer::timeout, this, [this] {
    // 30 degrees every 60 ms makes twelve steps, about 720 ms a turn; 330 wraps to 0.
    angle_ = (angle_ + 30) % 360;
    update();
  });
  timer_->start(60);
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal stroke = qMax<qreal>(2.0, diameter_ / 10.0);
  QPen pen(color_, stroke, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  // Inset by half the stroke, so the pen's outer edge is not cut off.
  const QRectF box(stroke / 2, stroke / 2, diameter_ - stroke, diameter_ - stroke);
  // Qt counts sixteenths of a degree anticlockwise, so the minus turns the ring clockwise.
  painter.drawArc(box, -angle_ * 16, 270 * 16);
}

}  // namespace corvane
