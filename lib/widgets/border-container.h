#pragma once

#include "utilities/app-config.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane {

struct BorderContainerOptions {
  std::optional<QColor> backgroundColor;
  QColor borderColor = QColor::fromRgba(0xFF4CAF50);  // green
  std::optional<double> borderRadius;
  double borderWidth = 1;
  bool displayBorder = false;
  std::optional<double> height;
  std::optional<QMarginsF> margin;
  std::optional<double> maxHeight;
  std::optional<double> maxWidth;
  std::optional<double> minWidth;
  std::optional<QMarginsF> padding;
  std::optional<double> width;
};

// The box with optional background, border, margin, padding, size and size limits.
// Without a border and with a transparent (or no) background it draws nothing. With
// a border and no margin it keeps 0.4 on every side. A given height (with a border:
// less the margin's top and bottom) and width (with a border: less twice the border
// width, and less the margin's sides when a margin was given) size the box; the
// widget adds the margin around it. The border is drawn inside the box and the
// child sits inside the border and the padding.
class BorderContainer : public QWidget {
  Q_OBJECT
 public:
  BorderContainer(QWidget* child, QString debugLabel, BorderContainerOptions options = {}, QWidget* parent = nullptr);
  // The child built by `buildChild` under the build-failure convention (guarded-build.h).
  static BorderContainer* build(const QString& debugLabel, const std::function<QWidget*()>& buildChild,
                                BorderContainerOptions options = {}, QWidget* parent = nullptr);

  const QString debugLabel;
  const BorderContainerOptions options;

  // What the options give.
  std::optional<BoxDecoration> decoration() const;
  QMarginsF effectiveMargin() const;
  std::optional<double> boxHeight() const;
  std::optional<double> boxWidth() const;
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<QWidget> child_;
};

}  // namespace corvane
