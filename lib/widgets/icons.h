#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>

namespace corvane {

// The Material icon set (from the system's Material Icons font), drawn by ligature
// name: "fingerprint", "medical_services", "person", ...
namespace Icons {
// The icon font at a pixel size; falls back to the default font when it is missing.
QFont font(int pixelSize);
bool available();
// A label that shows one icon.
QLabel* label(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);
// The icon as a QIcon (for buttons).
QIcon icon(const QString& name, int size, const QColor& color);
}  // namespace Icons

}  // namespace corvane
