/*
 * Checks how the web context loads a patient record from a sample back end, refreshes parts of it
 * and drops it again. A test calls start to get a signed-in session in one of two loading modes,
 * then drives the shared webContext() directly or through a dashboard page. Outcomes are judged by
 * the returned flag, the context's state, the captured log and the server's journal, which shows
 * how many requests really went out. Replies are scripted after start, because start replaces the
 * server they belong to.
 */
#include "patient-backend.h"
#include "test-helpers.h"

#include "screens/dashboard/dashboard-page.h"
#include "models/patient-model.h"
#include "models/search-options-model.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "widgets/navigator.h"
#include "web-context.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {

const QStringList kPatientPaths = {"info",      "appointments", "careteam",         "emailaddress",
                                   "addresses", "phones",       "insurance",        "medications",
                                   "allergies", "nok",          "emergencycontacts"};

class PatientContextTest : public ::testing::Test {
 protected:
  // Has to stay void, since ASSERT_TRUE returns from the function it stands in. The last check
  // proves that the context took its loading mode from this back end.
  void start(bool allAtOnce, int delayMs = 0) {
    sample::SampleSettings settings;
    settings.supportsAllDataAtOnce = allAtOnce;
    settings.patientDelayMs = delayMs;
    // Without this line, the assignment below would build the new back end first and destroy the
    // old one afterwards, so the old one's reset would hit the new session.
    backend.reset();  // its end resets the web context
    backend = std::make_unique<PatientBackend>(settings);
    server = &backend->server;
    ASSERT_TRUE(backend->signIn());
    EXPECT_EQ(webContext().supportsAllDataAtOnce, allAtOnce);
  }
  // Counts requests as sent, so a call repeated after a refresh counts twice. Sign-in and refresh
  // lie under another path and stay out.
  int patientRequests() {
    int n = 0;
    for (const auto& e : server->journal())
      if (e.path.startsWith("/api/v1/patient/")) ++n;
    return n;
  }

  std::unique_ptr<PatientBackend> backend;
  sample::SampleServer* server = nullptr;  // the back end's
  LogCapture capture;
};

}  // namespace

TEST_F(PatientContextTest, OneCallWhenTheBackEndCanGiveEverything) {
  start(true);
  ASSERT_TRUE(run(webContext().initializePatientContext()));
  EXPECT_EQ(patientRequests(), 1);
  EXPECT_TRUE(capture.logged("Loading patient data with single call (MongoDB implementation)"));
  EXPECT_EQ(webContext().patient().wholeName(), "Marisol Vega");
  EXPECT_TRUE(webContext().patient().appointments.isSet());
  EXPECT_TRUE(webContext().hasSearchOptions());
}

TEST_F(PatientContextTest, ElevenCallsInParallelOtherwise) {
  // One after another, the calls would need at least 11 * 150 = 1650 ms. The limit below is 825
  // ms, which sequential loading cannot meet.
  start(false, 150);
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(run(webContext().initializePatientContext()));
  const qint64 elapsed = timer.elapsed();
  EXPECT_TRUE(capture.logged("Loading patient data with multiple parallel calls (Epic/FHIR implementation)"));
  EXPECT_EQ(patientRequests(), 11);
  // Eleven calls of 150 ms each: in parallel, far less than one after another.
  EXPECT_LT(elapsed, 11 * 150 / 2);
  Patient& patient = webContext().patient();
  EXPECT_FALSE(patient.appointments->appointments.isEmpty());
  EXPECT_FALSE(patient.careTeam->careTeam.isEmpty());
  EXPECT_TRUE(patient.emergencyContacts.isSet());
  EXPECT_TRUE(patient.conditions.isSet());  // from the "info" reply
  EXPECT_FALSE(webContext().careTeamProviderIds().isEmpty());
}

TEST_F(PatientContextTest, AnyFailedCallFailsTheLoadAfterAllHaveFinished) {
  struct Case {
    QString path;
    Reply reply;
  };
  // Three paths with two statuses give six runs. A 204 is a success in HTTP but brings no record,
  // so it must fail the load just as a 500 does.
  for (const QString& path : {QString("info"), QString("nok"), QString("insurance")}) {
    for (int status : {204, 500}) {
      SCOPED_TRACE((path + " " + QString::number(status)).toStdString());
      SetUp();
      start(false, 50);
      Reply reply = status == 204 ? Reply{204, {}, {}, 0, false} : Reply::json(500, {{"error", "down"}});
      server->script("GET", "/api/v1/patient/" + path, reply);
      // The capture lives for the whole test, so messages left from the previous run would
      // otherwise satisfy the log checks below.
      capture.entries.clear();
      EXPECT_FALSE(run(webContext().initializePatientContext()));
      EXPECT_FALSE(webContext().hasPatient());
      EXPECT_TRUE(capture.logged("Error loading patient"));
      EXPECT_TRUE(capture.logged("Error initializing patient context"));
      // Every one of the eleven was answered before the failure was raised.
      EXPECT_EQ(patientRequests(), 11);
    }
  }
}

TEST_F(PatientContextTest, ExpiredBearerTokenIsRefreshedOnceDuringTheElevenCalls) {
  start(false);
  // Only the access token is spoiled; the refresh token from the sign-in stays usable, so the load
  // can still succeed.
  webContext().accessToken.value = "not.a-valid.token";  // the server refuses it
  ASSERT_TRUE(run(webContext().initializePatientContext()));
  int refreshes = 0;
  for (const auto& e : server->journal())
    if (e.path == "/api/v1/authenticate/refresh") ++refreshes;
  // The eleven refused calls share one refresh instead of each starting its own.
  EXPECT_EQ(refreshes, 1);
  // 11 refused requests plus 11 repeated ones make 22.
  EXPECT_EQ(patientRequests(), 22);  // each call sent twice
}

TEST_F(PatientContextTest, DashboardPageLoadsOrSaysItCannot) {
  start(false);
  QWidget window;
  auto* navigator = new Navigator(&window);
  auto* page = new PatientDashboardPage();
  navigator->push(page, "PatientDashboard");
  // Checked before waitUntil lets events run, while the load is still under way.
  EXPECT_EQ(page->state(), PatientDashboardPage::State::loading);
  EXPECT_TRUE(page->findChild<QLabel*>());
  ASSERT_TRUE(waitUntil([&] { return page->state() != PatientDashboardPage::State::loading; }));
  EXPECT_EQ(page->state(), PatientDashboardPage::State::loaded);

  // Scripted only once the first page has loaded, so the failure meets the second page's load.
  server->script("GET", "/api/v1/patient/careteam", Reply::json(500, {{"error", "down"}}));
  auto* failing = new PatientDashboardPage();
  navigator->push(failing, "PatientDashboard");
  ASSERT_TRUE(waitUntil([&] { return failing->state() != PatientDashboardPage::State::loading; }));
  EXPECT_EQ(failing->state(), PatientDashboardPage::State::failed);
  auto* error = failing->findChild<QLabel*>("DashboardError");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "Error initializing patient context");
}

TEST_F(PatientContextTest, APageThatHasGoneIgnoresTheLateResult) {
  start(false, 200);
  QWidget window;
  auto* navigator = new Navigator(&window);
  navigator->push(new QWidget(), "/");
  // QPointer turns null when the page is destroyed, which makes the delete below harmless if the
  // page has already gone.
  QPointer<PatientDashboardPage> page = new PatientDashboardPage();
  navigator->push(page, "PatientDashboard");
  navigator->pop();
  delete page.data();
  // The load belongs to the web context and runs to its end without the page; the search options
  // show that its result has arrived.
  ASSERT_TRUE(waitUntil([&] { return patientRequests() == 11 && webContext().hasSearchOptions(); }, 5000));
  EXPECT_FALSE(page);
}

TEST_F(PatientContextTest, RefreshingPartsOfTheRecord) {
  start(false);
  // With no patient loaded, a refresh logs the error and returns false instead of throwing.
  EXPECT_FALSE(run(webContext().refreshAppointments()));  // no patient yet
  EXPECT_TRUE(capture.logged("Error refreshing appointments: "));
  ASSERT_TRUE(run(webContext().initializePatientContext()));
  EXPECT_TRUE(run(webContext().refreshAppointments()));
  EXPECT_TRUE(run(webContext().refreshCareTeam()));
  server->script("GET", "/api/v1/patient/careteam", Reply::json(500, {}));
  EXPECT_FALSE(run(webContext().refreshCareTeam()));
}

TEST_F(PatientContextTest, LogoutForgetsThePatient) {
  start(true);
  ASSERT_TRUE(run(webContext().initializePatientContext()));
  run(webContext().logout(nullptr));
  EXPECT_FALSE(webContext().hasPatient());
  EXPECT_FALSE(webContext().hasSearchOptions());
  // Asking for an absent patient throws, so callers need hasPatient() first.
  EXPECT_THROW(webContext().patient(), std::runtime_error);
}

TEST_F(PatientContextTest, ALoadOvertakenBySignOutOrByTheContextsEndIsDropped) {
  start(false, 150);
  // Signed out while the record is on its way: the old session's record is not kept.
  auto load = webContext().initializePatientContext();
  // No events have run since the load began, so its replies cannot have been handled yet.
  webContext().forgetPatient();
  EXPECT_FALSE(run(std::move(load)));
  EXPECT_FALSE(webContext().hasPatient());
  EXPECT_FALSE(webContext().hasSearchOptions());
  // The web context goes while the record is on its way: nothing is written into it.
  auto orphan = webContext().initializePatientContext();
  resetWebContext();
  // The task outlives the context it was started from and must still finish, with false.
  EXPECT_FALSE(run(std::move(orphan)));
}
