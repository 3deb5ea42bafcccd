#pragma once

// The scheduling page's date-and-time step is built from a month calendar on which
// only the days with bookable times can be chosen and the cell of one start time.
// The page and its booking dialog also share their accent colour and filled button.

#include "utilities/text-styles.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace corvane {

// The accent of the scheduling screens: the day in focus, the chosen time, the buttons.
constexpr quint32 schedulingAccentColor = 0xFF0080BA;

// A button filled with the accent colour, with a white icon `iconSize` across and a
// white one-line label, of the fixed size `size`; where the label would not fit at the
// app's fonts, the button grows just enough to show it whole.
QPushButton* filledButton(const QString& icon, const QString& text, const QString& name, QSize size, int iconSize);

// What the calendar shows: its range, the days that can be chosen, the day in focus
// and today (all calendar days of the scheduling zone).
struct TimeSlotCalendarDays {
  QDate firstDay;
  QDate lastDay;
  QSet<QDate> enabledDays;
  QDate focusedDay;
  QDate today;
};

// A month calendar, weeks from Sunday, with the month's title between a previous- and
// a next-month arrow. Days that can be chosen are drawn bold, the others dimmed and
// refuse a tap; the day in focus sits on the accent square, today on a pink circle.
// The arrow keys move to the next day with times in their direction.
class TimeSlotCalendar : public QWidget {
  Q_OBJECT
 public:
  static constexpr quint32 todayColor = 0xFFE91E63;
  static constexpr int weekdayRowHeight = 16;
  static constexpr int dayRowHeight = 42;
  // The title row and the grid: what the calendar needs to show six weeks whole.
  static constexpr int fullHeight = 28 + weekdayRowHeight + 6 * dayRowHeight;

  explicit TimeSlotCalendar(TimeSlotCalendarDays days, QWidget* parent = nullptr);

  const TimeSlotCalendarDays& days() const { return days_; }
  // A day in the range that has times to choose.
  bool isEnabledDay(const QDate& day) const;
  // The month shown (its first day).
  QDate shownMonth() const;
  // "March 2024"
  QString title() const;
  void showPreviousMonth();
  void showNextMonth();
  bool canShowPreviousMonth() const;
  bool canShowNextMonth() const;
  // The day's cell in the calendar's grid, in this widget's coordinates (an empty
  // rectangle when the day is not shown).
  QRect dayRect(const QDate& day) const;
  QCalendarWidget* calendar() const;

 signals:
  void daySelected(const QDate& day);

 private:
  class View;
  void showMonth(int year, int month);
  void pageChanged();
  void selectionMoved();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TimeSlotCalendarDays days_;
  View* calendar_;
  QLabel* title_;
  QToolButton* previous_;
  QToolButton* next_;
  bool reverting_ = false;
  bool pointerDown_ = false;  // a tap is under way (not a key)
};

// One start time: a box in the background colour, or in the accent colour when it is
// the chosen time, holding the time's label (its card). A tap reports it.
class TimeSlotCell : public QAbstractButton {
  Q_OBJECT
 public:
  // `card` shows the time; `padding` surrounds it.
  TimeSlotCell(QWidget* card, bool chosen, QColor background, QMargins padding = {}, QWidget* parent = nullptr);

  const bool chosen;
  QWidget* card() const { return card_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  // Return and Enter choose the time as Space does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* card_;
  QColor background_;
};

}  // namespace corvane
