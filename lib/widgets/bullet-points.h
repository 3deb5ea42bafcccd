#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvane {

// A bullet (a filled circle 10 across, 4 below the top) and, 5 to its right, the
// child; announced as "Bullet Point".
class BulletPointWidget : public QWidget {
  Q_OBJECT
 public:
  BulletPointWidget(QColor bulletColor, QWidget* child, double padding = 0, QWidget* parent = nullptr);
  static constexpr int bulletSize = 10;
  const QColor bulletColor;
};

// A bullet row of text in the palette's bullet text colour at size 12; the bullet in
// the palette's accent colour unless given.
class BulletPoint : public BulletPointWidget {
  Q_OBJECT
 public:
  explicit BulletPoint(QString text, std::optional<QColor> bulletColor = std::nullopt, double padding = 0,
                       QWidget* parent = nullptr);
  const QString text;
};

// A column of bullet rows, one per item, in order.
class BulletList : public QWidget {
  Q_OBJECT
 public:
  explicit BulletList(QStringList items, QWidget* parent = nullptr);
  const QStringList items;
};

}  // namespace corvane
