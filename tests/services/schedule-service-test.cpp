// The provider schedule service against an in-process sample back end: a schedule, an
// unknown doctor, replies that are not JSON objects, the reply forms, the query, the
// time-out and a transport failure.

#include "schedule-support.h"

#include "services/provider-schedule-service.h"
#include "net/http-client.h"

#include <QHostAddress>
#include <QTcpServer>

namespace corvane::testing {
namespace {

// Runs the provider schedule service against an in-process back end and sorts its outcomes into
// three kinds. A reply that reads gives a filled response, a failed request gives a response with
// only the doctor's id and a logged HttpException, and a reply that arrives but cannot be read
// throws. Tests script a reply for this path, fetch through the fixture, then look at the
// response, the log or the requests the server recorded. The fixture's client is shared with each
// service it builds, so a time-out set on the client applies to the next fetch.
const QString schedulePath = "/api/v1/scheduling/provider-schedule";

// Only the id changes. The locations stay those of vasquez(), and the service matches a schedule's
// departments against them.
Doctor doctorWithId(const QString& providerId) {
  Doctor d = vasquez();
  d.providerId = providerId;
  return d;
}

class ScheduleServiceTest : public ::testing::Test {
 protected:
  // Each call builds a new service around the same client. The service is a local, which is enough
  // because run() hands back the finished response before it goes out of scope.
  ProviderScheduleResponse fetch(const Doctor& doctor = vasquez()) {
    ProviderScheduleService service(client, backend.server.baseUrl());
    return run(service.getProviderSchedule(ProviderScheduleServiceParameters(doctor)));
  }
  // Gives the failure as text with its kind in front, or an empty string when the fetch does not
  // throw.
  std::string fetchFailure(const Doctor& doctor = vasquez()) {
    return failureOf([&] { fetch(doctor); });
  }

  PatientBackend backend;
  std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>(testNetwork());
};

TEST_F(ScheduleServiceTest, FetchesADoctorsSchedule) {
  // Started before the fetch so that the check further down can show that a successful one logs
  // nothing.
  LogCapture capture;
  const ProviderScheduleResponse r = fetch();
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.id, "P2009");
  ASSERT_TRUE(r.duration);
  EXPECT_TRUE(r.duration->endsWith("ms"));
  EXPECT_FALSE(r.errorMessage);
  ASSERT_TRUE(r.schedule);
  EXPECT_EQ(r.schedule->name, "Elena Vasquez, NP");
  ASSERT_EQ(r.schedule->departments.size(), 2);
  EXPECT_EQ(r.schedule->departments[0]->location->locationId, "L1011");
  EXPECT_EQ(r.schedule->departments[1]->location->locationId, "L1002");
  EXPECT_TRUE(loggedMessages(capture).isEmpty());

  const auto requests = backend.requestsTo(schedulePath);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].rawTarget, schedulePath + "?ID=P2009");
  EXPECT_EQ(requests[0].headers.value("accept"), "application/json");
  // The schedule is asked for without a bearer token, and no test here signs in.
  EXPECT_FALSE(requests[0].headers.contains("authorization"));
  // The request has the service's time-out (the client's default is longer).
  EXPECT_EQ(client->timeoutMs, ProviderScheduleService::requestTimeoutMs);
}

TEST_F(ScheduleServiceTest, AnUnknownDoctorGivesAResponseWithOnlyItsId) {
  LogCapture capture;
  // P9999 has no schedule on the server, which answers 404. The service logs that and returns
  // normally, so the caller sees it as a missing schedule, with no status to tell it from other
  // failed requests.
  const ProviderScheduleResponse r = fetch(doctorWithId("P9999"));
  EXPECT_EQ(r.id, "P9999");
  EXPECT_FALSE(r.schedule);
  EXPECT_FALSE(r.statusCode);
  EXPECT_FALSE(r.duration);
  EXPECT_FALSE(r.errorMessage);
  EXPECT_EQ(loggedMessages(capture), QStringList({"HttpException The request failed with status 404"}));
}

TEST_F(ScheduleServiceTest, RepliesThatAreNotJsonObjectsAreRefused) {
  const struct {
    sample::Reply reply;
    std::string expected;
  } cases[] = {
      {sample::Reply::text(200, "<html>Service unavailable</html>"),
       "other: Provider schedule reply for P2009 is not JSON"},
      {sample::Reply::text(200, "{\"schedule\": "), "other: Provider schedule reply for P2009 is not JSON"},
      {sample::Reply::json(200, Json::array({1, 2})),
       "other: Provider schedule reply for P2009 is not a JSON object but array"},
      {sample::Reply::json(200, "schedule"),
       "other: Provider schedule reply for P2009 is not a JSON object but string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    backend.server.script("GET", schedulePath, c.reply);
    EXPECT_EQ(fetchFailure(), c.expected);
    try {
      // The reply is fetched a second time to check the type of the exception, since the text
      // above does not show it. If nothing is thrown here the block passes, but the text
      // comparison has already covered that.
      fetch();
    } catch (const ProviderScheduleReplyError&) {
    } catch (...) {
      ADD_FAILURE() << "not a ProviderScheduleReplyError";
    }
  }
}

TEST_F(ScheduleServiceTest, ReplyForms) {
  struct Case {
    const char* why;
    sample::Reply reply;
    QString expected;  // the response's fields, or the failure
  };
  // Turns a response into one line with "-" for each unset field, so a single comparison also
  // catches a field that was set and should not be.
  const auto describe = [](const ProviderScheduleResponse& r) {
    return QString("id=%1 status=%2 duration=%3 error=%4 schedule=%5")
        .arg(r.id.value_or("-"), r.statusCode ? QString::number(*r.statusCode) : "-", r.duration.value_or("-"),
             r.errorMessage.value_or("-"), r.schedule ? "yes" : "no");
  };
  const Json reply = scheduleReply();
  // An empty body and null read like an empty object: status 200 and nothing else. Any 2xx status
  // is read, as 202 shows, while the 500 carries a full schedule that is ignored. A wrong type or
  // a missing key throws an error that gives the path to the value. L1001 is refused because it is
  // not among the locations of vasquez().
  const Case cases[] = {
      {"no schedule, with the server's texts",
       sample::Reply::json(200, Json::parse(R"({"duration": "0.5ms", "error": "No open scheduling"})")),
       "id=P2009 status=200 duration=0.5ms error=No open scheduling schedule=no"},
      {"an empty object", sample::Reply::json(200, Json::object()),
       "id=P2009 status=200 duration=- error=- schedule=no"},
      {"an empty body", sample::Reply::text(200, ""), "id=P2009 status=200 duration=- error=- schedule=no"},
      {"null", sample::Reply::json(200, nullptr), "id=P2009 status=200 duration=- error=- schedule=no"},
      {"an accepted status", sample::Reply::json(202, reply),
       "id=P2009 status=202 duration=1.234ms error=- schedule=yes"},
      {"a server error", sample::Reply::json(500, reply), "id=P2009 status=- duration=- error=- schedule=no"},
      {"an error text of another type", sample::Reply::json(200, Json::parse(R"({"error": 5})")),
       "JsonReadError: ProviderScheduleResponse.error: type must be string, but is number"},
      {"a schedule that does not read",
       sample::Reply::json(200,
                           withoutKey(reply, "/schedule/departments/0/specialties/0/visit_types/0/is_video_visit")),
       "JsonReadError: ProviderScheduleResponse.schedule.departments[0].specialties[0].visit_types[0].is_video_visit: "
       "required key is missing"},
      {"a department where the doctor does not practise",
       sample::Reply::json(200, withValue(reply, "/schedule/departments/0/location_id", "L1001")),
       "ScheduleLocationError: Failed to find location for ID: L1001 in provider locations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    backend.server.script("GET", schedulePath, c.reply);
    LogCapture capture;
    QString got;
    const std::string failure = failureOf([&] { got = describe(fetch()); });
    // An empty failure means that describe() ran and got is already set. Otherwise the error text
    // takes its place, and both are compared with expected in the same way.
    if (!failure.empty()) got = QString::fromStdString(failure);
    EXPECT_EQ(got, c.expected);
    const bool transportError = c.reply.status < 200 || c.reply.status > 299;
    // Checked in both directions: a status outside 200 to 299 must log an HttpException, and a
    // reply that merely fails to read must not.
    EXPECT_EQ(capture.logged("HttpException"), transportError);
  }
}

TEST_F(ScheduleServiceTest, TheProviderIdReachesTheServerAsOneQueryValue) {
  // The id holds characters that would change the URL if sent as they are: a bare & would end the
  // value at "12 34" and start a second ID parameter.
  const QString id = QString::fromUtf8("12 34&ID=5/é");
  backend.server.script("GET", schedulePath, sample::Reply::json(200, Json::object()));
  EXPECT_EQ(fetch(doctorWithId(id)).id, id);
  const auto requests = backend.requestsTo(schedulePath);
  ASSERT_EQ(requests.size(), 1);
  // The space becomes %20, & becomes %26, = becomes %3D and / becomes %2F. The é is two bytes in
  // UTF-8, so it gives %C3%A9.
  EXPECT_EQ(requests[0].rawTarget, schedulePath + "?ID=12%2034%26ID%3D5%2F%C3%A9");
  EXPECT_EQ(requests[0].query.queryItemValue("ID", QUrl::FullyDecoded), id);
  // The URL is only built here, with no request sent.
  EXPECT_EQ(ProviderScheduleServiceParameters(doctorWithId("12345")).providerScheduleURL("https://api.example"),
            "https://api.example/api/v1/scheduling/provider-schedule?ID=12345");
}

TEST_F(ScheduleServiceTest, TheBaseUrlIsReadAtEachRequest) {
  // The service is built while base holds an address other than the back end's. The lambda
  // captures base by reference, so the schedule arrives only if the service calls it at the
  // request and not on construction. base is declared first so that it outlives the service.
  QString base = "http://127.0.0.1:1";
  ProviderScheduleService service(client, [&base] { return base; });
  base = backend.server.baseUrl();
  const ProviderScheduleResponse r = run(service.getProviderSchedule(ProviderScheduleServiceParameters(vasquez())));
  EXPECT_TRUE(r.schedule);
}

TEST_F(ScheduleServiceTest, TimeOutsAndNoConnectionGiveAResponseWithOnlyItsId) {
  // A slow reply past the client's own, shorter time-out.
  client->timeoutMs = 300;
  sample::Reply slow = sample::Reply::json(200, scheduleReply());
  // Ten times the client's 300 ms, so the time-out comes well before the reply.
  slow.delayMs = 3000;
  backend.server.script("GET", schedulePath, slow);
  {
    LogCapture capture;
    const ProviderScheduleResponse r = fetch();
    EXPECT_FALSE(r.schedule);
    EXPECT_FALSE(r.statusCode);
    EXPECT_EQ(r.id, "P2009");
    // A time-out ends like a 404: a logged HttpException and a response with only the id, nothing
    // thrown.
    EXPECT_EQ(loggedMessages(capture), QStringList({"HttpException The request timed out"}));
    EXPECT_EQ(client->timeoutMs, 300) << "a shorter time-out of the client stays";
  }

  // Nothing listens.
  QTcpServer probe;
  // Port 0 lets the system pick a free port. Its number has to be read before close(), after which
  // a connection to it is refused.
  probe.listen(QHostAddress::LocalHost, 0);
  const QString closed = QString("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  LogCapture capture;
  // A new client is used because the fixture's still has the 300 ms time-out, and the closed port
  // should be what ends this request.
  ProviderScheduleService service(std::make_shared<HttpClient>(testNetwork()), closed);
  const ProviderScheduleResponse r = run(service.getProviderSchedule(ProviderScheduleServiceParameters(vasquez())));
  EXPECT_FALSE(r.schedule);
  EXPECT_FALSE(r.statusCode);
  // Only the number of messages is checked, as the text of a connection failure can differ between
  // systems.
  EXPECT_EQ(loggedMessages(capture).size(), 1);
}

}  // namespace
}  // namespace corvane::testing
