// A booking from the dashboard with the keyboard alone, against the sample back end:
// "Get Care", a typed search, the doctor's card, "Click to schedule", the scheduling
// steps, a time, the booking dialog and its close button, each reached with Tab and
// used with Return or the arrows.
#include "accessibility-sweep.h"
#include "sample-app.h"
#include "scheduling-driver.h"

#include "screens/detail/search-detail.h"
#include "screens/scheduling/schedule-appointment.h"
#include "screens/scheduling/schedule-dialog.h"
#include "screens/search/provider-search.h"
#include "screens/search/search-matches.h"
#include "widgets/doctor-card.h"

#include <QApplication>

using namespace corvane;
using namespace corvane::testing;

namespace {

const QString kDoctorName = QStringLiteral("Thomas Keo, MD");
const QString kVisitType = QStringLiteral("New Patient Visit");

class KeyboardBookingTest : public SampleAppTest {
 protected:
  // The app's window has the activation again (a closed dialog's window had it).
  void activateApp() {
    view->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == view.get(); }));
  }
  // Tabs until the focus is in the doctor's card of the results.
  static bool tabToDoctorCard(KeyWalk& walk, const QString& name) {
    for (int i = 0; i < 80; ++i) {
      for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* card = qobject_cast<DoctorCard*>(w); card && card->doctorWholeName() == name) return true;
      walk.press(Qt::Key_Tab);
    }
    return false;
  }
  LogCapture log;
};

TEST_F(KeyboardBookingTest, FromTheDashboardToABookedAppointment) {
  ASSERT_TRUE(signIn());
  activateApp();
  KeyWalk walk(view.get());

  ASSERT_TRUE(walk.tabTo("Get Care"));
  walk.press(Qt::Key_Return);
  auto* search = waitForTop<SearchMatches>();
  ASSERT_TRUE(search && search->doctorsTab());
  ProviderSearchWidget* doctors = search->doctorsTab();
  ASSERT_TRUE(waitUntil([&] { return doctors->typeahead()->field()->hasFocus(); }));
  QTest::keyClicks(doctors->typeahead()->field(), "Thomas Keo");
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return doctors->searchResponse() && !doctors->loadingData(); }, 5000));
  ASSERT_GT(doctors->matchCount(), 0);

  ASSERT_TRUE(tabToDoctorCard(walk, kDoctorName));
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return topPage<SearchDetail>() != nullptr; }, 10000));
  SearchDetail* detail = topPage<SearchDetail>();
  ASSERT_TRUE(waitUntil([&] { return !detail->offstage(); }));
  EXPECT_EQ(detail->name(), kDoctorName);

  ASSERT_TRUE(walk.tabTo("ClickToSchedule"));
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return topPage<ScheduleAppointmentPage>() != nullptr; }));
  ScheduleAppointmentPage* schedulePage = topPage<ScheduleAppointmentPage>();
  ASSERT_TRUE(waitUntil([&] { return schedulePage->state() != ScheduleAppointmentPage::State::loading; }, 10000));
  ASSERT_EQ(schedulePage->state(), ScheduleAppointmentPage::State::loaded) << schedulePage->failure().toStdString();
  ProviderScheduling* page = schedulePage->scheduling();
  ASSERT_TRUE(page && settled(page));

  // The second location; the visit type by its name, found with Down.
  ASSERT_TRUE(walk.tabTo("body.department.dropdown"));
  walk.press(Qt::Key_Return);
  walk.press(Qt::Key_Down);
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(settled(page));
  ASSERT_TRUE(walk.tabTo("body.visitType.dropdown"));
  walk.press(Qt::Key_Return);
  for (int i = 0; i < 10 && accessibleNameOf(QApplication::focusWidget()) != kVisitType; ++i) walk.press(Qt::Key_Down);
  ASSERT_EQ(accessibleNameOf(QApplication::focusWidget()), kVisitType);
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(settled(page));
  ASSERT_TRUE(page->selections().canDisplayStep(ScheduleStep::timeSlot));

  // A time: Tab from the calendar, Return.
  ASSERT_TRUE(walk.tabTo("qt_calendar_calendarview"));
  walk.press(Qt::Key_Tab);
  ASSERT_TRUE(QApplication::focusWidget()->objectName().startsWith("timeSlot: "));
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(settled(page));
  ASSERT_TRUE(page->selections().timeSlot());

  // "Schedule Appointment", then the dialog's close button.
  bool finished = false;
  bool booked = false;
  QObject::connect(page, &ProviderScheduling::bookingFinished, page, [&](bool scheduled) {
    finished = true;
    booked = scheduled;
  });
  ASSERT_TRUE(walk.tabTo("ScheduleAppointmentButton"));
  walk.press(Qt::Key_Return);
  ScheduleDialog* dialog = page->scheduleDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(waitUntil([&] { return dialog->outcome() != ScheduleDialog::Outcome::saving; }, 10000));
  EXPECT_EQ(dialog->outcome(), ScheduleDialog::Outcome::scheduled);
  ASSERT_TRUE(waitUntil([&] { return answersTo(QApplication::focusWidget(), "ScheduleDialog.close"); }));
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return finished; }, 10000));
  EXPECT_TRUE(booked);
  activateApp();
  ASSERT_TRUE(settled(page));
  EXPECT_TRUE(answersTo(QApplication::focusWidget(), "ScheduleAppointmentClose"));
}

}  // namespace
