/*
 * Provides the parts of the date-and-time step: a month calendar, the accent-coloured button and
 * the clickable cell for a start time. The calendar wraps a QCalendarWidget and overrides its cell
 * painting, while days_ holds the bounds, the enabled days and the focused day. A tap or key
 * changes Qt's own selection, and selectionMoved() turns that into daySelected() or undoes it.
 * Nothing here moves days_.focusedDay, so a new choice is only announced and the highlight stays
 * until the owner acts on it. Page changes all arrive in pageChanged(), which updates the title,
 * the names and the arrows.
 */
#include "time-slot-views.h"

#include "utilities/app-config.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int calendarWidth = 270;
constexpr int headerHeight = 28;
// A weekday row 16 high over six day rows 42 high.
constexpr int gridHeight = TimeSlotCalendar::weekdayRowHeight + 6 * TimeSlotCalendar::dayRowHeight;
// The grid is 16 + 6 * 42 = 268 high and the header 28, so fullHeight has to be 296. Changing one
// of these heights alone stops the build here.
static_assert(headerHeight + gridHeight == TimeSlotCalendar::fullHeight);

// The calendar's grid starts on Sunday; when the 1st is a Sunday, the week before it
// takes the first row (the calendar always shows a day of the month before).
QDate firstShownDay(const QDate& firstOfMonth) {
  const int column = firstOfMonth.dayOfWeek() % 7;  // Sunday 0 ... Saturday 6
  // A 1st on a Wednesday gives column 3, so the grid starts three days earlier, on Sunday. A 1st
  // on a Sunday gives 0 and goes back a whole week. dayRect() depends on this matching the rows Qt
  // lays out.
  return firstOfMonth.addDays(-(column == 0 ? 7 : column));
}

QFont styledFont(const QFont& base, const TextStyle& style) { return style.font(base); }

}  // namespace

// ---------------------------------------------------------------- the calendar grid

class TimeSlotCalendar::View : public QCalendarWidget {
 public:
  // The colours and styles are copied once, so painting keeps the scheme that was current when the
  // calendar was made.
  View(TimeSlotCalendar* owner) : QCalendarWidget(owner), owner_(owner) {
    const auto colors = AppConfig::colors();
    textColor_ = colors->textColor;
    background_ = colors->backgroundColor;
    enabledStyle_ = colors->calendarDefaultStyle();
    disabledStyle_ = colors->calendarDisabledStyle();
    selectedStyle_ = colors->calendarSelectedStyle();
  }

 protected:
  // Draws the whole cell in place of Qt's delegate: background, then the mark, then the number.
  // The selected day is taken from the owner's focusedDay and not from Qt's selection, so a move
  // that selectionMoved() is about to undo is not shown as chosen. Days outside the shown month
  // get no mark even when they are enabled.
  void paintCell(QPainter* painter, const QRect& rect, QDate date) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, background_);
    const bool inMonth = date.month() == monthShown() && date.year() == yearShown();
    const bool enabled = owner_->isEnabledDay(date);
    const bool selected = enabled && inMonth && date == owner_->days().focusedDay;
    const bool today = enabled && inMonth && date == owner_->days().today;
    const int side = std::min(rect.width(), rect.height()) - 6;
    // QRect::center() names a pixel, and the 0.5 moves to that pixel's middle. In a cell 39 wide
    // and 42 high the side is 33 and the centre 19, so the mark runs from 3 to 36 and leaves 3 on
    // either side.
    const QRectF mark(rect.center().x() - side / 2.0 + 0.5, rect.center().y() - side / 2.0 + 0.5, side, side);

    TextStyle style = enabled ? enabledStyle_ : disabledStyle_;
    // Selection wins over today: a focused today gets the square, and the circle appears once
    // another day is focused.
    if (selected) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor::fromRgba(schedulingAccentColor));
      painter->drawRect(mark);
      style = selectedStyle_;
    } else if (today) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor::fromRgba(todayColor));
      painter->drawEllipse(mark);
      style = selectedStyle_;
    }
    QColor color = style.color.value_or(textColor_);
    // Days of the neighbouring months are drawn plainly.
    if (!inMonth) {
      style.fontWeight = 400;
      color.setAlphaF(color.alphaF() * 0.5);
    }
    painter->setFont(styledFont(font(), style));
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
  }

 private:
  TimeSlotCalendar* owner_;
  QColor textColor_;
  QColor background_;
  TextStyle enabledStyle_;
  TextStyle disabledStyle_;
  TextStyle selectedStyle_;
};

TimeSlotCalendar::TimeSlotCalendar(TimeSlotCalendarDays days, QWidget* parent)
    : QWidget(parent), days_(std::move(days)) {
  setObjectName("calendar");
  const auto colors = AppConfig::colors();
  setFixedWidth(calendarWidth);

  QVBoxLayout* column = columnLayoutOf(this);

  // The month's title between the arrows.
  auto* header = new QWidget;
  header->setObjectName("calendar.header");
  header->setFixedHeight(headerHeight);
  QHBoxLayout* row = rowLayoutOf(header);
  auto arrow = [&](const QString& icon, const QString& name, const QString& spoken) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setAccessibleName(spoken);
    button->setToolTip(spoken);
    button->setIcon(Icons::icon(icon, 20, colors->textColor));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setFixedSize(headerHeight, headerHeight);
    button->setCursor(Qt::PointingHandCursor);
    return button;
  };
  previous_ = arrow("chevron_left", "calendar.previousMonth", "Previous month");
  next_ = arrow("chevron_right", "calendar.nextMonth", "Next month");
  title_ = new QLabel;
  title_->setObjectName("calendar.title");
  title_->setTextFormat(Qt::PlainText);
  title_->setAlignment(Qt::AlignCenter);
  colors->calendarHeaderStyle().applyTo(title_);
  row->addWidget(previous_);
  row->addWidget(title_, 1);
  row->addWidget(next_);
  column->addWidget(header);

  calendar_ = new View(this);
  calendar_->setObjectName("calendar.grid");
  calendar_->setNavigationBarVisible(false);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  calendar_->setFirstDayOfWeek(Qt::Sunday);
  calendar_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  calendar_->setGridVisible(false);
  calendar_->setFixedSize(calendarWidth, gridHeight);
  // The bounds come before the selected date, because Qt fits a selection into the range in force
  // at the time. An invalid bound leaves that side open.
  if (days_.firstDay.isValid()) calendar_->setMinimumDate(days_.firstDay);
  if (days_.lastDay.isValid()) calendar_->setMaximumDate(days_.lastDay);
  QPalette palette = calendar_->palette();
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase, QPalette::Button})
    palette.setColor(role, colors->backgroundColor);
  palette.setColor(QPalette::Text, colors->textColor);
  palette.setColor(QPalette::WindowText, colors->textColor);
  // Qt's highlight takes the plain background colour, so it does not compete with the mark that
  // paintCell() draws.
  palette.setColor(QPalette::Highlight, colors->backgroundColor);
  palette.setColor(QPalette::HighlightedText, colors->textColor);
  calendar_->setPalette(palette);
  QTextCharFormat weekday;
  weekday.setForeground(colors->textColor);
  weekday.setBackground(colors->backgroundColor);
  QFont weekdayFont = calendar_->font();
  weekdayFont.setPointSizeF(pixelsToPoints(11));
  weekday.setFont(weekdayFont);
  calendar_->setHeaderTextFormat(weekday);
  // Qt gives Saturday and Sunday a red text by default; setting the format of all seven days puts
  // them in the common colour.
  for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
    calendar_->setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(day), weekday);
  if (days_.focusedDay.isValid()) {
    calendar_->setSelectedDate(days_.focusedDay);
    calendar_->setCurrentPage(days_.focusedDay.year(), days_.focusedDay.month());
  }
  column->addWidget(calendar_);
  // The grid's rows keep their heights (the calendar would share its height evenly).
  if (auto* grid = calendar_->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
    QHeaderView* rows = grid->verticalHeader();
    rows->setMinimumSectionSize(weekdayRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Row 0 is the row of weekday names and rows 1 to 6 are the weeks; dayRect() counts them the
    // same way.
    rows->resizeSection(0, weekdayRowHeight);
    for (int week = 1; week <= 6; ++week) rows->resizeSection(week, dayRowHeight);
  }

  // Connected after the first date and page are set, so building the calendar does not announce a
  // choice. For the same reason the first title and arrow states need the direct pageChanged()
  // call at the end.
  connect(previous_, &QToolButton::clicked, this, &TimeSlotCalendar::showPreviousMonth);
  connect(next_, &QToolButton::clicked, this, &TimeSlotCalendar::showNextMonth);
  connect(calendar_, &QCalendarWidget::currentPageChanged, this, &TimeSlotCalendar::pageChanged);
  // A tap or a key moves the calendar's selection: an enabled day is chosen, a tap on
  // any other day is undone, a key moves on to the next day with times.
  connect(calendar_, &QCalendarWidget::selectionChanged, this, &TimeSlotCalendar::selectionMoved);
  // A table view gets its mouse events on the viewport. The filter installed last runs first, so
  // pointerDown_ is already set when the calendar handles the press.
  if (auto* grid = calendar_->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
    grid->viewport()->installEventFilter(this);
  pageChanged();
}

QCalendarWidget* TimeSlotCalendar::calendar() const { return calendar_; }

// Decides what a move of Qt's selection means. An enabled day is announced. From any other day a
// key press searches on in the direction of the move, and a tap, or a search that finds nothing,
// is undone.
void TimeSlotCalendar::selectionMoved() {
  if (reverting_) return;
  const QDate day = calendar_->selectedDate();
  if (day == days_.focusedDay) return;
  if (isEnabledDay(day)) {
    emit daySelected(day);
    return;
  }
  if (!pointerDown_ && days_.focusedDay.isValid()) {
    // With the 10th focused and the next times on the 13th, the right arrow lands on the 11th, the
    // search steps over the 12th and the 13th is announced. A move to an earlier day searches
    // backwards.
    const int step = day > days_.focusedDay ? 1 : -1;
    for (QDate next = day; next.isValid() && next >= days_.firstDay && next <= days_.lastDay;
         next = next.addDays(step)) {
      if (isEnabledDay(next)) {
        emit daySelected(next);
        return;
      }
    }
  }
  // Setting the date emits selectionChanged() again, and the flag makes that nested call return.
  // Setting it also turns to the focused day's month, so the page is noted first and restored: a
  // tap on a disabled day in June leaves June showing although the focused day is in May.
  reverting_ = true;
  const QDate page = shownMonth();
  calendar_->setSelectedDate(days_.focusedDay);
  calendar_->setCurrentPage(page.year(), page.month());
  reverting_ = false;
}

// Records whether the pointer is at work so that selectionMoved() can tell a tap from a key. The
// events themselves are passed on.
bool TimeSlotCalendar::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double click arrives as this event and not as a press, so it has to
    // count as well.
    case QEvent::MouseButtonDblClick:
      pointerDown_ = true;
      break;
    // The timer fires after the release has been dispatched, and with this object as its context
    // it is dropped if the calendar is destroyed before then.
    case QEvent::MouseButtonRelease:
      // Still a tap while the release is handled.
      QTimer::singleShot(0, this, [this] { pointerDown_ = false; });
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Used both for painting and for choosing, so a day drawn as enabled is one that can be chosen. A
// day has to be listed in enabledDays and lie within the bounds; an invalid bound does not limit.
bool TimeSlotCalendar::isEnabledDay(const QDate& day) const {
  if (!day.isValid()) return false;
  if (days_.firstDay.isValid() && day < days_.firstDay) return false;
  if (days_.lastDay.isValid() && day > days_.lastDay) return false;
  return days_.enabledDays.contains(day);
}

// Always the 1st, so months can be compared as dates and adding a month never has to shorten the
// day.
QDate TimeSlotCalendar::shownMonth() const { return QDate(calendar_->yearShown(), calendar_->monthShown(), 1); }

QString TimeSlotCalendar::title() const {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(shownMonth(), QStringLiteral("MMMM yyyy"));
}

bool TimeSlotCalendar::canShowPreviousMonth() const {
  return !days_.firstDay.isValid() || shownMonth() > QDate(days_.firstDay.year(), days_.firstDay.month(), 1);
}

// Compared with the 1st of the last month: with a last day of 20 July, July has no next month. A
// comparison with the 20th itself would let the arrow go on to August, since 1 July lies before
// it.
bool TimeSlotCalendar::canShowNextMonth() const {
  return !days_.lastDay.isValid() || shownMonth() < QDate(days_.lastDay.year(), days_.lastDay.month(), 1);
}

void TimeSlotCalendar::showPreviousMonth() {
  // Checked again here, so the bound also holds for a call that does not come from the arrow,
  // which pageChanged() disables.
  if (!canShowPreviousMonth()) return;
  const QDate month = shownMonth().addMonths(-1);
  showMonth(month.year(), month.month());
}

void TimeSlotCalendar::showNextMonth() {
  if (!canShowNextMonth()) return;
  const QDate month = shownMonth().addMonths(1);
  showMonth(month.year(), month.month());
}

// Qt answers a change of page with currentPageChanged(), which brings the title and the arrows up
// to date.
void TimeSlotCalendar::showMonth(int year, int month) { calendar_->setCurrentPage(year, month); }

void TimeSlotCalendar::pageChanged() {
  title_->setText(title());
  title_->setAccessibleName(title());
  // The grid is read as a table: it is named by the month it shows.
  calendar_->setAccessibleName("Appointment dates, " + title());
  if (auto* grid = calendar_->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
    grid->setAccessibleName("Appointment dates, " + title());
  previous_->setEnabled(canShowPreviousMonth());
  next_->setEnabled(canShowNextMonth());
}

// Gives the day's cell in this widget's coordinates, or an empty rectangle when the day is not
// among the 42 shown or its cell has no area. When the 1st is a Wednesday, the 15th has offset 3 +
// 14 = 17, which is row 17 / 7 + 1 = 3 and column 3.
QRect TimeSlotCalendar::dayRect(const QDate& day) const {
  auto* grid = calendar_->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
  if (!grid || !grid->model()) return {};
  const qint64 offset = firstShownDay(shownMonth()).daysTo(day);
  if (offset < 0 || offset >= 42) return {};
  // Row 0 holds the weekday names.
  const QModelIndex index = grid->model()->index(static_cast<int>(offset / 7) + 1, static_cast<int>(offset % 7));
  const QRect cell = grid->visualRect(index);
  if (cell.isEmpty()) return {};
  return QRect(grid->viewport()->mapTo(this, cell.topLeft()), cell.size());
}

// ---------------------------------------------------------------- the filled button

QPushButton* filledButton(const QString& icon, const QString& text, const QString& name, QSize size, int iconSize) {
  auto* button = new QPushButton(Icons::icon(icon, iconSize, Qt::white), text);
  button->setObjectName(name);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(iconSize, iconSize));
  TextStyle label{.color = QColor(Qt::white), .fontSize = 12, .fontWeight = 800};
  // Set before the label is measured, since the metrics below are taken from the button's font.
  button->setFont(label.font(button->font()));
  // What the label needs: padding, the icon, the gap after it and the text.
  constexpr int padding = 6;
  constexpr int iconGap = 4;
  const QFontMetrics metrics(button->font());
  const int needWidth = 2 * padding + iconSize + iconGap + metrics.horizontalAdvance(text) + 2;
  const int needHeight = std::max(metrics.height(), iconSize);
  // The given size is a minimum. An 18 pixel icon and a text 200 wide need 12 + 18 + 4 + 200 + 2 =
  // 236, so a requested width of 170 grows to 236 and the label is not cut off.
  button->setFixedSize(std::max(size.width(), needWidth), std::max(size.height(), needHeight));
  const QColor fill = QColor::fromRgba(schedulingAccentColor);
  // The first arg() call fills %1 to %3, and the next two fill %4 and %5 in that order. The radius
  // is half the height, which rounds the ends fully (9 for a height of 18), so the size has to be
  // fixed before this.
  button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                       " border-radius: %4px; padding: 0 %5px; }"
                                       "QPushButton:hover { background-color: %2; }"
                                       "QPushButton:disabled { background-color: %3; color: #E0E0E0; }")
                            .arg(fill.name(), fill.lighter(115).name(), QColor(0x9E, 0x9E, 0x9E).name())
                            .arg(button->height() / 2)
                            .arg(padding));
  return button;
}

// ---------------------------------------------------------------- a start time

TimeSlotCell::TimeSlotCell(QWidget* card, bool chosen_, QColor background, QMargins padding, QWidget* parent)
    : QAbstractButton(parent), chosen(chosen_), card_(card), background_(std::move(background)) {
  setCursor(Qt::PointingHandCursor);
  // Tab reaches the cell, but a click does not move the keyboard focus to it.
  setFocusPolicy(Qt::TabFocus);
  // The card's texts keep their own colours (a button's children would draw in the
  // button text colour).
  setBackgroundRole(QPalette::Window);
  setForegroundRole(QPalette::WindowText);
  QVBoxLayout* layout = columnLayoutOf(this, padding);
  layout->addWidget(card, 0, Qt::AlignCenter);
  // Clicks go through the card to this button; otherwise the card, lying on top, would receive
  // them.
  card->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Copied once, so the card needs its accessible name before it is handed over. The text is not
  // drawn by paintEvent(); the card shows the time.
  setAccessibleName(card->accessibleName());
  setText(card->accessibleName());
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TimeSlotCell::keyPressEvent(QKeyEvent* event) {
  // Return and Enter press the cell as Space does. The keypad's Enter carries KeypadModifier, so
  // that one is allowed, while a combination such as Ctrl+Return goes to the base class. Repeats
  // from a held key are swallowed without another click.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !(event->modifiers() & ~Qt::KeypadModifier)) {
    if (!event->isAutoRepeat()) click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

QSize TimeSlotCell::sizeHint() const { return layout()->sizeHint(); }
QSize TimeSlotCell::minimumSizeHint() const { return layout()->minimumSize(); }

// Paints just the background and the focus outline; the card is a child widget and draws itself on
// top.
void TimeSlotCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
  if (hasFocus()) {
    QColor outline = AppConfig::colors()->primaryColor;
    painter.setPen(QPen(outline, 1));
    // A one pixel pen draws one pixel beyond the rectangle's width and height, so without the -1
    // the right and bottom lines would fall outside the cell.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace corvane
