// The sample back end's patient routes: the bearer token, the delay, the reply
// shapes, appointments placed around today, the care team from the directory and
// bookings.

#include "patient-support.h"

#include "net/http-client.h"

#include <QElapsedTimer>

namespace corvane::testing {
namespace {

// Sends plain HTTP requests to an in-process sample back end and checks the status and JSON of the
// patient routes. The fixture signs in first, then copies the access token that the sign-in left
// in webContext(), and RawClient puts it on each request that is given one. Tests that need other
// settings build their own PatientServer, since the fixture's server takes the defaults. The token
// in webContext() belongs to the latest sign-in, so a test with a second server reads it again
// after that server's sign-in.
const char* const kReadPaths[] = {
    "/api/v1/patient/info",         "/api/v1/patient/appointments",      "/api/v1/patient/careteam",
    "/api/v1/patient/emailaddress", "/api/v1/patient/addresses",         "/api/v1/patient/phones",
    "/api/v1/patient/insurance",    "/api/v1/patient/medications",       "/api/v1/patient/allergies",
    "/api/v1/patient/nok",          "/api/v1/patient/emergencycontacts",
};

// Plain requests that see every status.
class RawClient {
 public:
  // With throwing turned off, a 400 or 401 comes back as an ordinary response whose status the
  // tests can compare. Otherwise the refusal tests would end in an exception.
  explicit RawClient(QString base) : base_(std::move(base)) { client_.throwOnErrorStatus = false; }
  HttpResponse get(const QString& path, const QString& token = {}) {
    return run(client_.get(base_ + path, headers(token)));
  }
  HttpResponse post(const QString& path, const QByteArray& body, const QString& token = {}) {
    QHash<QString, QString> h = headers(token);
    // The type is set for bodies that are not JSON too, so the refused bookings below differ from
    // the accepted one in their body alone.
    h.insert("Content-Type", "application/json");
    return run(client_.post(base_ + path, body, h));
  }

 private:
  static QHash<QString, QString> headers(const QString& token) {
    QHash<QString, QString> h;
    // An empty token leaves the header out altogether, which is how the "no token" case and the
    // default argument work.
    if (!token.isEmpty()) h.insert("Authorization", "Bearer " + token);
    return h;
  }
  QString base_;
  HttpClient client_{testNetwork()};
};

class SamplePatientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, and it returns before the token
    // is dereferenced.
    ASSERT_TRUE(backend.signIn());
    token = *webContext().accessToken.value;
  }
  PatientServer backend;
  // Members are initialised in the order they are declared, so backend has to stand above http,
  // whose initialiser asks it for the base URL.
  RawClient http{backend.server.baseUrl()};
  QString token;
};

TEST_F(SamplePatientTest, EveryRouteWantsAValidBearerToken) {
  const struct {
    const char* label;
    QString token;
  } credentials[] = {{"no token", QString()}, {"not a token", "abc.def.ghi"}};
  for (const auto& c : credentials) {
    for (const char* path : kReadPaths) {
      SCOPED_TRACE(std::string(c.label) + " " + path);
      const HttpResponse r = http.get(path, c.token);
      EXPECT_EQ(r.statusCode, 401);
      EXPECT_TRUE(r.json().contains("error"));
    }
    // The booking route takes POST and so is not in kReadPaths. It gets its own check for each
    // credential.
    const HttpResponse post = http.post("/api/v1/patient/appointment", "{}", c.token);
    EXPECT_EQ(post.statusCode, 401) << c.label;
  }
  // The refresh token is no bearer token.
  EXPECT_EQ(http.get("/api/v1/patient/info", *webContext().refreshToken.value).statusCode, 401);
}

TEST_F(SamplePatientTest, ListRoutesAnswerUnderTheirKeys) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"/api/v1/patient/appointments", "appointments"},
      {"/api/v1/patient/careteam", "care_team"},
      {"/api/v1/patient/emailaddress", "email_addresses"},
      {"/api/v1/patient/addresses", "address"},
      {"/api/v1/patient/phones", "phone"},
      {"/api/v1/patient/insurance", "insurance"},
      {"/api/v1/patient/medications", "medications"},
      {"/api/v1/patient/allergies", "allergies"},
      {"/api/v1/patient/nok", "nok"},
      {"/api/v1/patient/emergencycontacts", "emergency_contacts"},
  };
  for (const auto& c : cases) {
    const HttpResponse r = http.get(c.path, token);
    ASSERT_EQ(r.statusCode, 200) << c.path;
    const Json body = r.json();
    // Comparing the whole key list, not just looking one key up, also fails when a reply gains a
    // second key.
    EXPECT_EQ(keysOf(body), std::vector<std::string>{c.key}) << c.path;
    EXPECT_TRUE(body[c.key].is_array() && !body[c.key].empty()) << c.path;
  }
}

TEST_F(SamplePatientTest, InfoInPartsHoldsWhatNoListCallBrings) {
  const Json body = http.get("/api/v1/patient/info", token).json();
  // With default settings the lists have routes of their own and are absent here. Of the lists,
  // only conditions appears, as no path in kReadPaths brings it. The vectors compare in order, so
  // a moved key fails too.
  EXPECT_EQ(keysOf(body),
            (std::vector<std::string>{"patient_id", "user_name", "name", "dob", "ssn", "gender", "conditions"}));
  EXPECT_EQ(body["user_name"], backend.settings.userName.toStdString());
}

TEST(SamplePatientWholeRecord, InfoHoldsTheWholeRecordWithTheRelationsBeside) {
  sample::SampleSettings settings;
  // The settings go into the server's constructor, so the flag is set before the server is built.
  settings.supportsAllDataAtOnce = true;
  PatientServer backend(settings);
  ASSERT_TRUE(backend.signIn());
  const Json body =
      RawClient(backend.server.baseUrl()).get("/api/v1/patient/info", *webContext().accessToken.value).json();
  EXPECT_EQ(keysOf(body), (std::vector<std::string>{"patient", "nok", "emergency_contacts"}));
  for (const char* key : {"phone", "email", "address", "insurance", "medications", "allergies", "conditions",
                          "care_team", "appointments"}) {
    // The key goes into the failure message because the same expectation runs for nine lists.
    EXPECT_TRUE(body["patient"][key].is_array() && !body["patient"][key].empty()) << key;
  }
  EXPECT_FALSE(body["patient"].contains("nok"));
}

TEST(SamplePatientDelay, EveryReplyWaitsTheSetDelay) {
  sample::SampleSettings settings;
  settings.patientDelayMs = 250;
  PatientServer backend(settings);
  ASSERT_TRUE(backend.signIn());
  RawClient http(backend.server.baseUrl());
  // The second, empty token gets a refusal, so the delay is checked for error replies as well as
  // answers.
  for (const QString& token : {*webContext().accessToken.value, QString()}) {
    QElapsedTimer timer;
    timer.start();
    http.get("/api/v1/patient/phones", token);
    // The bound is 10 ms under the 250 ms set, which leaves room for timer rounding. There is no
    // upper bound, so a slow machine does not fail the test.
    EXPECT_GE(timer.elapsed(), 240) << (token.isEmpty() ? "refused" : "answered");
  }
}

TEST_F(SamplePatientTest, AppointmentsFillEveryBucketAroundToday) {
  const Json body = http.get("/api/v1/patient/appointments", token).json();
  // The capture starts before the list is read, so whatever fromJson logs about a bad appointment
  // is caught by the next check.
  LogCapture capture;
  const PatientAppointments list = PatientAppointments::fromJson(body["appointments"]);
  EXPECT_TRUE(loggedMessages(capture).isEmpty()) << loggedMessages(capture).join("\n").toStdString();
  const QDateTime now = QDateTime::currentDateTime();
  QMap<int, int> buckets;
  // Indexing a QMap adds a missing bucket as 0 before the increment, while value() below gives 0
  // for a bucket that got no appointment.
  for (const auto& a : list.appointments) ++buckets[a.whenSort(now)];
  EXPECT_EQ(buckets.value(PatientAppointment::todayBucket), 2);
  EXPECT_GE(buckets.value(PatientAppointment::upcomingBucket), 1);
  EXPECT_GE(buckets.value(PatientAppointment::recentBucket), 1);
  EXPECT_GE(buckets.value(PatientAppointment::futureBucket), 1);
  EXPECT_GE(buckets.value(PatientAppointment::pastBucket), 1);
  EXPECT_EQ(buckets.value(PatientAppointment::noDateBucket), 0);
  // The dashboard list must be exactly the appointments whose whenSort is 4, 3 or 2. An
  // appointment in another bucket, or one dropped, breaks the sum.
  EXPECT_EQ(list.dashboardAppointments(now).size(), buckets.value(4) + buckets.value(3) + buckets.value(2));

  // Each appointment carries the directory's records of its doctor and location.
  for (const auto& a : list.appointments) {
    EXPECT_EQ(a.doctor().providerId, a.providerId());
    EXPECT_EQ(a.doctor().wholeName, a.providerName());
    EXPECT_EQ(a.location().locationId, a.locationId());
  }
}

TEST(SamplePatientTimes, RelativeTimesCountCalendarDaysInPst) {
  // 9:15 p.m. on 3/5 in PST is already 3/6 in UTC: the days count from the PST date,
  // and the result is that PST wall clock marked as UTC (written with "Z").
  const QDateTime now(QDate(2025, 3, 6), QTime(5, 15), Qt::UTC);
  // For "-30 days 23:59" the count starts from 5 March: 5 days back is 28 February and 25 more is
  // 3 February. The refusals are an hour past 23, a word other than "today", a count without a
  // sign, and an empty text.
  const struct {
    const char* when;
    const char* expected;  // "yyyy-MM-dd HH:mm", or nullptr for a refusal
  } cases[] = {
      {"today 09:15", "2025-03-05 09:15"},
      {"+2 days 10:30", "2025-03-07 10:30"},
      {"-3 days 14:00", "2025-03-02 14:00"},
      {"+1 day 08:05", "2025-03-06 08:05"},
      {"-30 days 23:59", "2025-02-03 23:59"},
      {"+2 days 25:00", nullptr},
      {"tomorrow 10:00", nullptr},
      {"2 days 10:00", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    if (c.expected) {
      const QDateTime time = sample::sampleAppointmentTime(c.when, now);
      // QDateTime's equality compares instants and would accept the same instant in another time
      // spec, so the spec gets its own check.
      EXPECT_EQ(time.timeSpec(), Qt::UTC) << c.when;
      // Only the date and time of the parsed text are used, rebuilt as UTC, so the machine's own
      // time zone has no part in the result.
      EXPECT_EQ(time, QDateTime(local(c.expected).date(), local(c.expected).time(), Qt::UTC)) << c.when;
    } else {
      EXPECT_THROW(sample::sampleAppointmentTime(c.when, now), std::invalid_argument) << c.when;
    }
  }
}

TEST_F(SamplePatientTest, CareTeamIsTheDirectorysDoctors) {
  const Json team = http.get("/api/v1/patient/careteam", token).json()["care_team"];
  // The directory is read straight from the fixture, so the reply is compared with its source and
  // not with another reply.
  const Json directory = Json::parse(sample::directoryFixture("doctors.json").toStdString());
  // An empty team would pass the loop below without checking anything.
  ASSERT_FALSE(team.empty());
  for (const Json& doctor : team) {
    const auto found = std::find_if(directory.begin(), directory.end(),
                                    [&](const Json& d) { return d["provider_id"] == doctor["provider_id"]; });
    // This has to be fatal, because the next line dereferences the iterator.
    ASSERT_NE(found, directory.end()) << doctor["provider_id"];
    EXPECT_EQ((*found)["name"], doctor["name"]);
    EXPECT_EQ(doctor["on_my_careteam"], 1);
  }
}

TEST_F(SamplePatientTest, BookingsAreKeptWhileTheServerRuns) {
  const struct {
    const char* label;
    QByteArray body;
  } refused[] = {{"not JSON", "appointment"}, {"an array", "[]"}, {"a string", "\"x\""}, {"empty", ""}};
  // An array and a string are valid JSON and still get 400: a booking has to be an object.
  for (const auto& c : refused) {
    const HttpResponse r = http.post("/api/v1/patient/appointment", c.body, token);
    EXPECT_EQ(r.statusCode, 400) << c.label;
  }
  // The count is still the 12 of the fixtures, so the refused bodies left nothing behind.
  EXPECT_EQ(http.get("/api/v1/patient/appointments", token).json()["appointments"].size(), 12u);

  // The id is null because the server assigns it: the stored booking comes back as A-600001. The
  // doctor and location records are not sent either, and are looked up from provider_id and
  // location_id.
  Json booking = parseJson(R"({"appointment_id": null, "provider_id": "P2002", "epic_provider_id": "E50002",
      "provider_name": "Daniel Nguyen, MD, FACC", "appointment_date_time": "2031-01-15T18:30:00.000Z",
      "location_id": "L1007"})");
  const HttpResponse r = http.post("/api/v1/patient/appointment", QByteArray::fromStdString(booking.dump()), token);
  ASSERT_EQ(r.statusCode, 200);
  const Json list = r.json()["appointments"];
  // 12 from the fixtures and the new one, which is added at the end, so back() finds it.
  ASSERT_EQ(list.size(), 13u);
  EXPECT_EQ(list.back()["appointment_date_time"], "2031-01-15T18:30:00.000Z");
  EXPECT_EQ(list.back()["appointment_id"], "A-600001");
  EXPECT_EQ(list.back()["doctor"]["provider_id"], "P2002");
  EXPECT_EQ(list.back()["location"]["location_id"], "L1007");
  // A separate request shows that the booking was stored and not merely echoed in the POST reply.
  EXPECT_EQ(http.get("/api/v1/patient/appointments", token).json()["appointments"].size(), 13u);

  // Another server starts from the fixtures again.
  PatientServer other;
  ASSERT_TRUE(other.signIn());
  // The token is taken from webContext() after the other server's sign-in, since the fixture's
  // token was copied from the earlier one.
  EXPECT_EQ(RawClient(other.server.baseUrl())
                .get("/api/v1/patient/appointments", *webContext().accessToken.value)
                .json()["appointments"]
                .size(),
            12u);
}

}  // namespace
}  // namespace corvane::testing
