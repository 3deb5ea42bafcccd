#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace corvane {

struct RoundIconOptions {
  double circleSize = 24;
  QString icon;  // a Material icon name
  double iconSize = 20;
  QString text;  // shown instead of the icon when given
  double textSize = 12;
};

// A circle in `backgroundColor` with a white icon or short text in its middle (the
// text wins). A text badge is read by its text; an icon badge is hidden from
// assistive technology unless given an accessible name for what it means. A change
// of the circle's colour is animated over 200 ms. Without text and icon the
// build-failure convention (guarded-build.h) shows its render-error text instead
// ("RoundIcon requires either text or icon").
class RoundIcon : public QWidget {
  Q_OBJECT
 public:
  RoundIcon(QColor backgroundColor, QString debugLabel, RoundIconOptions options = {}, QWidget* parent = nullptr);

  const QString debugLabel;
  const RoundIconOptions options;
  const QColor color = QColor(Qt::white);

  QColor backgroundColor() const { return target_; }
  // The colour drawn now (between the old and the new one while it changes).
  QColor shownColor() const { return shown_; }
  void setBackgroundColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor target_;
  QColor shown_;
  QPointer<QVariantAnimation> animation_;
  bool failed_ = false;
};

}  // namespace corvane
