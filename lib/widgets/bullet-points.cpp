/*
 * Builds bullet rows and columns of them. Each row puts a small painted dot and its content side
 * by side, both aligned at the top, and the list stacks one row per string. Colours are read from
 * the palette at construction, so rows already built keep theirs.
 */
#include "bullet-points.h"

#include "utilities/app-config.h"
#include "widgets/page-parts.h"
#include "widgets/view-layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {
// The extra 4 in height is empty space above the circle, which moves its centre down to y 9.
class Bullet : public QWidget {
 public:
  explicit Bullet(QColor color) : color_(std::move(color)) {
    setFixedSize(BulletPointWidget::bulletSize, BulletPointWidget::bulletSize + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(0, 4, BulletPointWidget::bulletSize, BulletPointWidget::bulletSize));
  }

 private:
  QColor color_;
};
}  // namespace

BulletPointWidget::BulletPointWidget(QColor color, QWidget* child, double padding, QWidget* parent)
    : QWidget(parent), bulletColor(std::move(color)) {
  setObjectName("BulletPoint");
  setAccessibleName("Bullet Point");
  // Sides get the full padding, top and bottom half of it: the list's 2 becomes 2 and 1.
  auto* row = rowLayoutOf(this, QMargins(px(padding), px(padding / 2), px(padding), px(padding / 2)), 5);
  row->addWidget(new Bullet(bulletColor), 0, Qt::AlignTop);
  if (child) row->addWidget(child, 1, Qt::AlignTop);
}

// t is copied into the label first and moved into text last, because the base is initialised
// before members.
BulletPoint::BulletPoint(QString t, std::optional<QColor> color, double padding, QWidget* parent)
    : BulletPointWidget(
          color.value_or(AppConfig::colors()->accentColor),
          wrappedPlainText(t, {.color = AppConfig::colors()->bulletTextColor, .fontSize = 12}, "BulletPoint.text"),
          padding, parent),
      text(std::move(t)) {}

BulletList::BulletList(QStringList list, QWidget* parent) : QWidget(parent), items(std::move(list)) {
  setObjectName("BulletList");
  auto* column = columnLayoutOf(this);
  const QColor color = AppConfig::colors()->accentColor;
  for (const QString& item : items) column->addWidget(new BulletPoint(item, color, 2));
}

}  // namespace corvane
