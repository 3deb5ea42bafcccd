#pragma once

// Cards, badges, a grid of equal cells and clamped text: widgets the dashboard, the
// appointment cards and the contact views share.

#include "utilities/text-styles.h"
#include "widgets/keyboard-access.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;

namespace corvane {

// The text of a count badge: the count in decimal below 100, else "99+".
QString countBadgeText(int count);

// The red of count badges and of the mail button's dot.
QColor dashboardBadgeColor();

// What taps a tappable widget: Return, Enter or Space while it has the focus
// (isActivationKey), and a left-button release inside it.
bool isTapRelease(const QWidget* widget, const QMouseEvent* event);

// A dashboard card: a filled box with rounded corners and an optional border, painted
// by the card itself (no style sheet reaches its children). A tappable card reacts to
// taps (and Return, Enter or Space while focused) over its whole area, and is announced
// as a push button unless given another role (setAccessibleRole).
class DashboardCard : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardCard(QWidget* parent = nullptr);
  void setCardStyle(const QColor& fill, const QColor& border = QColor(), double radius = 12);
  void setTappable(bool tappable);
  bool isTappable() const { return tappable_; }
  const QColor& fill() const { return fill_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor fill_;
  QColor border_;
  double radius_ = 12;
  bool tappable_ = false;
  bool pressed_ = false;
};

// A label in a text style; word-wrapped unless the style cuts it with an ellipsis.
QLabel* dashboardText(const QString& text, const TextStyle& style, const QString& objectName = {},
                      QWidget* parent = nullptr);

// A red badge with a count ("7", "15", "99+"); round for one digit, a pill otherwise.
// Announced with what it counts: "Messages: 99+".
class CountBadge : public QLabel {
  Q_OBJECT
 public:
  CountBadge(int count, const QString& counted, QWidget* parent = nullptr);
  const int count;
};

// An icon on a filled circle, with a count badge over the circle's top-right corner
// when the count is above 0 (announced with `counted`, what it counts). The widget leaves
// the badge its room above and right; the icon itself is decorative.
class BadgedIcon : public QWidget {
  Q_OBJECT
 public:
  BadgedIcon(const QString& iconName, int diameter, const QColor& circleColor, const QColor& iconColor, int count,
             const QString& counted, QWidget* parent = nullptr);
  CountBadge* badge() const { return badge_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int diameter_;
  QColor circleColor_;
  CountBadge* badge_ = nullptr;
};

// Equal cells in a fixed number of columns, each cell `aspectRatio` times as wide as
// high; the grid is as high as all its rows. A null cell stays empty.
class AspectRatioGrid : public QWidget {
  Q_OBJECT
 public:
  AspectRatioGrid(int columns, double aspectRatio, int spacing, QWidget* parent = nullptr);

  void addCell(QWidget* cell);
  int columns() const { return columns_; }
  int cellCount() const { return static_cast<int>(cells_.size()); }
  // The cell at a position (null for an empty one).
  QWidget* cellAt(int index) const { return cells_.value(index); }
  QSize cellSize(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  int columns_;
  double aspectRatio_;
  int spacing_;
  QList<QPointer<QWidget>> cells_;
};

}  // namespace corvane
