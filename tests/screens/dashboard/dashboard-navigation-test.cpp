// Where the dashboard's controls lead: drawer, sidebar, "Get Care" entries, "View all",
// sign-out, and the record the JSON inspector hands back.

#include "dashboard-fixture.h"

#include "screens/dashboard/dashboard-welcome.h"

#include <QAbstractButton>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Matches by substring, so one entry counts once however often the text occurs in it, and an empty
// capture gives 0.
int countEntries(const LogCapture& capture, const QString& text) {
  int n = 0;
  for (const QString& e : capture.entries)
    if (e.contains(text)) ++n;
  return n;
}

// Clicks the centre of the widget, then runs the event loop so that whatever the click queued is
// done before the caller checks. ASSERT_TRUE returns from this helper only: a null widget records
// a fatal failure, but the calling test goes on.
void tap(QWidget* widget) {
  ASSERT_TRUE(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
  QCoreApplication::processEvents();
}

const QString kHistory = "appointment history";

// The provider search pages that taps have opened, closed again so that the dashboard
// is on top once more.
int closeSearches(Navigator* navigator) {
  // Counts only the search pages lying directly on top. The loop stops at the first page with
  // another name, so when no search was opened it returns 0 and leaves the stack alone.
  int opened = 0;
  while (navigator->topName() == "SearchMatches") {
    navigator->pop();
    ++opened;
  }
  return opened;
}

}  // namespace

// Each round starts with the drawer closed, opens it through the menu button and taps one item.
// The item must close the drawer again, or the first check of the next round fails.
TEST_F(DashboardFixture, DrawerItems) {
  struct Case {
    const char* item;
    int searches;  // how many times the provider search is asked for
  };
  const Case cases[] = {
      {"Get Care", 1},        {"Appointments", 0},       {"Communications", 0},  {"Insurance & Bill Pay", 0},
      {"Patient Profile", 0}, {"Feedback & Support", 0}, {"Account Settings", 0}};
  // Below a width of 1200 the dashboard is steered through the drawer; from there on it has the
  // sidebar, which the next test opens at 1400.
  openDashboard(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_FALSE(dashboard->isDrawerOpen());
    one<QAbstractButton>("DashboardMenuButton")->click();
    ASSERT_TRUE(dashboard->isDrawerOpen());
    EXPECT_TRUE(one("DashboardDrawer")->isVisible());
    tap(named("DrawerItem", c.item));
    EXPECT_FALSE(dashboard->isDrawerOpen());
    // This has to run before the depth check. The search opened by "Get Care" would otherwise
    // still be on the stack, which should hold just the first page and the dashboard.
    EXPECT_EQ(closeSearches(navigator), c.searches);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(countEntries(capture, kHistory), 0) << "only \"View all\" leads to the history";
  }
  // A tap beside the drawer closes it.
  dashboard->openDrawer();
  tap(one("DrawerScrim"));
  EXPECT_FALSE(dashboard->isDrawerOpen());
  // The drawer header names the product.
  EXPECT_EQ(text("DrawerProductName"), "Corvane");
}

// Checks labels and order, then the selection mark, then the taps. "Sign Out" is only listed here,
// because tapping it would leave the dashboard.
TEST_F(DashboardFixture, SidebarItems) {
  openDashboard(1400);
  const QStringList labels = {"Get Care",        "Appointments",       "Communications",   "Insurance & Bill Pay",
                              "Patient Profile", "Feedback & Support", "Account Settings", "Sign Out"};
  QStringList shown;
  for (QWidget* item : all("SidebarItem")) shown << item->accessibleName();
  EXPECT_EQ(shown, labels);
  EXPECT_EQ(one("DashboardSidebar")->width(), 240);
  for (QWidget* item : all("SidebarItem")) {
    // "Get Care" is the one entry marked as selected, and the mark shows twice: in the "selected"
    // property and in the heavier font of its label.
    const bool selected = item->accessibleName() == "Get Care";
    EXPECT_EQ(item->property("selected").toBool(), selected) << item->accessibleName().toStdString();
    const QFont font = item->findChild<QLabel*>("NavigationLabel")->font();
    EXPECT_EQ(font.weight(), selected ? QFont::DemiBold : QFont::Normal);
  }
  // mid(1, 6) takes indexes 1 to 6, "Appointments" to "Account Settings", leaving out "Get Care"
  // at 0 and "Sign Out" at 7. The checks follow after all six taps, so a failure does not tell
  // which item opened a page.
  for (const QString& label : labels.mid(1, 6)) tap(named("SidebarItem", label));
  EXPECT_EQ(closeSearches(navigator), 0);
  EXPECT_EQ(navigator->depth(), 2);
  tap(named("SidebarItem", "Get Care"));
  EXPECT_EQ(closeSearches(navigator), 1);
}

TEST_F(DashboardFixture, GetCareEntries) {
  openDashboard(1000);
  tap(one("GetCareButton"));
  EXPECT_EQ(closeSearches(navigator), 1);

  // The side column's quick actions: only "Get Care" leads somewhere.
  resize(1400);
  const QStringList expected = {"Get Care", "Test Results", "Bill Pay", "Messages", "Medications"};
  QStringList cards;
  for (QWidget* card : all("QuickActionCard")) cards << card->accessibleName();
  EXPECT_EQ(cards, expected);
  // mid(1) without a length runs to the end of the list, so each card but "Get Care" is tapped
  // before the count is taken.
  for (const QString& label : expected.mid(1)) tap(named("QuickActionCard", label));
  EXPECT_EQ(closeSearches(navigator), 0);
  tap(named("QuickActionCard", "Get Care"));
  EXPECT_EQ(closeSearches(navigator), 1);
}

TEST_F(DashboardFixture, ViewAllAsksForTheAppointmentHistory) {
  openDashboard(1000);
  QWidget* header = named("SectionHeader", "Appointments");
  ASSERT_TRUE(header);
  // Searched for below the "Appointments" header and not in the whole page, which ties the button
  // to that section.
  auto* viewAll = header->findChild<QAbstractButton*>("ViewAllButton");
  ASSERT_TRUE(viewAll);
  viewAll->click();
  // The history page is pushed by its route.
  EXPECT_EQ(navigator->topName(), "PatientAppointments");
  navigator->pop();
  // The other headers have no "View all".
  EXPECT_EQ(all("ViewAllButton").size(), 1);
  // Appointment cards react to taps without effect.
  setPatient(samplePatientJson(Json::array({appointmentJson("a", "2025-03-05T15:00:00", "Visit")})));
  // The open dashboard was built before the record changed. It is popped and opened anew so that
  // the card exists, and so that the depth is 2 again when the tap is checked.
  navigator->pop();
  openDashboard(1000);
  tap(one("DashboardAppointmentCard"));
  EXPECT_EQ(navigator->depth(), 2);
}

// Runs once on each side of the 1200 limit, since "Sign Out" sits in the drawer at 1000 and in the
// sidebar at 1400.
TEST_F(DashboardFixture, SignOutReturnsToTheFirstPage) {
  for (int width : {1000, 1400}) {
    SCOPED_TRACE(width);
    // Gives sign-out something to clear, so that the check of biometricSetupPending at the end of
    // the round means something.
    webContext().setBiometricSetupInfo("pat", "secret-password");
    openDashboard(width);
    // A QPointer turns null when its object is destroyed, so the test can ask later whether the
    // dashboard is gone. A plain pointer would dangle.
    QPointer<PatientDashboardResponsive> shown(dashboard);
    if (width < 1200) {
      dashboard->openDrawer();
      tap(named("DrawerItem", "Sign Out"));
    } else {
      tap(named("SidebarItem", "Sign Out"));
    }
    // Sign-out need not be finished when the tap returns, so the depth is polled until only the
    // first page is left.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_EQ(navigator->topName(), "/");
    // Objects handed to deleteLater() are not destroyed by a plain processEvents() call here.
    // Sending the deferred deletes by hand makes the next check independent of when the event loop
    // would get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(webContext().biometricSetupPending);
    setPatient(samplePatientJson(Json::array()));  // signed in again for the next round
  }
}

TEST_F(DashboardFixture, InspectorDataReplacesOnlyTheDashboardsRecord) {
  openDashboard(1000);
  EXPECT_EQ(dashboard->inspectorTitle(), "Scheduling Data for " + webContext().patient().wholeName());
  // This is a copy: the edits below touch neither the dashboard nor the web context until
  // setPatientFromJson() is called.
  Json edited = dashboard->inspectorData();
  EXPECT_EQ(edited.at("name").at("first_name"), "Jordan");
  edited["name"]["first_name"] = "Robin";
  // Both names need the edit, as they are shown in different places: first_name feeds the
  // "FirstName" label and whole_name the inspector's title.
  edited["name"]["whole_name"] = "Robin Doe";
  edited["appointments"] = Json::array({appointmentJson("x", "2025-03-06T08:00:00", "Edited visit")});
  dashboard->setPatientFromJson(edited);
  QCoreApplication::processEvents();
  EXPECT_EQ(text("FirstName"), "Robin");
  EXPECT_EQ(texts("AppointmentType"), QStringList{"Edited visit"});
  EXPECT_EQ(dashboard->inspectorTitle(), "Scheduling Data for Robin Doe");
  // The web context keeps its record.
  EXPECT_EQ(*webContext().patient().name()->firstName(), "Jordan");
  EXPECT_TRUE(webContext().patient().appointments().appointments.isEmpty());
  // A record that does not read leaves the shown one.
  EXPECT_ANY_THROW(dashboard->setPatientFromJson(Json{{"patient_id", 5}}));
  // Still "Robin" and not "Jordan": after the failed call the dashboard keeps the last record it
  // accepted and does not fall back to the web context's.
  EXPECT_EQ(text("FirstName"), "Robin");
}

TEST_F(DashboardFixture, ChangesToTheWebContextsRecordShowAtTheNextBuild) {
  openDashboard(1000);
  EXPECT_TRUE(has("NoAppointmentsCard"));
  // As a booking does: the web context's list is replaced.
  webContext().patient().appointments =
      PatientAppointments::fromJson(Json::array({appointmentJson("b", "2025-03-07T11:00:00", "Booked visit")}));
  // Going from 1000 to 1300 crosses the 1200 limit, and the test relies on this resize to have the
  // page built again from the changed list.
  resize(1300);
  EXPECT_EQ(texts("AppointmentType"), QStringList{"Booked visit"});
}

// Does without the fixture, so that no patient is loaded. The package info is set first because it
// is read for the constructor's argument, before the constructor can complain about the patient.
TEST(DashboardConstruction, NeedsALoadedPatient) {
  auto platform = installFakePlatform();
  webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
  try {
    PatientDashboardResponsive dashboard(webContext().packageInfo());
    FAIL() << "built without a patient";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Patient not loaded");
  }
  // The web context is shared by the tests of this program, so the package info set above must not
  // stay behind.
  resetWebContext();
}

// A booking on a page above reloads the patient's appointments; back on top, the
// dashboard lists them as they are now.
TEST_F(DashboardFixture, BackOnTopItShowsTheAppointmentsAsTheyAreNow) {
  setPatient(samplePatientJson(Json::array({appointmentJson("a", "2025-03-05T15:00:00", "Lab Work")})));
  openDashboard(1000);
  // Looks the cards up afresh at each call, since a rebuild may replace the widgets found earlier.
  const auto cards = [&] {
    QStringList names;
    for (QWidget* card : all("DashboardAppointmentCard")) names << card->accessibleName();
    return names;
  };
  ASSERT_EQ(cards(), QStringList{"Lab Work, Mar 05, 3:00 PM"});
  // The list changes while another page covers the dashboard, and the window keeps its size. The
  // new card can therefore only come from the return to the top.
  navigator->push(new QLabel("scheduling"), "ScheduleAppointment");
  settle();
  webContext().patient().appointments =
      PatientAppointments::fromJson(Json::array({appointmentJson("a", "2025-03-05T15:00:00", "Lab Work"),
                                                 appointmentJson("b", "2025-03-06T09:20:00", "New Patient Visit")}));
  navigator->pop();
  settle();
  // The hour loses its leading zero while the day keeps it: "2025-03-06T09:20:00" reads "Mar 06,
  // 9:20 AM".
  EXPECT_EQ(cards(), QStringList({"Lab Work, Mar 05, 3:00 PM", "New Patient Visit, Mar 06, 9:20 AM"}));
}
