// PatientService against an in-process sample back end: each read, the booking,
// status handling, reply shapes, the 401 refresh and parallel calls.

#include "patient-support.h"

#include "services/patient-service.h"
#include "net/http-client.h"
#include "net/reply-limits.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

namespace corvane::testing {
namespace {

using Count = std::function<int(PatientService&)>;

// One read operation: its path, the words of its failure text and its list size.
struct Read {
  const char* path;
  const char* item;
  // Runs the read to its end and returns the size of its list. This brings eleven calls with
  // different result types to one signature, so the tests can loop over them; a failure of the
  // call passes through as an exception.
  Count count;
};

// The table is built once and shared by the tests. The info read counts the patient's conditions,
// since it returns a patient and not a list. A read added here needs its number in sampleCount
// too.
const std::vector<Read>& reads() {
  static const std::vector<Read> all = {
      {"/api/v1/patient/info", "info",
       [](PatientService& s) { return run(s.getPatient()).conditions().conditions.size(); }},
      {"/api/v1/patient/appointments", "appointments",
       [](PatientService& s) { return run(s.getPatientAppointments()).appointments.size(); }},
      {"/api/v1/patient/careteam", "careteam",
       [](PatientService& s) { return run(s.getPatientCareTeam()).careTeam.size(); }},
      {"/api/v1/patient/emailaddress", "email addresses",
       [](PatientService& s) { return run(s.getEmailAddresses()).emailAddresses.size(); }},
      {"/api/v1/patient/addresses", "addresses",
       [](PatientService& s) { return run(s.getAddresses()).addresses.size(); }},
      {"/api/v1/patient/phones", "phone numbers",
       [](PatientService& s) { return run(s.getPhoneNumbers()).phoneNumbers.size(); }},
      {"/api/v1/patient/insurance", "insurances",
       [](PatientService& s) { return run(s.getInsurances()).insurances.size(); }},
      {"/api/v1/patient/medications", "medications",
       [](PatientService& s) { return run(s.getMedications()).medications.size(); }},
      {"/api/v1/patient/allergies", "allergies",
       [](PatientService& s) { return run(s.getAllergies()).allergies.size(); }},
      {"/api/v1/patient/nok", "next of kin", [](PatientService& s) { return run(s.getNOK()).relations.size(); }},
      {"/api/v1/patient/emergencycontacts", "emergency contacts",
       [](PatientService& s) { return run(s.getEmergencyContacts()).relations.size(); }},
  };
  return all;
}

// The size of each list of the sample patient, by path.
int sampleCount(const QString& path) {
  static const QHash<QString, int> counts{
      {"/api/v1/patient/info", 5},         {"/api/v1/patient/appointments", 12},     {"/api/v1/patient/careteam", 4},
      {"/api/v1/patient/emailaddress", 2}, {"/api/v1/patient/addresses", 2},         {"/api/v1/patient/phones", 3},
      {"/api/v1/patient/insurance", 3},    {"/api/v1/patient/medications", 5},       {"/api/v1/patient/allergies", 3},
      {"/api/v1/patient/nok", 2},          {"/api/v1/patient/emergencycontacts", 2},
  };
  // No list has the size -1, so a path missing from the table fails the comparison. A default of 0
  // could pass for an empty list.
  return counts.value(path, -1);
}

// The members are built in order of declaration: the back end comes first, then the service taken
// from the context. SetUp signs in after both, so the service has to look up the access token when
// a call is made and not when it is created.
class PatientServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(backend.signIn()); }
  PatientServer backend;
  PatientService service = webContext().patientService();
};

TEST_F(PatientServiceTest, EachReadSendsOneAuthorizedRequestAndReadsItsList) {
  LogCapture capture;
  for (const Read& r : reads()) {
    SCOPED_TRACE(r.path);
    // Leaves only this read's request in the journal, so the count below shows that a read costs
    // exactly one request.
    backend.server.clearJournal();
    EXPECT_EQ(r.count(service), sampleCount(r.path));
    const auto sent = backend.server.journal();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, r.path);
    // The token is read from the session after the call. It equals the one that was sent because
    // no refresh took place.
    EXPECT_EQ(sent[0].headers.value("authorization"), "Bearer " + *webContext().accessToken.value);
  }
  // Covers all reads of the loop: a successful read writes nothing to the log.
  EXPECT_TRUE(loggedMessages(capture).isEmpty()) << loggedMessages(capture).join("\n").toStdString();
}

TEST_F(PatientServiceTest, InfoInPartsCarriesIdentityAndConditionsOnly) {
  // With the default settings the info reply brings the identity and the conditions. The other
  // lists must then be empty in the patient object, without an error, because each has a read of
  // its own.
  const Patient p = run(service.getPatient());
  EXPECT_EQ(p.patientId(), "P-100245");
  EXPECT_EQ(p.userName(), backend.settings.userName);
  EXPECT_EQ(p.wholeName(), "Marisol Vega");
  EXPECT_TRUE(p.conditions().isNotEmpty());
  EXPECT_FALSE(p.phoneNumbers().isNotEmpty());
  EXPECT_FALSE(p.careTeam().isNotEmpty());
  EXPECT_FALSE(p.appointments().hasAppointments());
}

// Does not use the fixture, because the setting has to reach the back end before it is built and
// before the sign-in, whose reply tells the session what the server supports.
TEST(PatientServiceWholeRecord, InfoCarriesTheWholeRecordWhenTheServerSaysSo) {
  sample::SampleSettings settings;
  settings.supportsAllDataAtOnce = true;
  PatientServer backend(settings);
  ASSERT_TRUE(backend.signIn());
  EXPECT_TRUE(webContext().supportsAllDataAtOnce);
  LogCapture capture;
  const Patient p = run(webContext().patientService().getPatient());
  // Nothing cleared the journal after signing in, so signIn must leave no entry of its own. The
  // single entry is the info request, which shows that the lists below came without further calls.
  EXPECT_EQ(backend.server.journal().size(), 1);
  EXPECT_EQ(p.phoneNumbers().phoneNumbers.size(), 3);
  EXPECT_EQ(p.emailAddresses().emailAddresses.size(), 2);
  EXPECT_EQ(p.addresses().addresses.size(), 2);
  EXPECT_EQ(p.insurances().insurances.size(), 3);
  EXPECT_EQ(p.medications().medications.size(), 5);
  EXPECT_EQ(p.allergies().allergies.size(), 3);
  EXPECT_EQ(p.conditions().conditions.size(), 5);
  EXPECT_EQ(p.nok().relations.size(), 2);
  EXPECT_EQ(p.emergencyContacts().relations.size(), 2);
  EXPECT_EQ(p.careTeam().careTeam.size(), 4);
  EXPECT_EQ(p.appointments().appointments.size(), 12);
  EXPECT_TRUE(loggedMessages(capture).isEmpty()) << loggedMessages(capture).join("\n").toStdString();
}

// These statuses count as success for the HTTP client, so the service itself has to reject them.
// It takes nothing but 200 for a read, and throws the same text that it logs.
TEST_F(PatientServiceTest, AnAcceptedStatusOtherThan200IsLoggedAndThrown) {
  for (const Read& r : reads()) {
    for (int status : {204, 202}) {
      // For the care team and 204 this gives "Error getting patient careteam: 204".
      const QString expected = QString("Error getting patient %1: %2").arg(r.item).arg(status);
      SCOPED_TRACE(expected.toStdString());
      backend.server.script("GET", r.path,
                            status == 204 ? sample::Reply{204, {}, {}} : sample::Reply::json(status, {}));
      LogCapture capture;
      try {
        r.count(service);
        ADD_FAILURE() << "no failure";
      } catch (const PatientServiceError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), expected);
        // The status is also carried as a number, so a caller need not take the text apart.
        EXPECT_EQ(e.statusCode(), status);
      }
      // Compares the whole log, so a second line about the same failure would be an error too.
      EXPECT_EQ(loggedMessages(capture), QStringList({expected}));
      // Removes the reply before the next status is scripted for the same path.
      backend.server.clearScripts();
    }
  }
}

// A status of 500 is raised by the HTTP client and passes through the service unchanged. A caller
// therefore meets two types of exception: this one for error statuses and PatientServiceError for
// an unexpected success status.
TEST_F(PatientServiceTest, AnErrorStatusReachesTheCallerAsTheClientsError) {
  backend.server.script("GET", "/api/v1/patient/info", sample::Reply::json(500, {{"error", "boom"}}));
  try {
    run(service.getPatient());
    ADD_FAILURE() << "no failure";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpException::Kind::badStatus);
    EXPECT_EQ(e.statusCode(), 500);
  }
}

TEST_F(PatientServiceTest, NoConnectionReachesTheCallerAsTheClientsError) {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // The port is read while the probe still listens, as a closed server reports none. The fixture's
  // service already exists at this point, so it has to look up the base URL at the time of the
  // call.
  webContext().environment().setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
  probe.close();
  try {
    run(service.getAllergies());
    ADD_FAILURE() << "no failure";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpException::Kind::connection);
  }
}

// An absent or null list reads as empty, while a value of the wrong type is a failure. The second
// row has the key phones where phone is expected, and so gives 0 and not 1.
TEST_F(PatientServiceTest, ReplyShapes) {
  const struct {
    const char* label;
    QByteArray body;
    int expected;  // the number of phone numbers, or -1 for a failure
  } cases[] = {
      {"list under the key", R"({"phone": [{"phone_number": "555-0101"}]})", 1},
      {"key absent", R"({"phones": [{"phone_number": "555-0101"}]})", 0},
      {"key null", R"({"phone": null})", 0},
      {"key not a list", R"({"phone": {"phone_number": "555-0101"}})", -1},
      {"body an array", R"([{"phone_number": "555-0101"}])", -1},
      {"body not JSON", "<html>ok</html>", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Scripts are not cleared between the rows, so the newest one for a path has to win over those
    // before it.
    backend.server.script("GET", "/api/v1/patient/phones", sample::Reply{200, c.body, {}});
    if (c.expected >= 0) {
      EXPECT_EQ(run(service.getPhoneNumbers()).phoneNumbers.size(), c.expected);
    } else {
      EXPECT_ANY_THROW(run(service.getPhoneNumbers()));
    }
  }

  // Begins after the table, so whatever the failing phone reads may have logged is not counted
  // here.
  LogCapture capture;
  // An array where the patient object is expected. This failure is logged in one line besides
  // being thrown.
  backend.server.script("GET", "/api/v1/patient/info", sample::Reply::json(200, Json::array()));
  EXPECT_ANY_THROW(run(service.getPatient()));
  EXPECT_EQ(loggedMessages(capture), QStringList({"Error loading patient from JSON"}));
}

// Makes a complete appointment except for its id, which stays unset and is sent as null. Each call
// builds a new one, with its own time.
PatientAppointment booking() {
  PatientAppointment a;
  a.providerId = QStringLiteral("P2011");
  a.epicProviderId = QStringLiteral("E50011");
  a.providerName = QStringLiteral("Grace Ann O'Connell, MD");
  // Three days ahead of the present moment, so the appointment counts as upcoming whenever the
  // test runs. Two calls of this function give different times.
  a.appointmentDateTime = std::optional<QDateTime>(QDateTime::currentDateTimeUtc().addDays(3));
  a.epicDepartmentId = QStringLiteral("D10010");
  a.departmentAddress1 = QStringLiteral("3800 Atlantic Ave");
  a.departmentAddress2 = std::optional<QString>(QStringLiteral("Suite 200"));
  a.departmentCity = QStringLiteral("Long Beach");
  a.departmentState = QStringLiteral("CA");
  a.departmentZip = QStringLiteral("90807");
  a.locationId = QStringLiteral("L1001");
  a.specialtyName = std::optional<QString>(QStringLiteral("Geriatric Medicine"));
  a.appointmentType = std::optional<QString>(QStringLiteral("New Patient"));
  a.appointmentStatus = std::optional<QString>(QStringLiteral("Scheduled"));
  return a;
}

TEST_F(PatientServiceTest, BookingPostsTheAppointmentAndReadsTheNewList) {
  LogCapture capture;
  const PatientAppointments after = run(service.addAppointment(booking()));
  // The sample patient's 12 appointments and the new one: the reply to a booking is the whole new
  // list and not the booked entry alone.
  EXPECT_EQ(after.appointments.size(), 13);
  const auto booked = std::find_if(after.appointments.begin(), after.appointments.end(),
                                   [](const PatientAppointment& a) { return a.providerId() == "P2011"; });
  // Fatal, because the iterator is dereferenced next and must not be the end of the list.
  ASSERT_NE(booked, after.appointments.end());
  EXPECT_EQ(booked->whenDescription(), "Upcoming");
  EXPECT_EQ(booked->doctor().wholeName, "Grace Ann O'Connell, MD");
  EXPECT_EQ(booked->location().locationId, "L1001");

  // The booking goes to the singular path; the list is read from the plural one.
  const auto sent = backend.requestsTo("/api/v1/patient/appointment");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_TRUE(sent[0].headers.value("content-type").startsWith("application/json"));
  const Json body = Json::parse(sent[0].body.toStdString());
  // The appointment's own JSON (its time was taken when it was built).
  Json expected = booking().toJson();
  // The expected appointment is built later than the one that was sent, so their times differ. The
  // time is taken out of both before they are compared.
  expected.erase("appointment_date_time");
  Json sentWithoutTime = body;
  sentWithoutTime.erase("appointment_date_time");
  EXPECT_EQ(sentWithoutTime, expected);
  // Makes up for the erased time: the full set of keys must match, so the time cannot be missing
  // from the request unnoticed.
  EXPECT_EQ(keysOf(body), keysOf(booking().toJson()));
  EXPECT_TRUE(body["appointment_id"].is_null());
  // The time is sent in UTC, which the trailing Z marks.
  EXPECT_TRUE(QString::fromStdString(body["appointment_date_time"].get<std::string>()).endsWith("Z"));

  // The booking stays: the next read of the appointments has it too.
  EXPECT_EQ(run(service.getPatientAppointments()).appointments.size(), 13);
  EXPECT_TRUE(loggedMessages(capture).isEmpty()) << loggedMessages(capture).join("\n").toStdString();
}

TEST_F(PatientServiceTest, BookingStatuses) {
  // A list of one, unlike the 13 a real booking would return, so the count shows that the result
  // is read from this reply.
  const Json list = Json{{"appointments", Json::array({booking().toJson()})}};
  const struct {
    int status;
    int expected;  // appointments returned, or -1 for the failure
  } cases[] = {{200, 1}, {201, 1}, {202, -1}, {204, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    backend.server.script("POST", "/api/v1/patient/appointment", sample::Reply::json(c.status, list));
    LogCapture capture;
    if (c.expected >= 0) {
      EXPECT_EQ(run(service.addAppointment(booking())).appointments.size(), c.expected);
      EXPECT_TRUE(loggedMessages(capture).isEmpty());
    } else {
      const QString expected = QString("Error adding patient appointment: %1").arg(c.status);
      try {
        run(service.addAppointment(booking()));
        ADD_FAILURE() << "no failure";
      } catch (const PatientServiceError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), expected);
      }
      // As for the reads, the text is logged once and is the same as the one thrown.
      EXPECT_EQ(loggedMessages(capture), QStringList({expected}));
    }
  }
}

TEST_F(PatientServiceTest, ABookingReplyPastTheCapOrTheDeadlineFails) {
  // The limits are shared by the process, so they are put back when the test ends, also after a
  // failure.
  struct LimitsRestored {
    ~LimitsRestored() { resetReplyLimits(); }
  } restore;
  // Two appointments make a body of more than 500 bytes, which the size limit below depends on.
  const Json list = Json{{"appointments", Json::array({booking().toJson(), booking().toJson()})}};
  sample::Reply dripped = sample::Reply::json(200, list);
  // At 20 ms a byte, a body of over 500 bytes takes more than 10 seconds, while a deadline of 1000
  // ms has room for about 50 bytes.
  dripped.dripMs = 20;  // always inside the transfer time-out, far past the deadline
  const struct {
    const char* what;
    // The size in bytes, then the deadline in milliseconds. Each row tightens one of them and
    // leaves the other wide, so that just one can be the cause of the failure.
    ReplyLimit limit;
    sample::Reply reply;
    QString error;
  } cases[] = {
      {"too large", {500, 30000}, sample::Reply::json(200, list), "is larger than 500 bytes"},
      {"dripped", {replyLimit(ReplyKind::patient).maxBodyBytes, 1000}, dripped, "did not complete within 1000 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture made the service before this line, so the limit has to take effect on a service
    // that already exists.
    setReplyLimit(ReplyKind::patient, c.limit);
    backend.server.script("POST", "/api/v1/patient/appointment", c.reply);
    QElapsedTimer timer;
    timer.start();
    try {
      run(service.addAppointment(booking()));
      ADD_FAILURE() << "no failure";
    } catch (const HttpException& e) {
      // The text names the limit that was broken, which tells the two cases apart; the type of the
      // exception is the same for both.
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.error)) << e.what();
    }
    // Well above the 1000 ms deadline and well below the 10 seconds the dripped body would need,
    // so the call cannot have waited for the end of the body.
    EXPECT_LT(timer.elapsed(), 5000);
  }
}

TEST_F(PatientServiceTest, A401IsRefreshedOnceAndSentAgain) {
  // Copied first, because the refresh replaces the token in the session.
  const QString firstToken = *webContext().accessToken.value;
  backend.server.clearJournal();
  // The last argument limits the script to one use. The repeated request then gets the sample back
  // end's own answer, which is where the three phone numbers come from.
  backend.server.script("GET", "/api/v1/patient/phones", sample::Reply::json(401, {{"error", "expired"}}), 1);
  EXPECT_EQ(run(service.getPhoneNumbers()).phoneNumbers.size(), 3);
  const auto phones = backend.requestsTo("/api/v1/patient/phones");
  ASSERT_EQ(phones.size(), 2);
  EXPECT_EQ(phones[0].headers.value("authorization"), "Bearer " + firstToken);
  // The second attempt must carry the new token; repeating the old one would earn the same
  // refusal.
  EXPECT_NE(phones[1].headers.value("authorization"), "Bearer " + firstToken);
  EXPECT_EQ(backend.requestsTo("/api/v1/authenticate/refresh").size(), 1);
}

// Stands outside the fixture, whose SetUp would sign in. Without a session the 401 has to reach
// the caller as the client's error.
TEST(PatientServiceSignedOut, WithoutATokenTheServerRefuses) {
  PatientServer backend;
  try {
    run(webContext().patientService().getPatient());
    ADD_FAILURE() << "no failure";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.statusCode(), 401);
  }
}

// Shows that the calls overlap in two ways: by the number of requests the back end saw at the same
// moment, and by the total time.
TEST(PatientServiceParallel, ElevenCallsRunAtOnce) {
  sample::SampleSettings settings;
  // Holds back each patient reply for 300 ms. One after the other, eleven calls would take at
  // least 3300 ms.
  settings.patientDelayMs = 300;
  PatientServer backend(settings);
  ASSERT_TRUE(backend.signIn());
  PatientService service = webContext().patientService();

  QElapsedTimer timer;
  timer.start();
  // Tasks start at once; all are started before the first is awaited.
  auto info = service.getPatient();
  auto appointments = service.getPatientAppointments();
  auto careTeam = service.getPatientCareTeam();
  auto emails = service.getEmailAddresses();
  auto addresses = service.getAddresses();
  auto phones = service.getPhoneNumbers();
  auto insurances = service.getInsurances();
  auto medications = service.getMedications();
  auto allergies = service.getAllergies();
  auto nok = service.getNOK();
  auto emergency = service.getEmergencyContacts();
  // Each task is moved into run, which waits for it. The order of waiting does not matter for the
  // total time, as the others go on meanwhile.
  EXPECT_EQ(run(std::move(info)).conditions().conditions.size(), 5);
  EXPECT_EQ(run(std::move(appointments)).appointments.size(), 12);
  EXPECT_EQ(run(std::move(careTeam)).careTeam.size(), 4);
  EXPECT_EQ(run(std::move(emails)).emailAddresses.size(), 2);
  EXPECT_EQ(run(std::move(addresses)).addresses.size(), 2);
  EXPECT_EQ(run(std::move(phones)).phoneNumbers.size(), 3);
  EXPECT_EQ(run(std::move(insurances)).insurances.size(), 3);
  EXPECT_EQ(run(std::move(medications)).medications.size(), 5);
  EXPECT_EQ(run(std::move(allergies)).allergies.size(), 3);
  EXPECT_EQ(run(std::move(nok)).relations.size(), 2);
  EXPECT_EQ(run(std::move(emergency)).relations.size(), 2);
  const qint64 elapsed = timer.elapsed();

  // The calls share the session's connections: as many run at once as the network
  // opens connections to one host (six), the rest follow as those come free.
  const auto journal = backend.server.journal();
  // Eleven entries for eleven calls: none was repeated, and the sign-in before them is not
  // counted.
  ASSERT_EQ(journal.size(), 11);
  EXPECT_GE(backend.server.mostRequestsInFlight(), 6);
  // The bound is 11 * 300 / 2 = 1650 ms, half the time of a sequential run. Six calls and then
  // five need about 600 ms, which leaves room for a slow machine.
  EXPECT_LT(elapsed, 11 * settings.patientDelayMs / 2) << "took " << elapsed << " ms";
}

}  // namespace
}  // namespace corvane::testing
