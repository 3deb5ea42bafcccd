#pragma once

#include "utilities/text-styles.h"

#include <QString>

class QLabel;
class QWidget;

namespace corvane {

// A plain-text label: server strings are never read as rich text.
QLabel* plainText(const QString& text, const TextStyle& style = {}, const QString& objectName = {},
                  QWidget* parent = nullptr);

}  // namespace corvane
