#include "icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

namespace corvane::Icons {

namespace {
QString family() {
  static const QString loaded = [] {
    // The font built into the app's resources (see assets/fonts); the system copy is
    // only a fallback.
    const QStringList candidates = {
        ":/assets/fonts/MaterialIcons-Regular.ttf",
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
    };
    for (const QString& path : candidates) {
      const int id = QFontDatabase::addApplicationFont(path);
      if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) return families.first();
      }
    }
    return QString();
  }();
  return loaded;
}
}  // namespace

bool available() { return !family().isEmpty(); }

QFont font(int pixelSize) {
  QFont f(family().isEmpty() ? QString() : family());
  f.setPixelSize(pixelSize);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

QLabel* label(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(icon(name, size, color).pixmap(size, size));
  l->setFixedSize(size, size);
  l->setAccessibleName(name);
  return l;
}

QIcon icon(const QString& name, int size, const QColor& color) {
  const qreal dpr = 2.0;
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color);
  painter.setFont(font(size));
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name);
  return QIcon(pixmap);
}

}  // namespace corvane::Icons
