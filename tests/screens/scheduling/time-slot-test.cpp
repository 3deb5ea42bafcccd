// The date-and-time step: which calendar days can be chosen, the times of a day in
// "PST" whatever the machine's zone (this program runs at UTC+14), only times still
// ahead, and the list beside the calendar or the grid below it by window width.

#include "scheduling-support.h"

#include "widgets/cards.h"

#include <QScrollBar>
#include <QTableView>

using namespace corvane;
using namespace corvane::testing;

namespace {

class TimeSlotStep : public SchedulingPageTest {
 protected:
  // A page whose one department, specialty and visit type are chosen at once.
  ProviderScheduling* open(const std::vector<QDateTime>& starts, int width = 1000) {
    const Json reply = scheduleReply(
        {department("D10110", "L1011",
                    {specialty("SP-FM", "Family Medicine", {visitType("VT-1000", "New Patient Visit", starts)})})});
    return SchedulingPageTest::open(reply, width);
  }

  TimeSlotCalendar* calendar(ProviderScheduling* page) { return shownCalendar(page); }
};

TEST_F(TimeSlotStep, TheMachinesZoneIsFarFromPst) {
  // The rest of this program would prove little on a machine in "PST".
  EXPECT_EQ(QDateTime(QDate(2024, 3, 9), QTime(4, 0), Qt::LocalTime).offsetFromUtc(), 14 * 3600);
}

TEST_F(TimeSlotStep, OnlyDaysWithTimesAheadCanBeChosen) {
  // 3/8 9:00 AM (past), 3/8 9:30 PM (1.5 hours ahead), 3/8 11:00 PM, 3/12 9:00 AM
  // and 3:00 PM, 3/14 12:00 AM (midnight PST).
  ProviderScheduling* page =
      open({utcAt("2024-03-08T17:00:00"), utcAt("2024-03-09T05:30:00"), utcAt("2024-03-09T07:00:00"),
            utcAt("2024-03-12T23:00:00"), utcAt("2024-03-12T17:00:00"), utcAt("2024-03-14T08:00:00")});
  TimeSlotCalendar* c = calendar(page);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->days().firstDay, QDate(2024, 3, 8));
  EXPECT_EQ(c->days().lastDay, QDate(2024, 3, 14));
  EXPECT_EQ(c->days().today, QDate(2024, 3, 8));
  QList<QDate> enabled;
  for (QDate d(2024, 2, 25); d <= QDate(2024, 4, 6); d = d.addDays(1))
    if (c->isEnabledDay(d)) enabled << d;
  EXPECT_EQ(enabled, QList<QDate>({QDate(2024, 3, 8), QDate(2024, 3, 12), QDate(2024, 3, 14)}));
  EXPECT_EQ(c->title(), "March 2024");
  EXPECT_FALSE(c->canShowPreviousMonth());
  EXPECT_FALSE(c->canShowNextMonth());

  // Today has one time left that can still be booked.
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 8));
  EXPECT_EQ(slotTexts(page), QStringList{"11:00 PM PST"});
  EXPECT_EQ(labelTexts(page, "body.timeSlot.focusedDay"), QStringList{"Friday 3/8"});

  // A day without times refuses the tap; a day with times lists them in order.
  tapDay(page, QDate(2024, 3, 13));
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 8));
  tapDay(page, QDate(2024, 3, 12));
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 12));
  EXPECT_EQ(slotTexts(page), QStringList({"9:00 AM PST", "3:00 PM PST"}));
  EXPECT_EQ(labelTexts(page, "body.timeSlot.focusedDay"), QStringList{"Tuesday 3/12"});
  EXPECT_TRUE(log.logged("Selected day: 2024-03-12 00:00:00.000Z"));

  // The arrow keys move on to the next day with times, across days without.
  auto keyOnCalendar = [&](Qt::Key key) {
    auto* grid = calendar(page)->findChild<QTableView*>("qt_calendar_calendarview");
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid, key);
    settled(page);
  };
  keyOnCalendar(Qt::Key_Right);
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 14));
  keyOnCalendar(Qt::Key_Left);
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 12));
  keyOnCalendar(Qt::Key_Up);  // a week back stops at the first day, 3/8
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 8));
  keyOnCalendar(Qt::Key_Right);
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 12));
  EXPECT_EQ(calendar(page)->calendar()->selectedDate(), QDate(2024, 3, 12));

  // The midnight time belongs to its own day.
  tapSlot(page, "3:00 PM PST");
  ASSERT_TRUE(page->selections().timeSlot());
  tapDay(page, QDate(2024, 3, 14));
  EXPECT_FALSE(page->selections().timeSlot()) << "another day drops the chosen time";
  EXPECT_EQ(slotTexts(page), QStringList{"12:00 AM PST"});
  tapSlot(page, "12:00 AM PST");
  EXPECT_EQ(page->headerText(ScheduleStep::timeSlot), "Appointment Date - Thursday 3/14 12:00 AM PST");
  EXPECT_EQ(labelTexts(page, "body.scheduleAppointment.appointment"),
            QStringList{"New Patient Visit\nThursday 3/14 12:00 AM PST"});
}

TEST_F(TimeSlotStep, TimesShowInPstAllYear) {
  struct Case {
    const char* utc;
    QDate day;
    const char* time;
    const char* dayText;
  };
  for (const Case& c : {Case{"2024-03-10T07:30:00", QDate(2024, 3, 9), "11:30 PM PST", "Saturday 3/9"},
                        Case{"2024-07-01T07:30:00", QDate(2024, 6, 30), "11:30 PM PST", "Sunday 6/30"},
                        Case{"2024-03-14T08:00:00", QDate(2024, 3, 14), "12:00 AM PST", "Thursday 3/14"},
                        Case{"2024-03-14T07:59:00", QDate(2024, 3, 13), "11:59 PM PST", "Wednesday 3/13"},
                        Case{"2024-11-03T09:15:00", QDate(2024, 11, 3), "1:15 AM PST", "Sunday 11/3"}}) {
    SCOPED_TRACE(c.utc);
    ProviderScheduling* page = open({utcAt(c.utc)});
    EXPECT_EQ(page->selections().focusedDay(), c.day);
    EXPECT_EQ(calendar(page)->shownMonth(), QDate(c.day.year(), c.day.month(), 1));
    EXPECT_TRUE(calendar(page)->isEnabledDay(c.day));
    EXPECT_EQ(slotTexts(page), QStringList{c.time});
    EXPECT_EQ(labelTexts(page, "body.timeSlot.focusedDay"), QStringList{c.dayText});
  }
}

TEST_F(TimeSlotStep, ListBesideTheCalendarOrGridBelowItByWidth) {
  std::vector<QDateTime> starts;
  for (int i = 0; i < 12; ++i) starts.push_back(utcAt("2024-03-12T16:00:00").addSecs(i * 1800));
  ProviderScheduling* page = open(starts, 1000);
  tapSlot(page, "9:30 AM PST");

  struct Case {
    int width;
    bool list;
    int columns;
  };
  for (const Case& c : {Case{541, true, 0}, Case{540, false, 5}, Case{520, false, 5}, Case{519, false, 4},
                        Case{420, false, 4}, Case{1400, true, 0}, Case{208, false, 2}, Case{104, false, 1}}) {
    SCOPED_TRACE(c.width);
    window->resize(c.width);
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(ProviderScheduling::isWideLayout(c.width), c.list);
    EXPECT_EQ(shown(page, "timeSlotsListView") != nullptr, c.list);
    auto* grid = shown<AspectRatioGrid>(page, "timeSlotsGridView");
    EXPECT_EQ(grid != nullptr, !c.list);
    if (grid) {
      EXPECT_EQ(grid->columns(), c.columns);
    }
    EXPECT_EQ(slotTexts(page).size(), 12);
    // The chosen time stays chosen and highlighted.
    auto* chosen = static_cast<TimeSlotCell*>(slotCell(page, "9:30 AM PST"));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->chosen);
    EXPECT_EQ(labelTexts(page, "body.timeSlot.timeSlotsAvailable"),
              c.list ? QStringList() : QStringList{"Available Times for Tuesday 3/12"});
    if (c.width == 540) grabToPng(window.get(), "scheduling-4-time-slot-grid-540");
  }

  // Too narrow for one column of times: it says so.
  window->resize(103);
  ASSERT_TRUE(settled(page));
  EXPECT_EQ(shown(page, "timeSlotsGridView"), nullptr);
  EXPECT_EQ(labelTexts(page, "timeSlotsGridView.tooNarrow"),
            QStringList{"Widen the window to see the available times"});
}

TEST_F(TimeSlotStep, EachChoiceShowsTheEndOfTheSteps) {
  std::vector<QDateTime> starts;
  for (int i = 0; i < 12; ++i) starts.push_back(utcAt("2024-03-12T16:00:00").addSecs(i * 1800));
  ProviderScheduling* page = open(starts, 800);
  window->resize(800, 500);
  ASSERT_TRUE(settled(page));
  QScrollBar* bar = page->stepList()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_DOUBLE_EQ(page->heightsCalculator().overflowHeight, bar->maximum());

  // Scrolled to the top by hand, then a time is chosen: the confirmation shows.
  bar->setValue(0);
  tapSlot(page, "8:00 AM PST");
  bar = page->stepList()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  QWidget* confirm = shown(page, "body.scheduleAppointment");
  ASSERT_NE(confirm, nullptr);
  const QRect box(confirm->mapTo(page->stepList()->viewport(), QPoint(0, 0)), confirm->size());
  EXPECT_LE(box.bottom(), page->stepList()->viewport()->height());
}

}  // namespace
