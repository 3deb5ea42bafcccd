/*
 * Shows a tab's icon through SvgPicture, with both tints read from the palette at construction, so
 * a selection change only swaps the tint and repaints.
 */
#include "tab-svg.h"

#include "utilities/app-config.h"

namespace corvane {

namespace {
QColor tabColor(bool selected) {
  const auto colors = AppConfig::colors();
  return selected ? colors->tabSelectedColor : colors->tabUnselectedColor;
}
}  // namespace

TabSvg::TabSvg(const QString& assetPath, bool selected, QWidget* parent)
    : SvgPicture(assetPath, parent),
      selectedColor(tabColor(true)),
      unselectedColor(tabColor(false)),
      selected_(selected) {
  setObjectName("TabSvg");
  // Only the height is fixed at 18; the width follows the asset's proportions.
  setHeightOnly(18);
  setTint(selected_ ? selectedColor : unselectedColor);
}

void TabSvg::setSelected(bool selected) {
  selected_ = selected;
  setTint(selected_ ? selectedColor : unselectedColor);
}

}  // namespace corvane
