/*
 * Shows a badge: a painted circle under a text or icon label. The constructor builds the label
 * under a guard and notes whether that failed, which decides the size, the accessible name and
 * whether a circle is painted. Later colour changes run through an animation that moves shown_
 * towards target_ and repaints at each step.
 */
#include "round-icon.h"

#include "widgets/guarded-build.h"
#include "widgets/icons.h"
#include "widgets/keyboard-access.h"
#include "widgets/plain-text.h"
#include "widgets/view-layout.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <stdexcept>

namespace corvane {

RoundIcon::RoundIcon(QColor backgroundColor, QString label, RoundIconOptions o, QWidget* parent)
    : QWidget(parent),
      debugLabel(std::move(label)),
      options(std::move(o)),
      target_(backgroundColor),
      shown_(backgroundColor) {
  setObjectName("RoundIcon");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* content = guardedBuild("RoundIcon", debugLabel, [this]() -> QWidget* {
    if (!options.text.isEmpty()) {
      return plainText(options.text, {.color = color, .fontSize = options.textSize}, "RoundIcon.text");
    }
    if (!options.icon.isEmpty()) return Icons::label(options.icon, px(options.iconSize), color);
    throw std::invalid_argument("RoundIcon requires either text or icon");
  });
  // A failed build is recognised by the object name of the returned widget alone, so the two names
  // must stay the same.
  failed_ = content->objectName() == QLatin1String("RenderError");
  layout->addWidget(content, 0, Qt::AlignCenter);
  // After a failure the size is left free, as an error text would not fit the circle.
  if (!failed_) {
    setFixedSize(px(options.circleSize), px(options.circleSize));
    // An icon's ligature name ("check", "edit") means nothing read aloud: an icon
    // badge is hidden from assistive technology until its user names it for what it
    // means (setAccessibleName), a text badge is read by its text.
    if (!options.text.isEmpty())
      setAccessibleName(options.text);
    else
      markDecorative(this);
  }
}

void RoundIcon::setBackgroundColor(const QColor& color) {
  // Compared with the target, not the colour on show, so asking again for the same colour halfway
  // does not restart the change.
  if (color == target_) return;
  target_ = color;
  // Two running animations would both write shown_. The stopped one deletes itself, and the
  // QPointer then turns null rather than dangling.
  if (animation_) animation_->stop();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(200);
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  animation->setEasingCurve(curve);
  // Starts from the colour on show, so a change made halfway through another does not jump.
  animation->setStartValue(shown_);
  animation->setEndValue(color);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown_ = value.value<QColor>();
    update();
  });
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RoundIcon::paintEvent(QPaintEvent*) {
  if (failed_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(shown_);
  painter.drawEllipse(QRectF(rect()));
}

}  // namespace corvane
