/*
 * Shows a short label as a small bordered box in the palette's chip colours, which are read once
 * when the chip is built and kept in its members.
 */
#include "indicator-chip.h"

#include "utilities/app-config.h"
#include "widgets/page-parts.h"

#include <QHBoxLayout>
#include <QLabel>

namespace corvane {

namespace {
struct ChipColors {
  QColor background, text, border;
};
ChipColors chipColors() {
  const auto colors = AppConfig::colors();
  return {colors->chipBackgroundColor, colors->chipTextColor, colors->chipBorderColor};
}
QString cssColor(const QColor& c) {
  // All four parts run from 0 to 255, alpha too: opaque red gives "rgba(255, 0, 0, 255)".
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

IndicatorChip::IndicatorChip(QString label, const TextTheme& theme, QWidget* parent)
    : QWidget(parent),
      label(std::move(label)),
      backgroundColor(chipColors().background),
      textColor(chipColors().text),
      borderColor(chipColors().border) {
  setObjectName("IndicatorChip");
  // The parameter hides the member of the same name and has been moved from, so this-> is required
  // here and below.
  setAccessibleName(this->label);
  // The 6 on the right lies outside the border, which belongs to the inner label, and so separates
  // neighbouring chips.
  auto* layout = rowLayoutOf(this, QMargins(0, 0, 6, 0));
  auto* text = new QLabel(this->label, this);
  text->setTextFormat(Qt::PlainText);
  text->setObjectName("IndicatorChip.label");
  TextStyle style;
  style.fontSize = theme.labelSmall;
  style.fontWeight = theme.labelWeight;
  text->setFont(style.font(text->font()));
  text->setStyleSheet(QString("color: %1; background-color: %2; border: 1px solid %3; border-radius: 5px; "
                              "padding: 1px 2px;")
                          .arg(cssColor(textColor), cssColor(backgroundColor), cssColor(borderColor)));
  layout->addWidget(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace corvane
