#include "result-card-parts.h"

#include "utilities/app-log.h"
#include "widgets/icons.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

QString cardDistanceText(double distanceMiles) {
  if (distanceMiles == 0.0) return {};
  return spokenDistance(distanceMiles) + " mi";
}

QString spokenDistance(double distanceMiles) { return QString::number(distanceMiles, 'f', 1); }

StarRatingBar::StarRatingBar(double rating, int starSize, const QColor& color, QWidget* parent)
    : QWidget(parent), rating_(std::round(rating * 2) / 2), starSize_(starSize), color_(color) {
  setObjectName("StarRatingBar");
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  setAccessibleName(QString::number(rating_) + " stars");
}

QSize StarRatingBar::sizeHint() const { return QSize(starSize_ * 5, starSize_); }

QStringList StarRatingBar::starIcons() const {
  QStringList icons;
  for (int i = 0; i < 5; ++i) {
    if (rating_ >= i + 1)
      icons << QStringLiteral("star");
    else if (rating_ >= i + 0.5)
      icons << QStringLiteral("star_half");
    else
      icons << QStringLiteral("star_border");
  }
  return icons;
}

void StarRatingBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color_);
  painter.setFont(Icons::font(starSize_));
  const QStringList icons = starIcons();
  for (int i = 0; i < icons.size(); ++i)
    painter.drawText(QRect(i * starSize_, 0, starSize_, starSize_), Qt::AlignCenter, icons[i]);
}

void StarRatingBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const double x = event->position().x();
  const int star = std::clamp(static_cast<int>(x / starSize_), 0, 4);
  const bool leftHalf = x - star * starSize_ < starSize_ / 2.0;
  rating_ = star + (leftHalf ? 0.5 : 1.0);
  setAccessibleName(QString::number(rating_) + " stars");
  update();
  clog.info("Rating updated to " + QString::number(rating_));
  emit ratingUpdated(rating_);
  event->accept();
}

GlyphIcon::GlyphIcon(QString name_, int size, const QColor& color_, QWidget* parent)
    : QWidget(parent), name(std::move(name_)), color(color_), size_(size) {
  setObjectName("GlyphIcon");
  setFixedSize(size, size);
  setAccessibleName(name);
}

void GlyphIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color);
  painter.setFont(Icons::font(size_));
  painter.drawText(rect(), Qt::AlignCenter, name);
}

GlyphIcon* cardForwardArrow(int size, const QColor& color, QWidget* parent) {
  auto* arrow = new GlyphIcon(QStringLiteral("arrow_forward_ios"), size, color, parent);
  arrow->setObjectName("ForwardArrow");
  arrow->setAccessibleName(QString());
  return arrow;
}

}  // namespace corvane
