// A patient's walk through the app against the sample back end: sign-in, the
// dashboard, a search, a doctor's detail, the scheduling page and sign-out. The app
// reuses its connections: it opens no more of them than it had requests in flight
// at once.
#include "sample-app.h"

#include "screens/detail/search-detail.h"
#include "screens/scheduling/schedule-appointment.h"
#include "screens/search/match-list.h"
#include "screens/search/provider-search.h"
#include "screens/search/search-matches.h"
#include "widgets/cards.h"
#include "widgets/doctor-card.h"

#include <QLabel>
#include <QPushButton>

#include <iostream>

using namespace corvane;
using namespace corvane::testing;

namespace {

const QString kDoctorName = QStringLiteral("Thomas Keo, MD");

class ConnectionReuseTest : public SampleAppTest {
 protected:
  void registerRoutes() override {
    // The patient's replies overlap at the server as they do at the app.
    settings.patientDelayMs = 150;
    SampleAppTest::registerRoutes();
  }
};

}  // namespace

TEST_F(ConnectionReuseTest, AWalkFromSignInToSignOutOpensNoMoreConnectionsThanRequestsInFlight) {
  ASSERT_TRUE(waitForTop<AppLoginResponsive>());
  server.resetCounts();
  server.clearJournal();

  PatientDashboardPage* dashboardPage = signIn();
  ASSERT_TRUE(dashboardPage);

  SearchMatches* search = openSearch(dashboardPage);
  ASSERT_TRUE(search);
  ProviderSearchWidget* doctors = search->doctorsTab();
  QWidget* suggestion = suggestionFor(doctors, "Thomas Keo", kDoctorName);
  ASSERT_TRUE(suggestion);
  QTest::mouseClick(suggestion, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return doctors->searchResponse() && !doctors->loadingData(); }, 5000));

  DoctorCard* card = doctorCardNamed(doctors, kDoctorName);
  ASSERT_TRUE(card);
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<SearchDetail>() != nullptr; }, 10000));
  SearchDetail* detail = topPage<SearchDetail>();
  ASSERT_TRUE(waitUntil([&] { return !detail->offstage(); }));

  auto* schedule = detail->findChild<QPushButton*>("ClickToSchedule");
  ASSERT_TRUE(schedule);
  QTest::mouseClick(schedule, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topPage<ScheduleAppointmentPage>() != nullptr; }));
  ScheduleAppointmentPage* schedulePage = topPage<ScheduleAppointmentPage>();
  ASSERT_TRUE(waitUntil([&] { return schedulePage->state() != ScheduleAppointmentPage::State::loading; }, 10000));
  ASSERT_EQ(schedulePage->state(), ScheduleAppointmentPage::State::loaded);

  run(webContext().logout(schedulePage));
  ASSERT_TRUE(waitForTop<AppLoginResponsive>());

  const int requests = static_cast<int>(server.journal().size());
  const int connections = server.connectionsAccepted();
  const int mostInFlight = server.mostRequestsInFlight();
  std::cout << "walk: " << requests << " requests, " << connections << " connections, at most " << mostInFlight
            << " in flight at once\n";
  EXPECT_GT(requests, mostInFlight);
  EXPECT_LE(connections, mostInFlight);
}
