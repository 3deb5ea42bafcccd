// Booking against the sample back end: the body the back end receives, one booking
// however often the button is pressed, the outcome the dialog shows, and what the page
// offers after a booking that went through or failed.

#include "scheduling-support.h"

#include "net/http-client.h"
#include "screens/scheduling/schedule-appointment.h"
#include "screens/scheduling/schedule-dialog.h"
#include "utilities/extensions.h"

#include <QPushButton>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Used both to filter the journal and to script failures, so it has to equal the path the client
// posts to. If it differed, the scripted refusals would not meet the request and bookings() would
// find nothing.
const QString bookingPath = QStringLiteral("/api/v1/patient/appointment");

class Booking : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so a test starts only with a signed-in
  // patient and loaded data.
  void SetUp() override {
    activeColorTheme = ColorTheme::light;
    loadDefaultPictures();
    ASSERT_TRUE(backend.signInAndLoad());
  }
  void TearDown() override {
    window.reset();
    // The timeout is a static setting that outlives the fixture. A test may shorten it and then
    // leave early through a failed ASSERT, so it is set back here as well as in the test.
    HttpClient::setDefaultTimeoutMs(30000);
  }

  // The sample back end's schedule of Elena Vasquez, the page on it, and the first
  // time of its first choices chosen.
  ProviderScheduling* openAndChoose() {
    auto task = ScheduleAppointmentPage::getDoctorScheduling(
        testDoctor(), [this] { return backend.server.baseUrl(); }, testNetwork());
    ProviderScheduleResponse response = run(std::move(task));
    auto* page = new ProviderScheduling(response, testDoctor());
    // A second call in the same test replaces the window of the first. Tests that loop over cases
    // must therefore go on with the page returned last.
    window = std::make_unique<Window>(page, 1000);
    // EXPECT is used here because the ASSERT macros return without a value and would not compile
    // in a function that returns a pointer.
    EXPECT_TRUE(settled(page));
    walkToTimes(page);
    const QStringList times = slotTexts(page);
    EXPECT_FALSE(times.isEmpty());
    // QList::first() must not be called on an empty list, so a schedule without times fails above
    // and leaves nothing chosen.
    if (!times.isEmpty()) tapSlot(page, times.first());
    // Drops the requests made while signing in and loading, so that later counts and the order of
    // requests start with the booking itself.
    backend.server.clearJournal();
    return page;
  }

  QPushButton* bookingButton(ProviderScheduling* page) { return shown<QPushButton>(page, "ScheduleAppointmentButton"); }

  // Waits for the dialog's outcome, closes it and waits until the page has reloaded.
  bool finish(ProviderScheduling* page, ScheduleDialog::Outcome expected) {
    // No dialog means that no booking was started, so the button has to be clicked before finish()
    // is called.
    ScheduleDialog* dialog = page->scheduleDialog();
    if (!dialog) return false;
    // Any outcome but saving ends the wait. Ten seconds leave room for the case where the client
    // gives up after 400 ms.
    if (!waitUntil([&] { return dialog->outcome() != ScheduleDialog::Outcome::saving; }, 10000)) return false;
    // A wrong outcome is recorded without returning, so the dialog is still closed and the page
    // can finish.
    EXPECT_EQ(dialog->outcome(), expected);
    bool finished = false;
    // Connected before the click, because a signal emitted while the click is being handled would
    // otherwise be missed and the wait below would run out.
    QObject::connect(page, &ProviderScheduling::bookingFinished, page, [&] { finished = true; });
    QPushButton* close = nullptr;
    // The close button need not be there the moment the outcome changes, so it is polled for. The
    // assignment inside the condition keeps the pointer for the click.
    if (!waitUntil([&] { return (close = shown<QPushButton>(dialog, "ScheduleDialog.close")) != nullptr; }))
      return false;
    close->click();
    return waitUntil([&] { return finished; }, 10000) && settled(page);
  }

  // Filters by path and not by method. The reload's GET goes to a path ending in "appointments"
  // and does not count as a booking.
  QList<sample::JournalEntry> bookings() { return backend.requestsTo(bookingPath); }

 public:
  // Public because the scripts of the failure cases reach these members through a Booking&. Their
  // lambdas belong to a class derived from Booking, which may not use protected members through a
  // reference to the base.
  PatientBackend backend;
  LogCapture log;
  std::unique_ptr<Window> window;
};

TEST_F(Booking, TheBodyNamesTheChosenTimeAndPlace) {
  ProviderScheduling* page = openAndChoose();
  // Read before the click, so the expected values come from what was chosen and not from what the
  // page holds after its reload.
  const ScheduleSelections chosen = page->selections();
  const ScheduleTimeSlot& slot = *chosen.timeSlot();
  const ScheduleDepartment& department = *chosen.department();
  const QString shownWhen = DateTimeExtensions::toSchedulingFormat(slot.scheduleTime());

  QTest::mouseClick(bookingButton(page), Qt::LeftButton);
  ASSERT_TRUE(finish(page, ScheduleDialog::Outcome::scheduled));

  ASSERT_EQ(bookings().size(), 1);
  const sample::JournalEntry post = bookings().first();
  EXPECT_EQ(post.method, "POST");
  EXPECT_TRUE(post.headers.value("authorization").startsWith("Bearer "));
  EXPECT_TRUE(post.headers.value("content-type").startsWith("application/json"));
  const Json body = Json::parse(post.body.toStdString());
  const Address& address = department.address;
  auto text = [](const QString& s) { return Json(s.toStdString()); };
  // An absent value becomes an explicit null, because the body must carry the key either way.
  auto optional = [](const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); };
  // A vector of pairs keeps the keys in the order they must have in the body, which is not
  // alphabetical; a std::map would sort them.
  const std::vector<std::pair<std::string, Json>> expected = {
      {"appointment_id", nullptr},
      {"provider_id", "P2009"},
      {"epic_provider_id", optional(testDoctor().epicProviderId)},
      {"provider_name", "Elena Vasquez, NP"},
      {"appointment_date_time", text(toIso8601String(toAppointmentTime(slot.utc())))},
      {"epic_department_id", text(department.epicDepartmentId)},
      {"department_address_line1", optional(address.addressLine1)},
      {"department_address_line2", optional(address.addressLine2)},
      {"department_city", optional(address.city)},
      {"department_state", optional(address.stateCode)},
      {"department_zip_code", optional(address.zipCode)},
      {"location_id", text(department.locationId)},
      {"epic_specialty_id", text(chosen.specialty()->epicSpecialtyId)},
      {"specialty", text(chosen.specialty()->epicSpecialtyName)},
      {"epic_visit_type_id", text(chosen.visitType()->epicVisitTypeId)},
      {"appointment_type", text(chosen.visitType()->visitTypeName)},
      {"appointment_reason", nullptr},
      {"status", "Scheduled"}};
  std::vector<std::string> expectedKeys;
  for (const auto& [key, value] : expected) expectedKeys.push_back(key);
  EXPECT_EQ(keysOf(body), expectedKeys);
  // The default "<missing>" tells an absent key from a null one. With null as the default, a body
  // without appointment_id would pass this comparison.
  for (const auto& [key, value] : expected) EXPECT_EQ(body.value(key, Json("<missing>")), value) << key;
  // The "PST" wall clock the page showed, marked as UTC.
  const QDateTime posted = parseIso8601(QString::fromStdString(body["appointment_date_time"].get<std::string>()));
  // Date, time and spec are checked one by one, since == on two QDateTime values compares instants
  // and would not show that the wall clock is the same.
  EXPECT_EQ(posted.date(), slot.scheduleTime().date());
  EXPECT_EQ(posted.time(), slot.scheduleTime().time());
  EXPECT_EQ(posted.timeSpec(), Qt::UTC);
  EXPECT_EQ(labelTexts(page, "body.scheduleAppointment.appointment"),
            QStringList{chosen.visitType()->visitTypeName + "\n" + shownWhen});

  // The appointments and the care team are reloaded after the booking, in that order.
  QStringList after;
  // The whole journal is compared, so an extra request fails the test just as a wrong order does.
  for (const sample::JournalEntry& e : backend.server.journal()) after << e.method + " " + e.path;
  EXPECT_EQ(after,
            QStringList({"POST " + bookingPath, "GET /api/v1/patient/appointments", "GET /api/v1/patient/careteam"}));
  // The appointment is looked for by instant and provider in the patient's reloaded data, not in
  // the page. The optional date is tested before it is dereferenced.
  bool listed = false;
  for (const PatientAppointment& a : webContext().patient().appointments().appointments)
    listed = listed || (a.appointmentDateTime() && *a.appointmentDateTime() == posted && a.providerId() == "P2009");
  EXPECT_TRUE(listed) << "the history lists the new appointment";

  // The page counts as booked: no second booking of the same choices.
  EXPECT_EQ(page->headerText(ScheduleStep::scheduleAppointment), "Appointment Scheduled");
  EXPECT_EQ(bookingButton(page), nullptr);
  EXPECT_NE(shown(page, "ScheduleAppointmentClose"), nullptr);
  EXPECT_EQ(labelTexts(page, "body.scheduleAppointment.scheduled"), QStringList{"Appointment scheduled"});
  const QStringList summary = labelTexts(page, "body.scheduleAppointment.summary");
  ASSERT_EQ(summary.size(), 1);
  // The summary is indented JSON text. Its closing brace stands 24 spaces in, and its members,
  // such as the time slot on the sixth line, two spaces deeper.
  EXPECT_EQ(summary.first().split('\n').last(), QString(24, ' ') + "}");
  EXPECT_EQ(summary.first().split('\n').at(5), QString(26, ' ') + "\"time_slot\": \"" + shownWhen + "\"");
}

TEST_F(Booking, ADoubleClickBooksOnce) {
  ProviderScheduling* page = openAndChoose();
  QPushButton* button = bookingButton(page);
  ASSERT_NE(button, nullptr);
  // The further clicks follow without waiting for the back end's answer, so the page has to block
  // them as soon as it handles the first.
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseDClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(page->isBooking());
  // findChildren searches the whole tree and also finds hidden widgets, so a second dialog covered
  // by the first would be counted.
  EXPECT_EQ(page->findChildren<ScheduleDialog*>().size(), 1);
  ASSERT_TRUE(finish(page, ScheduleDialog::Outcome::scheduled));
  EXPECT_EQ(bookings().size(), 1);
  EXPECT_EQ(page->findChildren<ScheduleDialog*>().size(), 0);
}

TEST_F(Booking, AFailedBookingSaysSoAndBooksNothing) {
  struct Case {
    const char* name;
    std::function<void(Booking&)> script;
  };
  const std::vector<Case> cases = {
      {"refused as taken (409)",
       [](Booking& t) {
         // The time is booked meanwhile (by another device of the patient).
         t.backend.server.script("POST", bookingPath, sample::Reply::json(409, Json{{"error", "conflict"}}), 1);
       }},
      {"server error (500)",
       [](Booking& t) { t.backend.server.script("POST", bookingPath, sample::Reply::text(500, "down"), 1); }},
      {"no answer",
       [](Booking& t) {
         // The client gives up after 400 ms while the reply is held back for 3000 ms. The script
         // runs after openAndChoose(), so the schedule is still loaded with the usual timeout.
         HttpClient::setDefaultTimeoutMs(400);
         sample::Reply late = sample::Reply::json(200, Json{{"appointments", Json::array()}});
         late.delayMs = 3000;
         t.backend.server.script("POST", bookingPath, late, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProviderScheduling* page = openAndChoose();
    const int before = static_cast<int>(webContext().patient().appointments().appointments.size());
    c.script(*this);
    // Each case expects the same log text, so an entry left by the case before would satisfy the
    // check below.
    log.entries.clear();
    QTest::mouseClick(bookingButton(page), Qt::LeftButton);
    ScheduleDialog* dialog = page->scheduleDialog();
    ASSERT_NE(dialog, nullptr);
    // While the post runs the dialog stays.
    dialog->reject();
    // QDialog turns Escape into reject() and close() into a close event, so the dialog has to
    // refuse each of these ways out while it is saving.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(finish(page, ScheduleDialog::Outcome::failed));
    EXPECT_TRUE(log.logged("Error saving appointment"));
    // One request per case also shows that a failed post is not repeated. The count starts afresh
    // because openAndChoose() clears the journal.
    EXPECT_EQ(bookings().size(), 1);
    // Nothing was booked, and the page offers the booking again.
    EXPECT_EQ(static_cast<int>(webContext().patient().appointments().appointments.size()), before);
    EXPECT_EQ(page->headerText(ScheduleStep::scheduleAppointment), "Confirm and Schedule Appointment");
    ASSERT_NE(bookingButton(page), nullptr);
    EXPECT_TRUE(bookingButton(page)->isEnabled());
    EXPECT_FALSE(page->isBooking());
    // Undone before the next round, whose openAndChoose() must load the schedule normally.
    backend.server.clearScripts();
    HttpClient::setDefaultTimeoutMs(30000);
  }
}

TEST_F(Booking, ATimeBookedElsewhereIsRefusedByTheBackEnd) {
  // Two pages with the same choices: the second booking meets the first.
  ProviderScheduling* first = openAndChoose();
  const ScheduleSelections chosen = first->selections();
  QTest::mouseClick(bookingButton(first), Qt::LeftButton);
  ASSERT_TRUE(finish(first, ScheduleDialog::Outcome::scheduled));

  // After a booking the page has no button left to press, so the same choices are sent directly
  // through saveAppointment().
  ScheduleSelections again = chosen;
  log.entries.clear();
  EXPECT_FALSE(run(ProviderScheduling::saveAppointment(again)));
  EXPECT_TRUE(log.logged("Error saving appointment"));
  // Two posts in the journal show that the second one did reach the back end and was not held back
  // by the client.
  ASSERT_EQ(bookings().size(), 2);
}

TEST_F(Booking, TheDialogMatchesTheWindow) {
  // Above 500 the box is 500 wide; from 500 down it takes 90 percent of the width: 500 * 0.9 = 450
  // and 400 * 0.9 = 360. The pair 501 and 500 pins the boundary, and the height stays 420.
  for (const auto& [width, expected] : std::vector<std::pair<double, QSize>>{
           {1000, QSize(500, 420)}, {501, QSize(500, 420)}, {500, QSize(450, 420)}, {400, QSize(360, 420)}}) {
    EXPECT_EQ(ScheduleDialog::boxSize(width), expected) << width;
  }
}

}  // namespace
