#pragma once

#include "utilities/text-styles.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace corvane {

// A small bordered label ("Open Now", "Accepts New Patients", ...) in the palette's
// chip colours at the theme's small label size, with a gap of 6 on its right.
class IndicatorChip : public QWidget {
  Q_OBJECT
 public:
  explicit IndicatorChip(QString label, const TextTheme& theme = TextTheme::standard(), QWidget* parent = nullptr);

  const QString label;
  const QColor backgroundColor;
  const QColor textColor;
  const QColor borderColor;
};

}  // namespace corvane
