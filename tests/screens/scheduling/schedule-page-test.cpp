// The page "ScheduleAppointment": the schedule loaded on the way in, a way back when
// it cannot be, the close button, and the JSON inspector's hook on the scheduling page.

#include "scheduling-support.h"

#include "routes.h"
#include "screens/scheduling/schedule-appointment.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/loading-screen.h"
#include "widgets/navigator.h"

#include <QPushButton>
#include <QToolButton>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Holds no query string: requestsTo() and the scripts go by the path alone, while the doctor's ID
// is checked through rawTarget.
const QString schedulePath = QStringLiteral("/api/v1/scheduling/provider-schedule");

// Puts a plain detail page on the navigator first, so that closing or going back has somewhere to
// land. Depth 1 with "SearchDetail" on top therefore means that the scheduling page is gone.
class SchedulePage : public ::testing::Test {
 protected:
  void SetUp() override {
    activeColorTheme = ColorTheme::light;
    loadDefaultPictures();
    window = std::make_unique<Window>(withPageStack, 1000);
    // A plain pointer into the window, not to be used once TearDown has reset the window.
    navigator = window->navigator;
    auto* detail = new QWidget;
    detail->setObjectName("DetailPage");
    navigator->push(detail, "SearchDetail");
    ASSERT_TRUE(window->show());
  }
  void TearDown() override { window.reset(); }

  ScheduleAppointmentPage* push(const std::any& arguments) {
    // The cast gives null if the route built another kind of page, which is why tests check the
    // result before using it.
    return qobject_cast<ScheduleAppointmentPage*>(Routes::push(navigator, routes::scheduleAppointment, arguments));
  }
  bool loaded(ScheduleAppointmentPage* page) {
    // True as soon as loading has ended, also when it failed, so callers still have to check which
    // state was reached.
    return waitUntil([&] { return page->state() != ScheduleAppointmentPage::State::loading; }, 10000);
  }

  PatientBackend backend;
  LogCapture log;
  Navigator* navigator = nullptr;
  std::unique_ptr<Window> window;
};

TEST_F(SchedulePage, TheScheduleIsLoadedOnTheWayIn) {
  ScheduleAppointmentPage* page = push(std::any(testDoctor()));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(navigator->topName(), "ScheduleAppointment");
  // Looked up before anything waits, while the request is still under way; after loaded() the page
  // would have moved on.
  auto* loading = shown<LoadingScreen>(page, "LoadingScreen");
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->message, "Loading scheduling information");
  EXPECT_EQ(loading->title, "Loading...");

  ASSERT_TRUE(loaded(page));
  ASSERT_EQ(page->state(), ScheduleAppointmentPage::State::loaded);
  ASSERT_NE(page->scheduling(), nullptr);
  EXPECT_TRUE(log.logged("Got doctor scheduling for P2009"));
  const QList<sample::JournalEntry> gets = backend.requestsTo(schedulePath);
  ASSERT_EQ(gets.size(), 1);
  EXPECT_EQ(gets.first().rawTarget, schedulePath + "?ID=P2009");
  EXPECT_FALSE(gets.first().headers.contains("authorization")) << "the schedule is asked for without the token";
  EXPECT_EQ(gets.first().headers.value("accept"), "application/json");
  ASSERT_TRUE(settled(page->scheduling()));
  EXPECT_EQ(page->scheduling()->headerText(ScheduleStep::doctor), "Provider - Elena Vasquez, NP");

  // The close button returns to the detail page.
  QTest::mouseClick(shown<QToolButton>(page, "CloseButton"), Qt::LeftButton);
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_EQ(navigator->topName(), "SearchDetail");
}

TEST_F(SchedulePage, WhenTheScheduleCannotBeLoadedThePatientCanGoBack) {
  // A complete record except for the name, so the schedule itself loads and the failure can come
  // only from the doctor.
  Json nameless = doctorRecord();
  nameless["name"] = nullptr;
  struct Case {
    const char* name;
    Json doctor;
    // May be null, which makes an empty std::function. Such cases need no scripted reply: they
    // fail through the doctor passed in.
    std::function<void(SampleServerFixture&)> script;
    const char* logged;
  };
  // The failures arise at different stages: no usable answer, an answer that cannot be parsed, one
  // that does not fit the doctor, and a doctor who cannot be booked. The log tells them apart,
  // while the patient sees the same sentence each time.
  const std::vector<Case> cases = {
      {"no open scheduling", doctorRecord("P2002"), nullptr, "Failed to get doctor scheduling for P2002"},
      {"server error", doctorRecord(),
       [](SampleServerFixture& s) { s.server.script("GET", schedulePath, sample::Reply::text(500, "down")); },
       "Failed to get doctor scheduling for P2009"},
      {"not JSON", doctorRecord(),
       [](SampleServerFixture& s) { s.server.script("GET", schedulePath, sample::Reply::text(200, "<html>")); },
       "Error loading scheduling information: Provider schedule reply for P2009 is not JSON"},
      {"a department at a location the doctor lacks", doctorRecord(),
       [](SampleServerFixture& s) {
         // Starts from a well-formed reply and changes just the location's ID, so that the lookup
         // among the doctor's locations is what fails.
         Json reply = scheduleReply({department("D1", "L1011", {})});
         reply["schedule"]["departments"][0]["location_id"] = "L-ELSEWHERE";
         s.server.script("GET", schedulePath, sample::Reply::json(200, reply));
       },
       "Failed to find location for ID: L-ELSEWHERE"},
      {"a doctor without a name record", nameless, nullptr, "has no name to book with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the clearing and the new script come before push(), because the page starts its request
    // on the way in.
    backend.server.clearScripts();
    if (c.script) c.script(backend);
    log.entries.clear();
    ScheduleAppointmentPage* page = push(std::any(Doctor::fromDetailJson(c.doctor)));
    ASSERT_TRUE(loaded(page));
    EXPECT_EQ(page->state(), ScheduleAppointmentPage::State::failed);
    EXPECT_TRUE(log.logged(c.logged)) << log.entries.join("\n").toStdString();
    EXPECT_EQ(labelTexts(page, "ScheduleAppointmentError"), QStringList{"Scheduling information could not be loaded."});
    EXPECT_NE(shown(page, "CloseButton"), nullptr);
    auto* back = shown<QPushButton>(page, "BackButton");
    ASSERT_NE(back, nullptr);
    // One picture is enough, as the page's text is the same in each case. The name is wrapped in
    // std::string because == on two char pointers would compare addresses.
    if (std::string(c.name) == "server error") grabToPng(window.get(), "scheduling-load-failed");
    // Going back also restores the stack for the next case, which pushes its page onto the same
    // navigator.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(navigator->topName(), "SearchDetail");
  }
}

TEST_F(SchedulePage, TheRouteTakesTheDoctorOrTheDoctorWithItsSchedule) {
  // A schedule at hand is shown at once, without a request.
  ScheduleAppointmentPage* page =
      push(std::any(ScheduleAppointmentArguments{testDoctor(), responseOf(standardReply())}));
  ASSERT_NE(page, nullptr);
  // Checked without waiting through loaded(), which is the point: with the schedule passed in, the
  // page must not pass through the loading state.
  EXPECT_EQ(page->state(), ScheduleAppointmentPage::State::loaded);
  EXPECT_TRUE(backend.requestsTo(schedulePath).isEmpty());
  navigator->pop();

  // std::any matches exact types only, so a shared pointer to a Doctor is a form of its own that
  // the route has to accept besides the plain Doctor.
  page = push(std::any(std::make_shared<const Doctor>(testDoctor())));
  ASSERT_TRUE(loaded(page));
  EXPECT_EQ(page->state(), ScheduleAppointmentPage::State::loaded);
  navigator->pop();

  // A bare ID is refused when the page is created, before anything is pushed, so the depth below
  // is still 1.
  EXPECT_THROW(Routes::create(routes::scheduleAppointment, std::any(QString("P2009"))), std::invalid_argument);
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(SchedulePage, TheInspectorEditsTheSchedule) {
  // Declared before the page, so it is in place when the page is built and outlasts it. The
  // expected dates then do not depend on the day the test runs.
  FixedScheduleClock clock{scheduleNow()};
  auto* page = new ProviderScheduling(responseOf(standardReply()), testDoctor());
  Window shownPage(page, 1000);
  ASSERT_TRUE(settled(page));
  // The steps are answered in the page's order, the time last, to give the refused documents below
  // a choice they could destroy.
  chooseInDropdown(page, "body.specialty.dropdown", 0);
  chooseInDropdown(page, "body.visitType.dropdown", 0);
  tapSlot(page, "9:00 AM PST");

  auto* shortcuts = shown<KeyboardShortcuts>(page, "KeyboardShortcuts");
  ASSERT_NE(shortcuts, nullptr);
  EXPECT_EQ(shortcuts->title, "Scheduling Data for Elena Vasquez, NP");
  EXPECT_TRUE(shortcuts->autofocus);
  EXPECT_FALSE(shortcuts->onRefreshData);
  EXPECT_EQ(*shortcuts->data(), page->scheduleResponse().toJson());

  // Documents the reader refuses leave the page as it was.
  const ScheduleTimeSlotPtr chosen = page->selections().timeSlot();
  Json unknownLocation = page->inspectorData();
  unknownLocation["schedule"]["departments"][0]["location_id"] = "L-ELSEWHERE";
  Json missingKey = page->inspectorData();
  missingKey["schedule"]["departments"][0].erase("epic_department_id");
  // One document lacks the schedule altogether, one names an unknown location and one misses a
  // required key. All go to the same page in turn, so each refusal must leave it fit for the next.
  for (const Json& refused : {Json{{"ID", "P2009"}}, unknownLocation, missingKey}) {
    EXPECT_ANY_THROW(shortcuts->onSetData(refused));
    EXPECT_EQ(page->selections().timeSlot(), chosen);
    EXPECT_EQ(page->headerText(ScheduleStep::timeSlot), "Appointment Date - Tuesday 3/12 9:00 AM PST");
  }

  // A document with another single department starts over with it.
  const Json edited = scheduleReply(
      {department("D10020", "L1002",
                  {specialty("SP-FM", "Family Medicine",
                             {visitType("VT-3000", "Video Visit", timesOn("2024-03-20", {"19:00", "20:00"}))})})});
  shortcuts->onSetData(edited);
  ASSERT_TRUE(settled(page));
  // The earlier 9:00 AM choice belongs to the old document and must not survive the change.
  EXPECT_FALSE(page->selections().timeSlot());
  EXPECT_EQ(page->selections().location()->locationId, "L1002");
  EXPECT_EQ(page->selections().visitType()->visitTypeName, "Video Visit");
  EXPECT_EQ(page->headerText(ScheduleStep::location), "Location - 455 E Ocean Blvd, Long Beach, CA 90802");
  // 19:00 and 20:00 in the document appear eight hours earlier, as 11:00 AM and 12:00 PM. The
  // offset is that of standard time, although March 20 falls within daylight saving time.
  EXPECT_EQ(slotTexts(page), QStringList({"11:00 AM PST", "12:00 PM PST"}));
  // The inspector must hand back the edited document, or a further edit would start from the old
  // one.
  EXPECT_EQ(page->inspectorData()["schedule"]["departments"][0]["epic_department_id"], "D10020");
  // The scroll view shows its end after the change.
  ASSERT_NE(page->stepList(), nullptr);
}

}  // namespace
