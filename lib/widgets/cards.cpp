/*
 * Paints and drives the small shared widgets: a tappable card, a count badge, an icon with such a
 * badge, and a grid of equal cells. The card turns a left press and a release inside it, or an
 * activation key, into clicked(), with pressed_ carrying the state between the mouse events and
 * tinting the fill. The badged icon sizes itself first, then places its children at computed
 * offsets and paints the circle beneath them. The grid derives both its height and its cell
 * positions from cellSize(), so the two stay in step.
 */
#include "cards.h"

#include "utilities/app-config.h"
#include "widgets/icons.h"
#include "widgets/plain-text.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

QString countBadgeText(int count) { return count < 100 ? QString::number(count) : QStringLiteral("99+"); }

QColor dashboardBadgeColor() { return QColor::fromRgba(0xFFF44336); }

bool isTapRelease(const QWidget* widget, const QMouseEvent* event) {
  return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

QLabel* dashboardText(const QString& text, const TextStyle& style, const QString& objectName, QWidget* parent) {
  QLabel* label = plainText(text, style, objectName, parent);
  if (!style.ellipsis) label->setWordWrap(true);
  return label;
}

DashboardCard::DashboardCard(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, false); }

void DashboardCard::setCardStyle(const QColor& fill, const QColor& border, double radius) {
  fill_ = fill;
  border_ = border;
  radius_ = radius;
  update();
}

// A role set before this call is kept, so a caller that wants a link rather than a button must set
// it first.
void DashboardCard::setTappable(bool tappable) {
  tappable_ = tappable;
  setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
  if (tappable && !property("corvaneAccessibleRole").isValid()) setAccessibleRole(this, QAccessible::Button);
}

void DashboardCard::paintEvent(QPaintEvent*) {
  if (!fill_.isValid() && !border_.isValid()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRectF box = QRectF(rect());
  QColor fill = fill_;
  // A fully transparent fill would stay invisible however much it was darkened, so a pressed card
  // with one shows a translucent grey instead.
  if (pressed_ && fill.isValid()) fill = fill.alpha() == 0 ? QColor(128, 128, 128, 40) : fill.darker(108);
  // A pen 1 wide is centred on the outline; the half-pixel inset keeps the whole stroke inside the
  // widget.
  if (border_.isValid()) box.adjust(0.5, 0.5, -0.5, -0.5);
  painter.setPen(border_.isValid() ? QPen(border_, 1) : Qt::NoPen);
  painter.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
  painter.drawRoundedRect(box, radius_, radius_);
}

void DashboardCard::mousePressEvent(QMouseEvent* event) {
  if (!tappable_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void DashboardCard::mouseReleaseEvent(QMouseEvent* event) {
  if (!tappable_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The flag is copied and cleared before clicked() goes out, so slots see a card that is no
  // longer pressed. A release outside the card clears it too, but emits nothing.
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (wasPressed && isTapRelease(this, event)) emit clicked();
}

void DashboardCard::keyPressEvent(QKeyEvent* event) {
  if (tappable_ && isActivationKey(event)) {
    // A held key clicks once: its repeats are consumed here without another signal.
    if (!event->isAutoRepeat()) emit clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

CountBadge::CountBadge(int count, const QString& counted, QWidget* parent)
    : QLabel(countBadgeText(count), parent), count(count) {
  setObjectName("CountBadge");
  setAccessibleName(counted.isEmpty() ? text() : counted + ": " + text());
  setAlignment(Qt::AlignCenter);
  TextStyle{.color = QColor(Qt::white), .fontSize = 11, .fontWeight = 700}.applyTo(this);
  // Measured after the style is applied, since the width depends on its font. A text 8 wide gives
  // max(20, 18) = 20, a circle; one 22 wide gives 32, a pill.
  const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
  const int height = 20;
  setFixedSize(std::max(height, textWidth + 10), height);
  setStyleSheet(
      QString("QLabel { background: %1; border-radius: %2px; }").arg(dashboardBadgeColor().name()).arg(height / 2));
}

namespace {
// The room around a badged icon's circle: for the badge on both sides (so that the
// circle stays centred) and above it.
constexpr int kBadgeSide = 12;
constexpr int kBadgeTop = 8;
}  // namespace

BadgedIcon::BadgedIcon(const QString& iconName, int diameter, const QColor& circleColor, const QColor& iconColor,
                       int count, const QString& counted, QWidget* parent)
    : QWidget(parent), diameter_(diameter), circleColor_(circleColor) {
  setObjectName("BadgedIcon");
  // Diameter 48 gives a widget of 72 by 56 with the circle at (12, 8).
  setFixedSize(diameter + 2 * kBadgeSide, diameter + kBadgeTop);
  const int iconSize = diameter / 2;
  QLabel* icon = Icons::label(iconName, iconSize, iconColor, this);
  icon->move(kBadgeSide + (diameter - iconSize) / 2, kBadgeTop + (diameter - iconSize) / 2);
  // With a count of 0 or less badge_ stays null, and badge() returns null.
  if (count > 0) {
    badge_ = new CountBadge(count, counted, this);
    // Centred on the circle's top-right corner (at 45 degrees), kept inside the widget.
    const double cx = kBadgeSide + diameter / 2.0 + diameter / 2.0 * M_SQRT1_2;
    // For diameter 48 the centre is about (52.97, 15.03), so a badge of 20 by 20 lands at (43, 5).
    const double cy = kBadgeTop + diameter / 2.0 - diameter / 2.0 * M_SQRT1_2;
    const int x = std::clamp(int(std::lround(cx - badge_->width() / 2.0)), 0, width() - badge_->width());
    const int y = std::max(0, int(std::lround(cy - badge_->height() / 2.0)));
    badge_->move(x, y);
    badge_->raise();
  }
}

void BadgedIcon::paintEvent(QPaintEvent*) {
  if (!circleColor_.isValid() || circleColor_.alpha() == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(circleColor_);
  painter.drawEllipse(QRectF(kBadgeSide, kBadgeTop, diameter_, diameter_));
}

// At least one column is kept, because the column count is a divisor below.
AspectRatioGrid::AspectRatioGrid(int columns, double aspectRatio, int spacing, QWidget* parent)
    : QWidget(parent), columns_(std::max(1, columns)), aspectRatio_(aspectRatio), spacing_(spacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// A null cell is stored as well and takes up a position, so later cells move on by one.
void AspectRatioGrid::addCell(QWidget* cell) {
  if (cell) cell->setParent(this);
  cells_.append(cell);
  updateGeometry();
  place();
}

QSize AspectRatioGrid::cellSize(int width) const {
  // The gaps come off first: width 340 with 2 columns and spacing 10 gives cells 165 wide, and 110
  // high at ratio 1.5. Pixels lost in the division stay free at the right.
  const int cellWidth = std::max(0, (width - (columns_ - 1) * spacing_) / columns_);
  return QSize(cellWidth, int(std::floor(cellWidth / aspectRatio_)));
}

int AspectRatioGrid::heightForWidth(int width) const {
  // Rounds up to whole rows: 5 cells in 2 columns make (5 + 1) / 2 = 3 rows, 3 * 110 + 2 * 10 =
  // 350 high.
  const int rows = (cellCount() + columns_ - 1) / columns_;
  if (rows == 0) return 0;
  return rows * cellSize(width).height() + (rows - 1) * spacing_;
}

QSize AspectRatioGrid::sizeHint() const {
  const int width = columns_ * 160;
  return QSize(width, heightForWidth(width));
}

QSize AspectRatioGrid::minimumSizeHint() const { return QSize(0, 0); }

void AspectRatioGrid::resizeEvent(QResizeEvent*) { place(); }

void AspectRatioGrid::place() {
  const QSize cell = cellSize(width());
  for (int i = 0; i < cells_.size(); ++i) {
    QWidget* w = cells_[i];
    // Null for an empty cell and for a widget deleted since; either way the others keep their
    // places.
    if (!w) continue;
    const int row = i / columns_;
    const int column = i % columns_;
    w->setGeometry(column * (cell.width() + spacing_), row * (cell.height() + spacing_), cell.width(), cell.height());
  }
}

}  // namespace corvane
