// Opening the detail page: WebContext::launchDetail with each record kind, failed and
// unreadable replies, a second request while one runs; the page's own cards, the
// scheduling button and the inspector hooks.

#include "detail-fixture.h"

#include "screens/appointments/patient-appointments-view.h"
#include "screens/detail/detail-cards.h"
#include "widgets/doctor-card.h"
#include "widgets/loading-screen.h"
#include "widgets/location-card.h"
#include "widgets/appointment-card.h"
#include "widgets/inspector/json-viewer.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/snackbar.h"

#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// These build the records that a launch starts from, out of the same detail fixtures the server
// replies with, so the IDs and names in the expectations agree on both sides.
Doctor doctorRecord(const std::string& id) { return Doctor::fromDetailJson(doctorDetail(id)); }
Location locationRecord(const std::string& id) { return Location::fromDetailJson(locationDetail(id)); }

}  // namespace

TEST_F(DetailFixture, LaunchDetailOpensThePageForEachRecordKind) {
  const Doctor doctor = doctorRecord("P2001");
  const Location location = locationRecord("L1001");
  struct Case {
    const char* name;
    const SearchBase* record;
    QString logLine;
    QString id;
  };
  // The last two cases point at records nested in the doctor and the location above, so those two
  // must stay alive and unchanged for the whole loop. A nested record opens the page of what it
  // names: the doctor's location opens L1001, the location's provider opens P2001.
  const Case cases[] = {
      {"doctor", &doctor, "Selected Doctor(Doctor): P2001: Maya R. Okafor, MD", "P2001"},
      {"location", &location, "Selected Location(Location): L1001: Tallowmere Medical Group - Bixby Knolls", "L1001"},
      {"doctor location", &doctor.locations()[0],
       "Selected DoctorLocation(Location): L1001: Tallowmere Medical Group - Bixby Knolls", "L1001"},
      {"location provider", &location.providers()[0], "Selected LocationProvider(Location): P2001: Maya R. Okafor, MD",
       "P2001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // Without this the requests of earlier cases would still be in the journal, and the count of
    // one below would fail from the second case on.
    server->clearJournal();
    // The task is held and not yet run to its end, which leaves a moment to look at the loading
    // page before the reply replaces it.
    auto task = webContext().launchDetail(opener, *c.record, "Matches");
    // The loading page shows at once.
    auto* loading = qobject_cast<LoadingScreen*>(navigator->top());
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->message.startsWith("Loading details for "));
    run(std::move(task));
    SearchDetail* page = topDetail();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(navigator->topName(), "SearchDetail");
    EXPECT_EQ(navigator->depth(), 3);  // the loading page was replaced
    EXPECT_EQ(page->id(), c.id);
    EXPECT_EQ(page->returnLabel, "Matches");
    EXPECT_TRUE(log.logged(c.logLine)) << log.entries.join("\n").toStdString();
    const auto requests = server->journal();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query.queryItemValue("ID"), c.id);
    EXPECT_EQ(requests[0].query.queryItemValue("include_metadata"), "true");
    navigator->pop();
  }
}

// A record of unknown type is turned away with an exception, before anything is sent: the journal
// stays empty and the opener is still on top.
TEST_F(DetailFixture, LaunchDetailRefusesOtherRecordKinds) {
  class OtherRecord : public SearchBase {
   public:
    OtherRecord() : SearchBase(SearchObjectType::unknown) {}
    Json toJson() const override { return Json::object(); }
  };
  const OtherRecord other;
  // The exception is caught by hand because its message is checked as well. It may come from the
  // call or from running the task, so both are inside the try.
  try {
    run(webContext().launchDetail(opener, other, "Matches"));
    FAIL() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Invalid type for doctorOrLocation");
  }
  EXPECT_EQ(navigator->top(), opener);
  EXPECT_TRUE(server->journal().isEmpty());
}

TEST_F(DetailFixture, FailedOrUnreadableRepliesOpenNoPage) {
  struct Case {
    const char* name;
    int status;
    Json body;
  };
  Json wrongTypes = doctorDetail("P2001");
  wrongTypes["locations"] = "none";
  // The cases fail at different stages: the HTTP status, the outer shape of the reply, the record
  // type, and the types inside the detail. The user sees the same notice for them all, and the
  // loading page is gone again.
  const Case cases[] = {
      {"not found", 404, Json{{"error", "not found"}}},
      {"server error", 500, Json::object()},
      {"no detail", 200, Json{{"ID", "P2001"}, {"id_type", "doctor"}}},
      {"unknown type", 200, Json{{"ID", "P2001"}, {"id_type", "pharmacy"}, {"detail", Json::object()}}},
      {"wrong types", 200, detailReply(wrongTypes)},
      {"detail not an object", 200, Json{{"ID", "P2001"}, {"id_type", "doctor"}, {"detail", "x"}}},
      {"not an object", 200, Json::array({1, 2})},
  };
  const Doctor doctor = doctorRecord("P2001");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serveDetail(c.body, c.status);
    run(webContext().launchDetail(opener, doctor, "Matches"));
    EXPECT_EQ(navigator->top(), opener);
    EXPECT_EQ(navigator->depth(), 2);
    Snackbar* notice = Snackbar::current(opener);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Invalid response from detail service");
    // The loading flag has to be cleared on failure too. While it is set, a further launch is
    // turned away, as SecondTapWhileLoadingOpensOnePage shows, so a flag left behind would block
    // every later page.
    EXPECT_FALSE(webContext().isDetailLoading());
  }
  // Unknown keys alone are no reason to refuse a reply.
  Json extra = detailReply(doctorDetail("P2001"));
  extra["unexpected"] = Json{{"deep", Json::array({Json::object()})}};
  extra["detail"]["also_unexpected"] = 42;
  serveDetail(extra);
  run(webContext().launchDetail(opener, doctor, "Matches"));
  ASSERT_NE(topDetail(), nullptr);
  EXPECT_EQ(topDetail()->id(), "P2001");
}

// Here no HTTP status comes back at all, yet the outcome matches a bad reply: back on the opener,
// with a notice.
TEST_F(DetailFixture, ConnectionRefusedOpensNoPage) {
  const Doctor doctor = doctorRecord("P2001");
  server->script("GET", kDetailPath, sample::Reply{.drop = true}, -1);
  run(webContext().launchDetail(opener, doctor, "Matches"));
  EXPECT_EQ(navigator->top(), opener);
  ASSERT_NE(Snackbar::current(opener), nullptr);
}

TEST_F(DetailFixture, SecondTapWhileLoadingOpensOnePage) {
  sample::Reply slow = sample::Reply::json(200, detailReply(doctorDetail("P2001")));
  // The delay keeps the first request under way while the second launch is made; with an instant
  // reply the two might not overlap.
  slow.delayMs = 300;
  server->script("GET", kDetailPath, slow);
  const Doctor doctor = doctorRecord("P2001");
  LogCapture log;
  auto first = webContext().launchDetail(opener, doctor, "Matches");
  EXPECT_TRUE(webContext().isDetailLoading());
  auto second = webContext().launchDetail(opener, doctor, "Matches");
  // The second task finishes without a request or a page of its own. The journal therefore holds
  // one entry, and the depth is 3: the opener's 2 plus one page.
  run(std::move(second));
  run(std::move(first));
  EXPECT_EQ(navigator->depth(), 3);
  EXPECT_NE(topDetail(), nullptr);
  EXPECT_EQ(server->journal().size(), 1);
  EXPECT_TRUE(log.logged("A detail page is already opening; P2001 is not opened"));
}

TEST_F(DetailFixture, ReplyAfterThePageWasLeftIsDropped) {
  sample::Reply slow = sample::Reply::json(200, detailReply(doctorDetail("P2001")));
  slow.delayMs = 300;
  server->script("GET", kDetailPath, slow);
  const Doctor doctor = doctorRecord("P2001");
  auto task = webContext().launchDetail(opener, doctor, "Matches");
  // Leaves while the reply is still 300 ms away, so the loading page is gone when the task
  // resumes. The task must then end without opening the detail page over the dashboard, which the
  // depth of 1 confirms.
  webContext().returnToDashboard(navigator->top());
  run(std::move(task));
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_EQ(navigator->topName(), routes::patientDashboard);
}

TEST_F(DetailFixture, PageCardsOpenTheirRecordWithTheReturnLabel) {
  // A doctor's practicing location opens that location, returning to the doctor.
  SearchDetail* doctorPage = open(detailReply(doctorDetail("P2001")));
  auto* locationCard = doctorPage->findChild<LocationForDoctorCard*>();
  ASSERT_NE(locationCard, nullptr);
  EXPECT_EQ(locationCard->accessibleName(), "Tallowmere Medical Group - Bixby Knolls, 3.2 miles away.");
  serveDetail(detailReply(locationDetail("L1001")));
  locationCard->open();
  // Opening from a card gives the test no task to run, so it polls instead. While the loading page
  // is on top there may be no detail page, hence the null check before the comparison.
  ASSERT_TRUE(waitUntil([&] { return topDetail() && topDetail() != doctorPage; }));
  SearchDetail* locationPage = topDetail();
  EXPECT_EQ(locationPage->id(), "L1001");
  EXPECT_EQ(locationPage->returnLabel, "Maya R. Okafor, MD");
  settle(locationPage);

  // A provider at the location opens that provider, returning to the location.
  auto cards = locationPage->findChildren<DoctorAtLocationCard*>();
  ASSERT_EQ(cards.size(), 4);
  QWidget* card = cards[1]->findChild<QWidget*>("DoctorAtLocationCard.card");
  ASSERT_NE(card, nullptr);
  // The second provider is used, not the first, so a card that opened the wrong entry of the list
  // would be noticed. The reply is set up before the click because the click starts the request.
  const std::string providerId = locationDetail("L1001")["providers"][1]["provider_id"];
  serveDetail(detailReply(doctorDetail(providerId)));
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 10, 10));
  ASSERT_TRUE(waitUntil([&] { return topDetail() && topDetail() != locationPage; }));
  EXPECT_EQ(topDetail()->id(), QString::fromStdString(providerId));
  EXPECT_EQ(topDetail()->returnLabel, "Tallowmere Medical Group - Bixby Knolls");
}

// One location without a name costs only its own card: the first card is built, the second logs
// its error and takes no height, and the page still opens. The capture precedes the opening
// because the cards are built during it.
TEST_F(DetailFixture, CardsWithoutANameShowNothing) {
  Json d = doctorDetail("P2002");
  d["locations"][1]["address"]["location_name"] = nullptr;
  LogCapture log;
  SearchDetail* page = open(detailReply(d));
  const auto cards = page->findChildren<LocationForDoctorCard*>();
  ASSERT_EQ(cards.size(), 2);
  EXPECT_TRUE(cards[0]->built());
  EXPECT_FALSE(cards[1]->built());
  EXPECT_EQ(cards[1]->height(), 0);
  EXPECT_TRUE(log.logged("Error in LocationForDoctor.build(context): SectionHeading requires either text or child"));
}

TEST_F(DetailFixture, ClickToScheduleOpensTheSchedulingPageWhenThereIsOne) {
  SearchDetail* page = open(detailReply(doctorDetail("P2001")));
  auto* button = page->findChild<QPushButton*>("ClickToSchedule");
  ASSERT_NE(button, nullptr);
  std::optional<Doctor> handed;
  Routes::registerRoute("ScheduleAppointment", [&](const std::any& arguments) -> QWidget* {
    // The cast throws unless the page handed over a Doctor by value, so it checks the type of the
    // argument as well as fetching it.
    handed = std::any_cast<Doctor>(arguments);
    return new QLabel("scheduling");
  });
  button->click();
  EXPECT_EQ(navigator->topName(), "ScheduleAppointment");
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->providerId, "P2001");
  EXPECT_EQ(handed->locations().size(), 1);
  // The builder registered above holds a reference to the local variable handed, which ends with
  // this test. Registering a throwing builder under the same name keeps later tests from reaching
  // it.
  Routes::registerRoute("ScheduleAppointment", [](const std::any&) -> QWidget* {
    throw std::out_of_range("No route named ScheduleAppointment");
  });
}

TEST_F(DetailFixture, InspectorShowsTheResponseAndTakesEdits) {
  const Json reply = detailReply(doctorDetail("P2001"));
  SearchDetail* page = open(reply);
  KeyboardShortcuts* shortcuts = page->shortcuts();
  ASSERT_NE(shortcuts, nullptr);
  EXPECT_EQ(shortcuts->title, "Search Detail Response for Maya R. Okafor, MD");
  EXPECT_EQ(*shortcuts->data(), reply);
  // The reply is shared, not copied.
  EXPECT_EQ(shortcuts->data().get(), &page->currentResponse()->responseData);

  // An edit that does not read, or holds no record, is refused; the page stays.
  Json broken = reply;
  // A number where a list belongs fails while the record is read; the second edit has no detail to
  // read. Both must throw to the caller, so that the inspector learns of the refusal, and leave
  // the shown record alone.
  broken["detail"]["locations"] = 5;
  EXPECT_ANY_THROW(shortcuts->onSetData(broken));
  EXPECT_ANY_THROW(shortcuts->onSetData(Json{{"id_type", "doctor"}}));
  EXPECT_EQ(page->id(), "P2001");

  Json edited = reply;
  edited["detail"]["name"]["whole_name"] = "Maya Okafor-Reyes, MD";
  shortcuts->onSetData(edited);
  settle(page);
  EXPECT_EQ(page->name(), "Maya Okafor-Reyes, MD");
  EXPECT_EQ(page->findChild<QLabel*>("appBar.title")->text(), "Maya Okafor-Reyes, MD");
  EXPECT_EQ(*page->shortcuts()->data(), edited);
  // Tapping the ID still shows the response the page was opened with.
  QWidget* idButton = page->findChild<QWidget*>("nameHeading.id");
  QTest::mouseClick(idButton, Qt::LeftButton, {}, QPoint(3, idButton->height() / 2));
  auto* viewer = qobject_cast<JsonViewer*>(navigator->top());
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle, "Search Detail Response");
  // The comparison is with the reply from before the edit, although the page and its shortcuts
  // already hold the edited one. This viewer also gets neither an apply nor a refresh hook, so it
  // can only show.
  EXPECT_EQ(viewer->jsonData(), reply);
  EXPECT_FALSE(viewer->applyChanges);
  EXPECT_FALSE(viewer->refreshData);
}

TEST_F(DetailFixture, InspectorRefreshFetchesTheShownRecord) {
  SearchDetail* page = open(detailReply(doctorDetail("P2003")));
  server->clearJournal();
  // The refresh hands the fetched reply back to its caller. The request must carry the ID of the
  // record on the page, P2003.
  const Json fresh = run(page->shortcuts()->onRefreshData());
  EXPECT_EQ(fresh["ID"], "P2003");
  ASSERT_EQ(server->journal().size(), 1);
  EXPECT_EQ(server->journal()[0].query.queryItemValue("ID"), "P2003");
  // A failed request gives the inspector nothing new.
  serveDetail(Json{{"error", "gone"}}, 404);
  EXPECT_ANY_THROW(run(page->shortcuts()->onRefreshData()));
}

TEST_F(DetailFixture, AppointmentHistoryCardsOpenTheDetailPage) {
  QWidget* history = Routes::push(navigator, routes::patientAppointments);
  auto* page = qobject_cast<PatientAppointmentsPage*>(history);
  ASSERT_NE(page, nullptr);
  // Waits for any end of loading, not for success, so a failed load is reported by the next line
  // as a wrong state and not as a timeout.
  ASSERT_TRUE(waitUntil([&] { return page->state() != PatientAppointmentsPage::State::loading; }));
  ASSERT_EQ(page->state(), PatientAppointmentsPage::State::loaded);
  AppointmentCard* card = nullptr;
  for (AppointmentCard* candidate : page->findChildren<AppointmentCard*>())
    if (!card && candidate->providerTappable()) card = candidate;
  ASSERT_NE(card, nullptr);
  // The history may build its cards again while the detail page loads (a new width
  // class): keep the ID, not the card.
  const QString providerId = card->doctor().providerId;
  Json doctor = doctorDetail("P2001");
  // The fixture doctor takes on the ID of the card's provider. Otherwise the page would show
  // P2001, and the ID check below would say nothing about which card was opened.
  doctor["provider_id"] = providerId.toStdString();
  serveDetail(detailReply(doctor));
  ASSERT_TRUE(card->openProvider("Appointments"));
  ASSERT_TRUE(waitUntil([&] { return topDetail() != nullptr; }));
  EXPECT_EQ(topDetail()->id(), providerId);
  EXPECT_EQ(topDetail()->returnLabel, "Appointments");
}
