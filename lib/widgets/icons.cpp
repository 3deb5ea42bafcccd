#include "icons.h"

#include "widgets/keyboard-access.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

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

namespace {

// The icons made so far, one per glyph, size and colour. Qt keeps every pixmap it
// takes from an icon at another size in its global pixmap cache, under a key of that
// icon's own pixmap; a fresh icon at every build of a screen would leave a new entry
// there each time (about 200 KB a sign-in for the dashboard). With one icon per kind,
// each build finds the pixmaps of the one before.
constexpr int kMaxIcons = 512;

// A cache of pictures for the life of the process, emptied with the application: the
// pictures go while the toolkit is still there.
template <typename T>
QCache<QString, T>& pictureCache(qsizetype maxCost) {
  static QCache<QString, T>* cache = [maxCost] {
    auto* made = new QCache<QString, T>(maxCost);
    qAddPostRoutine([] { pictureCache<T>(0).clear(); });
    return made;
  }();
  return *cache;
}

QCache<QString, QIcon>& madeIcons() { return pictureCache<QIcon>(kMaxIcons); }

// The glyph drawn at twice its size.
QPixmap drawGlyph(const QString& name, int size, const QColor& color) {
  const qreal dpr = 2.0;
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color);
  painter.setFont(font(size));
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name);
  painter.end();
  return pixmap;
}

QIcon render(const QString& name, int size, const QColor& color) { return QIcon(drawGlyph(name, size, color)); }

// The pictures of labels, one per glyph, size, colour and device pixel ratio, kept up
// to a byte budget. A label of a card takes its picture from here: a long result list
// that builds a card per row finds the picture the row before made, and nothing is
// added to the toolkit's own picture cache.
constexpr qsizetype kPixmapBudget = 2 * 1024 * 1024;

QCache<QString, QPixmap>& madePixmaps() { return pictureCache<QPixmap>(kPixmapBudget); }

qsizetype pixmapBytes(const QPixmap& pixmap) {
  return qsizetype(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
}

}  // namespace

QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const QString key = name + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + color.name(QColor::HexArgb) +
                      QLatin1Char('|') + QString::number(dpr);
  if (const QPixmap* made = madePixmaps().object(key)) return *made;
  // Drawn at twice the size and scaled to the ratio asked for, as an icon gives it.
  QPixmap drawn = drawGlyph(name, size, color);
  const QSize target = (QSizeF(size, size) * dpr).toSize();
  QPixmap fresh =
      drawn.size() == target ? drawn : drawn.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  fresh.setDevicePixelRatio(dpr);
  const qsizetype cost = pixmapBytes(fresh);
  if (cost <= kPixmapBudget) madePixmaps().insert(key, new QPixmap(fresh), cost);
  return fresh;
}

qsizetype pixmapCacheLimit() { return madePixmaps().maxCost(); }
qsizetype pixmapCacheUsed() { return madePixmaps().totalCost(); }
int pixmapCacheCount() { return static_cast<int>(madePixmaps().count()); }

QLabel* label(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  const qreal dpr = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
  l->setPixmap(pixmap(name, size, color, dpr));
  l->setFixedSize(size, size);
  l->setProperty("iconName", name);
  markDecorative(l);
  return l;
}

QString nameOf(const QWidget* label) { return label ? label->property("iconName").toString() : QString(); }

QIcon icon(const QString& name, int size, const QColor& color) {
  const QString key = name + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + color.name(QColor::HexArgb);
  if (const QIcon* made = madeIcons().object(key)) return *made;
  QIcon fresh = render(name, size, color);
  madeIcons().insert(key, new QIcon(fresh));
  return fresh;
}

}  // namespace corvane::Icons
