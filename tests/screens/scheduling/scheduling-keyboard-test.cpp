// The scheduling page from its first choice to a booked appointment with the keyboard
// alone, the page swept for unnamed focus stops at every step, and Escape.

#include "accessibility-sweep.h"
#include "scheduling-support.h"

#include "routes.h"
#include "screens/scheduling/card-dropdown.h"
#include "screens/scheduling/schedule-dialog.h"
#include "screens/scheduling/time-slot-views.h"
#include "widgets/border-container.h"
#include "widgets/page-parts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Two locations, the first with two specialties: every choice step is a drop-down.
Json twoLocationsReply() {
  const Json fm =
      specialty("SP-FM", "Family Medicine",
                {visitType("VT-1000", "New Patient Visit",
                           {utcAt("2024-03-12T17:00:00"), utcAt("2024-03-12T20:00:00"), utcAt("2024-03-13T16:00:00")}),
                 visitType("VT-1001", "Annual Physical", {utcAt("2024-03-15T18:30:00")})});
  const Json sports = specialty("SP-SPORTS", "Sports Medicine",
                                {visitType("VT-2000", "Sports Injury Visit", {utcAt("2024-03-19T17:00:00")})});
  return scheduleReply({department("D10110", "L1011", {fm, sports}), department("D10020", "L1002", {fm})});
}

class SchedulingKeyboard : public SchedulingPageTest {
 protected:
  ProviderScheduling* openOnStack(SaveAppointment save) {
    host = std::make_unique<Window>(withPageStack, 1000, 900);
    host->navigator->push(new QLabel("dashboard"), routes::patientDashboard);
    auto* page = new ProviderScheduling(responseOf(twoLocationsReply()), testDoctor(), std::move(save));
    host->navigator->push(page, routes::scheduleAppointment);
    EXPECT_TRUE(host->show());
    host->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
    EXPECT_TRUE(settled(page));
    return page;
  }
  void TearDown() override {
    host.reset();
    Navigator::setRoot(nullptr);
    SchedulingPageTest::TearDown();
  }
  static QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
  }

  std::unique_ptr<Window> host;
};

TEST_F(SchedulingKeyboard, FromTheFirstChoiceToABookingWithKeysAlone) {
  int saves = 0;
  ProviderScheduling* page = openOnStack([&](ScheduleSelections) -> QCoro::Task<bool> {
    ++saves;
    co_return true;
  });
  KeyWalk walk(host.get(), host->navigator);

  // Each choice step: Tab to its drop-down, Return opens the list, Down and Return
  // choose the second entry (or the first), and the keyboard stays on the drop-down.
  const std::vector<std::pair<QString, int>> steps = {
      {"body.department.dropdown", 0}, {"body.specialty.dropdown", 0}, {"body.visitType.dropdown", 1}};
  for (const auto& [name, downs] : steps) {
    SCOPED_TRACE(name.toStdString());
    sweepAccessibility(page, "before " + name);
    ASSERT_TRUE(walk.tabTo(name)) << focusName().toStdString();
    walk.press(Qt::Key_Return);
    auto* dropdown = qobject_cast<CardDropdown*>(QApplication::focusWidget()->window()->parentWidget());
    ASSERT_TRUE(dropdown && dropdown->menu()) << "the list did not open";
    for (int i = 0; i < downs; ++i) walk.press(Qt::Key_Down);
    walk.press(Qt::Key_Return);
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(focusName(), name) << "the keyboard left the drop-down just used";
  }
  EXPECT_EQ(page->selections().visitType()->visitTypeName, "Annual Physical");
  sweepAccessibility(page, "date and time");

  // The calendar grid, named by its month; Tab from it goes to the day's times.
  ASSERT_TRUE(walk.tabTo("qt_calendar_calendarview"));
  EXPECT_EQ(accessibleNameOf(QApplication::focusWidget()), "Appointment dates, March 2024");
  walk.press(Qt::Key_Tab);
  EXPECT_TRUE(focusName().startsWith("timeSlot: ")) << focusName().toStdString();
  const QString slot = focusName();
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(settled(page));
  ASSERT_TRUE(page->selections().timeSlot());
  EXPECT_EQ(focusName(), slot) << "the keyboard stays on the chosen time";
  sweepAccessibility(page, "confirmation");

  // "Schedule Appointment", the dialog's outcome, its close button, the page's.
  ASSERT_TRUE(walk.tabTo("ScheduleAppointmentButton"));
  walk.press(Qt::Key_Return);
  ScheduleDialog* dialog = page->scheduleDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(waitUntil([&] { return dialog->outcome() == ScheduleDialog::Outcome::scheduled; }));
  ASSERT_TRUE(waitUntil([&] { return focusName() == "ScheduleDialog.close"; })) << focusName().toStdString();
  sweepAccessibility(dialog, "booking dialog");
  bool finished = false;
  QObject::connect(page, &ProviderScheduling::bookingFinished, page, [&] { finished = true; });
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return finished; }, 10000));
  host->activateWindow();  // the closed dialog's window had it
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
  ASSERT_TRUE(settled(page));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(focusName(), "ScheduleAppointmentClose");
  walk.run({{"the page's close button leaves", Qt::Key_Return, {}, {}, routes::patientDashboard}});
}

TEST_F(SchedulingKeyboard, ADayChosenWithTheArrowsKeepsTheKeyboardOnTheCalendar) {
  ProviderScheduling* page = openOnStack({});
  walkToTimes(page);
  host->activateWindow();  // the drop-downs' lists had it
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
  ASSERT_EQ(page->selections().focusedDay(), QDate(2024, 3, 12));
  KeyWalk walk(host.get(), host->navigator);
  ASSERT_TRUE(walk.tabTo("qt_calendar_calendarview")) << focusName().toStdString();
  // The next day with times.
  walk.press(Qt::Key_Right);
  ASSERT_TRUE(settled(page));
  EXPECT_EQ(page->selections().focusedDay(), QDate(2024, 3, 13));
  EXPECT_EQ(focusName(), "qt_calendar_calendarview");
  walk.press(Qt::Key_Tab);
  EXPECT_TRUE(focusName().startsWith("timeSlot: ")) << focusName().toStdString();
  walk.run({{"escape closes the page", Qt::Key_Escape, {}, {}, routes::patientDashboard}});
}

}  // namespace

namespace {

// The wide layout's list of a day's times: a scroll bar only when the times do not
// fit, and the keyboard reaches every time, the list scrolling to the one in focus.
TEST_F(SchedulingKeyboard, TheTimesListScrollsOnlyWhenTheTimesDoNotFit) {
  struct Case {
    const char* name;
    std::vector<QDateTime> times;
    bool scrolls;
  };
  const std::vector<Case> cases = {
      {"three times fit", timesOn("2024-03-12", {"16:00", "16:30", "17:00"}), false},
      {"eleven times do not",
       timesOn("2024-03-12",
               {"16:00", "16:30", "17:00", "17:30", "18:00", "19:00", "20:00", "21:30", "22:00", "23:00", "23:30"}),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host = std::make_unique<Window>(withPageStack, 1000, 900);
    host->navigator->push(new QLabel("dashboard"), routes::patientDashboard);
    const Json reply = scheduleReply(
        {department("D10110", "L1011",
                    {specialty("SP-FM", "Family Medicine", {visitType("VT-1000", "New Patient Visit", c.times)})})});
    auto* page = new ProviderScheduling(responseOf(reply), testDoctor());
    host->navigator->push(page, routes::scheduleAppointment);
    ASSERT_TRUE(host->show());
    host->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
    ASSERT_TRUE(settled(page));
    auto* list = shown<QScrollArea>(page, "timeSlotsListView");
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    EXPECT_EQ(bar->maximum() > 0, c.scrolls) << "range " << bar->maximum();
    EXPECT_EQ(bar->isVisible(), c.scrolls);

    // Tab from the calendar through every time: each one is shown when it has the keyboard.
    KeyWalk walk(host.get(), host->navigator);
    ASSERT_TRUE(walk.tabTo("qt_calendar_calendarview"));
    for (size_t i = 0; i < c.times.size(); ++i) {
      walk.press(Qt::Key_Tab);
      QWidget* time = QApplication::focusWidget();
      ASSERT_TRUE(time && time->objectName().startsWith("timeSlot: ")) << "time " << i;
      const QRect shownPart = list->viewport()->rect();
      const QRect at(time->mapTo(list->viewport(), QPoint(0, 0)), time->size());
      EXPECT_TRUE(shownPart.contains(at)) << "time " << i << " is outside the list's view";
    }
  }
}

}  // namespace

namespace {

// Pictures of the page with the focus shown on each kind of control, in both themes
// (written to the build's screenshots folder).
TEST_F(SchedulingKeyboard, FocusGrabsInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    const QString suffix = theme == ColorTheme::light ? "light" : "dark";
    ProviderScheduling* page = openOnStack({});
    KeyWalk walk(host.get(), host->navigator);
    ASSERT_TRUE(walk.tabTo("body.department.dropdown"));
    grabToPng(host.get(), "scheduling-focus-1-dropdown-" + suffix);
    walk.press(Qt::Key_Return);
    walk.press(Qt::Key_Down);
    QWidget* list = QApplication::focusWidget()->window();
    grabToPng(list, "scheduling-focus-2-open-list-" + suffix);
    walk.press(Qt::Key_Return);
    ASSERT_TRUE(settled(page));
    walkToTimes(page);
    host->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
    ASSERT_TRUE(walk.tabTo("qt_calendar_calendarview"));
    grabToPng(host.get(), "scheduling-focus-3-calendar-" + suffix);
    walk.press(Qt::Key_Tab);
    grabToPng(host.get(), "scheduling-focus-4-time-" + suffix);
    host.reset();
  }
}

}  // namespace

namespace {

// A location's address sits in a box 200 wide, wrapped over as many lines as it needs:
// in the closed drop-down and in its open list every line shows whole, and a card
// whose address needs more than 110 high grows instead of cutting lines off.
TEST_F(SchedulingKeyboard, LocationAddressesWrapWholeInTheirBox) {
  host = std::make_unique<Window>(withPageStack, 1000, 900);
  host->navigator->push(new QLabel("dashboard"), routes::patientDashboard);
  auto* page = new ProviderScheduling(responseOf(twoLocationsReply()), testDoctor());
  host->navigator->push(page, routes::scheduleAppointment);
  ASSERT_TRUE(host->show());
  ASSERT_TRUE(settled(page));
  auto* dropdown = shown<CardDropdown>(page, "body.department.dropdown");
  ASSERT_NE(dropdown, nullptr);
  dropdown->showMenu();
  ASSERT_NE(dropdown->menu(), nullptr);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QList<QLabel*> addresses = dropdown->menu()->findChildren<QLabel*>("department.card.address");
  EXPECT_EQ(addresses.size(), 2);
  addresses += dropdown->findChildren<QLabel*>("department.card.address");
  for (QLabel* address : addresses) {
    SCOPED_TRACE(address->text().toStdString());
    EXPECT_EQ(address->width(), 200);
    EXPECT_TRUE(address->wordWrap());
    EXPECT_GE(address->height(), address->heightForWidth(200));
    auto* card = qobject_cast<BorderContainer*>(address->parentWidget()->parentWidget());
    ASSERT_NE(card, nullptr);
    EXPECT_GE(card->height(), 110);
    EXPECT_TRUE(card->rect().contains(QRect(address->mapTo(card, QPoint(0, 0)), address->size())));
  }
  dropdown->menu()->close();
}

}  // namespace
