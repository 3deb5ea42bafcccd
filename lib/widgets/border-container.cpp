/*
 * Wraps one child in a box whose margin, border and padding become the layout's margins, so the
 * child sits inside all three. The constructor turns the options into widget sizes, and paintEvent
 * draws the background and border from the same options. Both go through effectiveMargin, which
 * keeps the painted box in line with the room left for it.
 */
#include "border-container.h"

#include "widgets/guarded-build.h"
#include "widgets/page-parts.h"
#include "widgets/view-layout.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

BorderContainer::BorderContainer(QWidget* child, QString label, BorderContainerOptions opts, QWidget* parent)
    : QWidget(parent), debugLabel(std::move(label)), options(std::move(opts)), child_(child) {
  setObjectName(debugLabel);
  const QMarginsF margin = effectiveMargin();
  // With a border of 1, padding 8 and no margin given, each side comes to 0.4 + 8 + 1 = 9.4 before
  // rounding.
  QMarginsF inner = margin + options.padding.value_or(QMarginsF());
  if (options.displayBorder) {
    const double w = options.borderWidth;
    inner += QMarginsF(w, w, w, w);
  }
  auto* layout = columnLayoutOf(this);
  layout->setContentsMargins(roundMargins(inner));
  if (child) layout->addWidget(child);

  const double marginH = margin.left() + margin.right();
  const double marginV = margin.top() + margin.bottom();
  // The box sizes leave out the margin, so it is added back here. With a border of 1 and no margin
  // given, height 100 gives 99.2 + 0.8 = 100, while width 100 gives 98 + 0.8 = 98.8 before
  // rounding. A negative result is held at 0.
  if (const auto h = boxHeight()) setFixedHeight(std::max(0, px(*h + marginV)));
  if (const auto w = boxWidth()) setFixedWidth(std::max(0, px(*w + marginH)));
  // Runs after the fixed width and takes the larger value, so a small minWidth does not lower the
  // minimum that setFixedWidth set.
  if (options.minWidth) setMinimumWidth(std::max(minimumWidth(), px(std::ceil(*options.minWidth + marginH))));
  // An infinite limit means no limit and is skipped, since it has no pixel value.
  if (options.maxWidth && std::isfinite(*options.maxWidth))
    setMaximumWidth(std::max(0, px(*options.maxWidth + marginH)));
  if (options.maxHeight && std::isfinite(*options.maxHeight))
    setMaximumHeight(std::max(0, px(*options.maxHeight + marginV)));
}

BorderContainer* BorderContainer::build(const QString& debugLabel, const std::function<QWidget*()>& buildChild,
                                        BorderContainerOptions options, QWidget* parent) {
  // If buildChild fails, the box is still built, around what guardedBuild returns in its place.
  QWidget* child = guardedBuild(QStringLiteral("BorderContainer"), debugLabel, buildChild);
  return new BorderContainer(child, debugLabel, std::move(options), parent);
}

std::optional<BoxDecoration> BorderContainer::decoration() const {
  const QColor background = options.backgroundColor.value_or(QColor(Qt::transparent));
  // A border is enough to need a decoration, even over a transparent background.
  if (!options.displayBorder && background.alpha() == 0) return std::nullopt;
  BoxDecoration d;
  d.color = background;
  d.borderRadius = options.borderRadius.value_or(0);
  if (options.displayBorder) d.setBorder(BorderSide{options.borderColor, options.borderWidth});
  return d;
}

QMarginsF BorderContainer::effectiveMargin() const {
  if (options.margin) return *options.margin;
  return options.displayBorder ? QMarginsF(0.4, 0.4, 0.4, 0.4) : QMarginsF();
}

std::optional<double> BorderContainer::boxHeight() const {
  if (!options.height) return std::nullopt;
  if (!options.displayBorder) return *options.height;
  const QMarginsF m = effectiveMargin();
  return *options.height - (m.top() + m.bottom());
}

std::optional<double> BorderContainer::boxWidth() const {
  if (!options.width) return std::nullopt;
  if (!options.displayBorder) return *options.width;
  double w = *options.width - 2 * options.borderWidth;
  if (options.margin) w -= options.margin->left() + options.margin->right();
  return w;
}

void BorderContainer::paintEvent(QPaintEvent*) {
  const auto d = decoration();
  if (!d) return;
  QPainter painter(this);
  // The margin stays unpainted, so whatever lies behind the widget shows there.
  d->paint(painter, QRectF(rect()).marginsRemoved(effectiveMargin()));
}

}  // namespace corvane
