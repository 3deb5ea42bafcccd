/*
 * Creates two ready-made views of a date: a row with an icon and the formatted time, and a square
 * coloured tile with two centred lines of white text. Both take their colours from the app's theme
 * when they are created, so an existing view does not follow a later theme change. The tile paints
 * its own fill and shadow, and ordinary labels laid out over it carry the text.
 */
#include "date-views.h"

#include "utilities/app-config.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace DateTimeExtensions {

namespace {

// The date tile's box: fill, rounded corners and the shadow around it.
class DateTile : public QWidget {
 public:
  DateTile(BoxDecoration decoration, QWidget* parent) : QWidget(parent), decoration_(std::move(decoration)) {
    const QMarginsF m = decoration_.shadowMargins();
    // Rounded up so that the shadow is not cut off at the widget's edge. With 1.5 on the left and
    // right the margins become 2 each and the widget is 68 + 2 + 2 = 72 wide, while the contents
    // rectangle stays 68.
    margins_ = QMargins(qCeil(m.left()), qCeil(m.top()), qCeil(m.right()), qCeil(m.bottom()));
    setFixedSize(68 + margins_.left() + margins_.right(), 68 + margins_.top() + margins_.bottom());
    setContentsMargins(margins_);
    // Leaves the shadow band and the area outside the rounded corners without a background fill,
    // so the parent shows there.
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    decoration_.paint(painter, QRectF(contentsRect()));
  }

 private:
  BoxDecoration decoration_;
  QMargins margins_;
};

QLabel* whiteText(const QString& text, double size, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  TextStyle style;
  style.color = QColor(Qt::white);
  style.fontSize = size;
  style.applyTo(label);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

QWidget* asAppointmentDateTime(const QDateTime& value, const TextTheme& theme, QWidget* parent) {
  const auto colors = AppConfig::colors();
  auto* row = new QWidget(parent);
  row->setObjectName("AppointmentDateTime");
  auto* layout = rowLayoutOf(row);
  QLabel* icon = Icons::label("alarm", 24, colors->cardTextColor, row);
  // The leading space is the gap after the icon and is part of the label's text.
  auto* text = new QLabel(" " + toAppointmentFormat(value), row);
  text->setTextFormat(Qt::PlainText);
  text->setObjectName("AppointmentDateTime.text");
  TextStyle style;
  style.color = colors->cardTextColor;
  // Slightly smaller than the theme's body text: 14 gives 12.6.
  style.fontSize = theme.bodyMedium * 0.9;
  style.applyTo(text);
  layout->addWidget(icon, 0, Qt::AlignVCenter);
  layout->addWidget(text, 0, Qt::AlignVCenter);
  // Takes up the spare width, which keeps the icon and text together at the start.
  layout->addStretch(1);
  return row;
}

QWidget* squareAvatar(const QDateTime& value, const QDateTime& now, QWidget* parent) {
  const auto colors = AppConfig::colors();
  BoxDecoration decoration;
  decoration.color = colors->buttonPrimaryColor;
  decoration.borderRadius = 5;
  decoration.shadows = {BoxShadow{colors->buttonPrimaryShadowColor(), QPointF(0, 1), 0, 1}};
  auto* tile = new DateTile(decoration, parent);
  tile->setObjectName("DateTile");
  auto* column = columnLayoutOf(tile);
  column->addStretch(1);
  QLabel* upper;
  QLabel* lower;
  // `now` comes from the caller and decides the layout. In the current year, month and day get a
  // line each; otherwise they share the upper line and the year goes below in a smaller size than
  // the day would have.
  if (isInCurrentYear(value, now)) {
    upper = whiteText(threeLetterMonth(value), 14, tile);
    lower = whiteText(twoDigitDay(value), 24, tile);
  } else {
    upper = whiteText(threeLetterMonth(value) + " " + twoDigitDay(value), 14, tile);
    lower = whiteText(fourDigitYear(value), 19.2, tile);
  }
  upper->setObjectName("DateTile.upper");
  lower->setObjectName("DateTile.lower");
  column->addWidget(upper, 0, Qt::AlignHCenter);
  column->addWidget(lower, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // Joins both lines so that a screen reader gets the whole date from the tile.
  tile->setAccessibleName(upper->text() + " " + lower->text());
  return tile;
}

}  // namespace DateTimeExtensions

}  // namespace corvane
