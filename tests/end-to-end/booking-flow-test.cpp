// A booking as a patient makes it, against the sample back end: sign in, "Get Care"
// on the dashboard, a doctor's name typed into the search, the doctor's detail page,
// "Click to schedule", the scheduling page's steps, a day and a time, the booking
// dialog, and the new appointment on the dashboard and in the appointment history.
#include "sample-app.h"
#include "scheduling-driver.h"

#include "routes.h"
#include "screens/appointments/patient-appointments-view.h"
#include "screens/dashboard/dashboard-responsive.h"
#include "screens/detail/search-detail.h"
#include "screens/scheduling/schedule-appointment.h"
#include "screens/scheduling/schedule-dialog.h"
#include "screens/search/match-list.h"
#include "screens/search/provider-search.h"
#include "screens/search/search-matches.h"
#include "utilities/extensions.h"
#include "widgets/appointment-card.h"
#include "widgets/cards.h"
#include "widgets/doctor-card.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

#include <algorithm>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Thomas Keo, MD: open scheduling at two practising locations, one specialty.
const QString kDoctorName = QStringLiteral("Thomas Keo, MD");
const QString kVisitType = QStringLiteral("New Patient Visit");
const QString kBookingPath = QStringLiteral("/api/v1/patient/appointment");

class BookingFlowTest : public SampleAppTest {
 protected:
  void TearDown() override {
    PatientDashboardResponsive::setClock(nullptr);
    SampleAppTest::TearDown();
  }

  int bookings() const {
    int count = 0;
    for (const sample::JournalEntry& entry : server.journal())
      count += entry.method == "POST" && entry.path == kBookingPath;
    return count;
  }

  LogCapture log;
};

TEST_F(BookingFlowTest, FromTheSearchToTheBookedAppointmentOnTheDashboardAndInTheHistory) {
  PatientDashboardPage* dashboardPage = signIn();
  ASSERT_TRUE(dashboardPage);

  // "Get Care" opens the provider search.
  SearchMatches* search = openSearch(dashboardPage);
  ASSERT_TRUE(search);
  ProviderSearchWidget* doctors = search->doctorsTab();

  // The doctor's name typed into the doctors' field; the doctor's suggestion tapped.
  QWidget* suggestion = suggestionFor(doctors, "Thomas Keo", kDoctorName);
  ASSERT_TRUE(suggestion);
  grabToPng(view.get(), "booking-1-search");
  QTest::mouseClick(suggestion, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return doctors->searchResponse() && !doctors->loadingData(); }, 5000));
  ASSERT_GT(doctors->matchCount(), 0);

  // The doctor's card in the results opens the detail page.
  DoctorCard* card = doctorCardNamed(doctors, kDoctorName);
  ASSERT_TRUE(card);
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<SearchDetail>() != nullptr; }, 10000));
  SearchDetail* detail = topPage<SearchDetail>();
  EXPECT_EQ(detail->name(), kDoctorName);
  ASSERT_TRUE(waitUntil([&] { return !detail->offstage(); }));
  grabToPng(view.get(), "booking-2-detail");

  // "Click to schedule" opens the scheduling page once the schedule has loaded.
  auto* schedule = detail->findChild<QPushButton*>("ClickToSchedule");
  ASSERT_TRUE(schedule);
  EXPECT_EQ(schedule->text(), "Click to schedule");
  QTest::mouseClick(schedule, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<ScheduleAppointmentPage>() != nullptr; }));
  ScheduleAppointmentPage* schedulePage = topPage<ScheduleAppointmentPage>();
  ASSERT_TRUE(waitUntil([&] { return schedulePage->state() != ScheduleAppointmentPage::State::loading; }, 10000));
  ASSERT_EQ(schedulePage->state(), ScheduleAppointmentPage::State::loaded) << schedulePage->failure().toStdString();
  ProviderScheduling* page = schedulePage->scheduling();
  ASSERT_TRUE(page);
  ASSERT_TRUE(settled(page));
  EXPECT_EQ(page->headerText(ScheduleStep::doctor), "Provider - " + kDoctorName);

  // Two locations to choose from; the second is taken. The one specialty is chosen at
  // once; of the visit types, a new patient's visit.
  auto* locations = shown<CardDropdown>(page, "body.department.dropdown");
  ASSERT_TRUE(locations);
  ASSERT_EQ(locations->count(), 2);
  ASSERT_NO_FATAL_FAILURE(chooseInDropdown(page, "body.department.dropdown", 1));
  // The chosen location's address, as the closed drop-down shows it.
  const QStringList location =
      labelTexts(shown<CardDropdown>(page, "body.department.dropdown"), "department.card.address");
  ASSERT_EQ(location.size(), 1);
  EXPECT_EQ(page->headerText(ScheduleStep::specialty), "Specialty - Internal Medicine");
  ASSERT_NO_FATAL_FAILURE(chooseInDropdown(page, "body.visitType.dropdown", kVisitType));
  EXPECT_EQ(page->headerText(ScheduleStep::visitType), "Visit Type - " + kVisitType);
  ASSERT_TRUE(page->selections().canDisplayStep(ScheduleStep::timeSlot));

  // A day in the calendar other than the first one offered (where the month has one),
  // then its second time.
  TimeSlotCalendar* calendar = shownCalendar(page);
  ASSERT_TRUE(calendar);
  QList<QDate> days;
  for (const QDate& day : calendar->days().enabledDays)
    if (day.year() == calendar->shownMonth().year() && day.month() == calendar->shownMonth().month()) days << day;
  std::sort(days.begin(), days.end());
  ASSERT_FALSE(days.isEmpty());
  const QDate day = days.value(1, days.first());
  ASSERT_NO_FATAL_FAILURE(tapDay(page, day));
  EXPECT_EQ(shownCalendar(page)->calendar()->selectedDate(), day);
  const QStringList dayTexts = labelTexts(page, "body.timeSlot.focusedDay");
  ASSERT_EQ(dayTexts.size(), 1);
  const QString dayText = dayTexts.first();  // "Friday 12/18"
  EXPECT_TRUE(dayText.endsWith(QString::number(day.month()) + "/" + QString::number(day.day())))
      << dayText.toStdString();
  const QStringList times = slotTexts(page);  // "9:20 AM PST", ...
  ASSERT_FALSE(times.isEmpty());
  const QString time = times.value(1, times.first());
  ASSERT_NO_FATAL_FAILURE(tapSlot(page, time));
  const QString when = dayText + " " + time;
  EXPECT_EQ(page->headerText(ScheduleStep::timeSlot), "Appointment Date - " + when);
  grabToPng(view.get(), "booking-3-scheduling");

  // The confirmation names the choices; "Schedule Appointment" books them.
  EXPECT_EQ(labelTexts(page, "body.scheduleAppointment.doctor"), QStringList{kDoctorName});
  EXPECT_EQ(labelTexts(page, "body.scheduleAppointment.appointment"), QStringList{kVisitType + "\n" + when});
  auto* book = shown<QPushButton>(page, "ScheduleAppointmentButton");
  ASSERT_TRUE(book);
  server.clearJournal();
  bool finished = false;
  bool booked = false;
  QObject::connect(page, &ProviderScheduling::bookingFinished, page, [&](bool scheduled) {
    finished = true;
    booked = scheduled;
  });
  QTest::mouseClick(book, Qt::LeftButton);
  ScheduleDialog* dialog = page->scheduleDialog();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(waitUntil([&] { return dialog->outcome() != ScheduleDialog::Outcome::saving; }, 10000));
  ASSERT_EQ(dialog->outcome(), ScheduleDialog::Outcome::scheduled);
  EXPECT_EQ(labelTexts(dialog, "ScheduleDialog.outcome"), QStringList{"Appointment scheduled"});
  EXPECT_EQ(labelTexts(dialog, "ScheduleDialog.location"), location);
  EXPECT_EQ(labelTexts(dialog, "ScheduleDialog.appointment"), QStringList{kVisitType + "\n" + when});
  EXPECT_EQ(bookings(), 1);
  // The back end files the appointment by the chosen "PST" wall clock, written with "Z".
  const QTime chosenTime = QTime::fromString(time.chopped(QStringLiteral(" PST").size()), "h:mm AP");
  ASSERT_TRUE(chosenTime.isValid()) << time.toStdString();
  for (const sample::JournalEntry& entry : server.journal()) {
    if (entry.method != "POST" || entry.path != kBookingPath) continue;
    const Json body = Json::parse(entry.body.toStdString());
    EXPECT_EQ(body.value("appointment_date_time", Json()),
              (day.toString("yyyy-MM-dd") + "T" + chosenTime.toString("HH:mm") + ":00.000Z").toStdString());
  }
  grabToPng(dialog, "booking-4-dialog");
  QPushButton* close = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (close = shown<QPushButton>(dialog, "ScheduleDialog.close")) != nullptr; }));
  QTest::mouseClick(close, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return finished; }, 10000));
  EXPECT_TRUE(booked);
  ASSERT_TRUE(settled(page));
  EXPECT_EQ(page->headerText(ScheduleStep::scheduleAppointment), "Appointment Scheduled");
  EXPECT_EQ(labelTexts(page, "body.scheduleAppointment.scheduled"), QStringList{"Appointment scheduled"});
  EXPECT_EQ(shown<QPushButton>(page, "ScheduleAppointmentButton"), nullptr);  // not booked twice
  grabToPng(view.get(), "booking-5-scheduled");

  // Back the way the patient came: the scheduling page's "Close", the detail page's
  // "Return to Matches", the search's close icon.
  // The dashboard lists the next three appointments; the sample patient has two today
  // and more in the days ahead, so whether a booking days away is among them depends
  // on the weekday. The dashboard's clock is set to the start of the booked day, as if
  // the patient opened the app that morning.
  const QDateTime bookedDayStart(day, QTime(0, 0), displayZone());
  PatientDashboardResponsive::setClock([bookedDayStart] { return bookedDayStart; });
  auto* closeScheduling = shown<QPushButton>(page, "ScheduleAppointmentClose");
  ASSERT_TRUE(closeScheduling);
  QTest::mouseClick(closeScheduling, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<SearchDetail>() == detail; }));
  auto* returnBar = detail->findChild<DashboardCard*>("appBar.bottom");
  ASSERT_TRUE(returnBar);
  EXPECT_EQ(returnBar->accessibleName(), "Return to Matches");
  QTest::mouseClick(returnBar, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<SearchMatches>() == search; }));
  QTest::mouseClick(search->findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
  ASSERT_EQ(waitForTop<PatientDashboardPage>(), dashboardPage);

  // The dashboard shows the new appointment at the chosen date and time.
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QString clock = time.chopped(QStringLiteral(" PST").size());  // "9:20 AM"
  const QString cardName = kVisitType + ", " + english.toString(day, "MMM") + " " + day.toString("dd") + ", " + clock;
  QWidget* dashboardCard = nullptr;
  const auto findDashboardCard = [&] {
    dashboardCard = nullptr;
    for (DashboardCard* c : dashboardPage->findChildren<DashboardCard*>("DashboardAppointmentCard"))
      if (c->isVisibleTo(dashboardPage) && c->accessibleName() == cardName) dashboardCard = c;
    return dashboardCard != nullptr;
  };
  const auto dashboardCards = [&] {
    QStringList names;
    for (DashboardCard* c : dashboardPage->findChildren<DashboardCard*>("DashboardAppointmentCard"))
      if (c->isVisibleTo(dashboardPage)) names << c->accessibleName();
    return names.join("; ").toStdString();
  };
  ASSERT_TRUE(waitUntil(findDashboardCard, 3000))
      << "no dashboard card \"" << cardName.toStdString() << "\" among " << dashboardCards();
  // (A label that cuts its text with "…" where room is short keeps it whole as its spoken name.)
  EXPECT_EQ(dashboardCard->findChild<QLabel*>("AppointmentType")->accessibleName(), kVisitType);
  EXPECT_EQ(dashboardCard->findChild<QLabel*>("AppointmentDay")->text(), day.toString("dd"));
  EXPECT_EQ(dashboardCard->findChild<QLabel*>("AppointmentTime")->text(), clock);
  waitUntil([] { return false; }, 300);  // laid out and painted
  grabToPng(view.get(), "booking-6-dashboard");

  // "View all": the history lists it with the doctor, the visit type, the date and the time.
  PatientAppointmentsPage* history = openHistory(dashboardPage);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->state(), PatientAppointmentsPage::State::loaded);
  QString dateText = english.toString(day, "MMM d");
  if (day.year() != QDate::currentDate().year()) dateText += ", " + QString::number(day.year());
  dateText += ", " + clock;  // "Dec 18, 9:20 AM"
  AppointmentCard* entry = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    entry = nullptr;
    for (AppointmentCard* c : history->findChildren<AppointmentCard*>()) {
      auto* doctorName = c->findChild<QLabel*>("AppointmentCard.providerName");
      auto* date = c->findChild<QLabel*>("AppointmentDateTime.text");
      if (doctorName && date && doctorName->text() == kDoctorName && plainSpaces(date->text()) == dateText) entry = c;
    }
    return entry != nullptr;
  })) << "no history card with "
      << kDoctorName.toStdString() << " at \"" << dateText.toStdString() << "\"";
  EXPECT_TRUE(entry->titleText().endsWith(" - " + kVisitType)) << entry->titleText().toStdString();
  waitUntil([] { return false; }, 300);  // laid out and painted
  grabToPng(view.get(), "booking-7-history");
}

}  // namespace
