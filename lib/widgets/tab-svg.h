#pragma once

#include "widgets/svg-picture.h"

#include <QColor>
#include <QString>

class QWidget;

namespace corvane {

// A tab's icon: the SVG asset 18 high, every drawn pixel tinted with the selected or
// unselected colour (keeping its own alpha). The asset path is its accessible name.
class TabSvg : public SvgPicture {
  Q_OBJECT
 public:
  TabSvg(const QString& assetPath, bool selected, QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  void setSelected(bool selected);

  const QColor selectedColor;
  const QColor unselectedColor;

 private:
  bool selected_;
};

}  // namespace corvane
