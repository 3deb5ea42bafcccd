#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace corvane {

// The Material icon set (from the system's Material Icons font), drawn by ligature
// name: "fingerprint", "medical_services", "person", ...
namespace Icons {
// The icon font at a pixel size; falls back to the default font when it is missing.
QFont font(int pixelSize);
bool available();
// A label that shows one icon, in the shared picture of that icon (below) at the
// device pixel ratio of `parent` (without one, the application's). It is decorative
// (hidden from assistive technology); one that means something on its own is given an
// accessible name by its user. nameOf() tells the icon a label shows.
QLabel* label(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);
QString nameOf(const QWidget* label);
// The picture of an icon at a size, colour and device pixel ratio. Pictures are made
// once and shared: the same request gives the same picture while it is kept. At most
// pixmapCacheLimit() bytes of pictures are kept; the least recently used go first.
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio);
qsizetype pixmapCacheLimit();
// The bytes of pictures kept now, and how many pictures.
qsizetype pixmapCacheUsed();
int pixmapCacheCount();
// The icon as a QIcon (for buttons).
QIcon icon(const QString& name, int size, const QColor& color);
}  // namespace Icons

}  // namespace corvane
