// A session's token pair never reaches another host and never outlives sign-out:
// what the session started before a sign-out or a change of host (a request on its
// way, a refresh waiting for its reply) can neither store nor use a pair afterwards.
// The back ends hold their replies so the races happen in the order a test chooses.

#include "signin-fixture.h"

#include "net/http-client.h"

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {

const QString kPatientInfo = QStringLiteral("/api/v1/patient/info");
const QString kRefresh = QStringLiteral("/api/v1/authenticate/refresh");

// A patient route that accepts only a bearer token the server issued.
void protectedRoute(sample::SampleServer& server) {
  server.route("GET", kPatientInfo, [](const sample::Request& r) {
    if (!sample::authorizedPatientId(r)) return Reply::json(401, {{"error", "unauthorized"}});
    return Reply::json(200, {{"ok", true}});
  });
}

class SessionRacesTest : public SignInFixture {
 protected:
  void SetUp() override {
    SignInFixture::SetUp();
    protectedRoute(server);
    sample::registerAuthRoutes(other, settings);
    protectedRoute(other);
    ASSERT_TRUE(other.listen());
  }

  void expectNothingStored() {
    EXPECT_FALSE(platform->secrets.contains("token"));
    EXPECT_FALSE(platform->secrets.contains("refreshToken"));
    EXPECT_FALSE(platform->secrets.contains("token_api_host"));
    EXPECT_FALSE(webContext().accessToken.value.has_value());
    EXPECT_FALSE(webContext().refreshToken.value.has_value());
  }

  // Lets whatever is still under way run for a while.
  static void settle(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // Signs out, points the app at the other back end and signs in there; the other
  // host's bearer token.
  QString signOutAndSignInAtTheOtherHost() {
    run(webContext().logout(nullptr));
    webContext().environment().setApiBaseUrl(other.baseUrl());
    EXPECT_TRUE(run(webContext().login(settings.userName, settings.password)));
    return webContext().accessToken.value.value_or(QString());
  }

  // Requests to `server` that carried `token` anywhere in their headers or body.
  static int requestsCarrying(const sample::SampleServer& server, const QString& token) {
    int count = 0;
    for (const auto& entry : server.journal()) {
      bool carries = entry.body.contains(token.toUtf8());
      for (const QString& value : entry.headers) carries = carries || value.contains(token);
      count += carries;
    }
    return count;
  }

  sample::SampleServer other;
};

}  // namespace

TEST_F(SessionRacesTest, ARefreshOnItsWayAtSignOutStoresNothingAndItsRequestIsNotSentAgain) {
  storeValidPair();
  webContext().accessToken.value = "refused.by.the.server";  // the request comes back 401
  server.hold("POST", kRefresh);
  auto client = webContext().authenticatedClient();
  QCoro::Task<HttpResponse> request = client->get(server.baseUrl() + kPatientInfo);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));

  run(webContext().logout(nullptr));
  server.releaseHeld();
  EXPECT_THROW(run(std::move(request)), HttpException);
  settle();

  expectNothingStored();
  EXPECT_FALSE(webContext().isValidContext());
  EXPECT_EQ(requestsTo(server, kPatientInfo).size(), 1) << "the request must not be sent again";
}

// A page that keeps the session's client may close while a 401 of its request waits
// for the refresh: the refresh is kept, and the request ends as cancelled without being
// sent again (the client it would go through has gone with the page).
TEST_F(SessionRacesTest, A401WhoseRefreshIsAwaitedWhileItsClientGoesIsNotSentAgain) {
  storeValidPair();
  webContext().accessToken.value = "refused.by.the.server";  // the request comes back 401
  server.hold("POST", kRefresh);
  struct Page : QObject {
    std::unique_ptr<HttpClient> client;
  };
  auto page = std::make_unique<Page>();
  page->client = webContext().auth().authenticatedClient(page.get());
  QCoro::Task<HttpResponse> request = page->client->get(server.baseUrl() + kPatientInfo);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));

  page.reset();
  server.releaseHeld();
  try {
    run(std::move(request));
    ADD_FAILURE() << "the request of a page that went gave a reply";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpException::Kind::cancelled);
    EXPECT_STREQ(e.what(), "The request was cancelled");
  }
  settle();
  EXPECT_EQ(requestsTo(server, kPatientInfo).size(), 1) << "sent again for a page that has gone";
  EXPECT_TRUE(webContext().isValidContext()) << "the refresh is the session's, not the page's";
}

TEST_F(SessionRacesTest, ARequestOfTheFormerHostNeverCarriesThePairOfTheNextOne) {
  // Both orders of the race: the 401 comes back after the next sign-in, or it came
  // before the sign-out and its refresh is still waiting for the reply.
  struct Case {
    const char* name;
    QString held;
    QString method;
  };
  const Case cases[] = {
      {"the 401 arrives after the next sign-in", kPatientInfo, "GET"},
      {"the refresh answers after the next sign-in", kRefresh, "POST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetApp();
    other.clearJournal();
    storeValidPair();
    webContext().accessToken.value = "refused.by.the.server";
    server.hold(c.method, c.held);
    auto client = webContext().authenticatedClient();
    QCoro::Task<HttpResponse> request = client->get(server.baseUrl() + kPatientInfo);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));

    const QString otherToken = signOutAndSignInAtTheOtherHost();
    ASSERT_FALSE(otherToken.isEmpty());
    int sessionsEnded = 0;
    const auto watch = QObject::connect(&webContext().auth(), &AuthSession::sessionEnded, [&] { ++sessionsEnded; });
    server.releaseHeld();
    EXPECT_THROW(run(std::move(request)), HttpException);
    settle();
    QObject::disconnect(watch);

    EXPECT_EQ(requestsCarrying(server, otherToken), 0) << "the other host's token reached the former host";
    EXPECT_EQ(requestsTo(server, kPatientInfo).size(), 1) << "nothing is sent again to the former host";
    // The session at the other host is left as it is.
    EXPECT_EQ(sessionsEnded, 0);
    EXPECT_EQ(webContext().accessToken.value, otherToken);
    EXPECT_EQ(platform->secrets.value("token"), otherToken);
    EXPECT_EQ(platform->secrets.value("token_api_host"), other.baseUrl());
    server.clearJournal();
  }
}

TEST_F(SessionRacesTest, TheBearerTokenGoesOnlyToTheSessionsHost) {
  storeValidPair();
  const QString token = *webContext().accessToken.value;
  auto client = webContext().authenticatedClient();
  server.script("GET", "/here", Reply::json(200, {}));
  EXPECT_EQ(run(client->get(server.baseUrl() + "/here")).statusCode, 200);
  // The same client asked for another origin (another port of this machine) sends no token.
  other.script("GET", "/elsewhere", Reply::json(200, {}));
  EXPECT_EQ(run(client->get(other.baseUrl() + "/elsewhere")).statusCode, 200);
  ASSERT_EQ(other.journal().size(), 1);
  EXPECT_FALSE(other.journal().first().headers.contains("authorization"));
  EXPECT_EQ(requestsCarrying(other, token), 0);
  EXPECT_EQ(requestsTo(server, "/here").first().headers.value("authorization"), "Bearer " + token);
}

TEST_F(SessionRacesTest, ASignInOnItsWayAtSignOutIsNotKept) {
  server.hold("POST", "/api/v1/authenticate");
  QCoro::Task<SignInOutcome> signIn = webContext().loginWithOutcome(settings.userName, settings.password);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
  run(webContext().logout(nullptr));
  server.releaseHeld();
  EXPECT_EQ(run(std::move(signIn)), SignInOutcome::sessionClosed);
  settle();
  expectNothingStored();
}

TEST_F(SessionRacesTest, SignOutEndsEveryRequestOfTheSessionAndLaterOnesSendNothing) {
  storeValidPair();
  server.hold("GET", kPatientInfo);
  std::vector<std::unique_ptr<HttpClient>> clients;
  std::vector<QCoro::Task<HttpResponse>> requests;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(webContext().authenticatedClient());
    requests.push_back(clients.back()->get(server.baseUrl() + kPatientInfo));
  }
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 3; }));
  run(webContext().logout(nullptr));
  // Every one ends with an error at once, none waits for the held replies.
  for (auto& request : requests) EXPECT_THROW(run(std::move(request)), HttpException);
  server.releaseHeld();

  // A client of the ended session sends nothing.
  server.clearJournal();
  try {
    run(clients.front()->get(server.baseUrl() + kPatientInfo));
    ADD_FAILURE() << "a client of an ended session sent its request";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.kind(), HttpException::Kind::cancelled);
    EXPECT_STREQ(e.what(), "The request's session has ended");
  }
  EXPECT_TRUE(server.journal().isEmpty());
}

TEST(NetworkClose, ClosingANetworkAbortsItsRequestsAndRefusesNewOnes) {
  sample::SampleServer server;
  server.route("GET", "/slow", [](const sample::Request&) { return Reply::json(200, {}); });
  server.hold("GET", "/slow");
  ASSERT_TRUE(server.listen());
  const int networksBefore = Network::liveInstances();
  {
    auto network = Network::open();
    HttpClient client(network);
    QCoro::Task<HttpResponse> request = client.get(server.baseUrl() + "/slow");
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_FALSE(network->isClosed());
    network->close();
    EXPECT_TRUE(network->isClosed());
    EXPECT_THROW(run(std::move(request)), HttpException);
    EXPECT_THROW(run(client.get(server.baseUrl() + "/slow")), HttpException);
  }
  EXPECT_EQ(Network::liveInstances(), networksBefore) << "a closed network outlived its clients";
  EXPECT_EQ(server.journal().size(), 1);
  server.releaseHeld();
}

// The session goes (the web context is reset) while a sign-in and a refresh wait for
// their replies: both end as closed sessions, touching nothing of the session that has
// gone, and the replies that come afterwards are taken by nobody.
TEST_F(SessionRacesTest, ResettingTheContextWhileASignInAndARefreshAreHeldEndsBothSafely) {
  storeValidPair();
  server.hold("POST", "/api/v1/authenticate");
  server.hold("POST", kRefresh);
  auto signIn = webContext().loginWithOutcome(settings.userName, settings.password);
  auto refresh = webContext().refreshLogin();
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 2; }));
  platform->secrets.clear();
  resetWebContext();
  EXPECT_EQ(run(std::move(signIn)), SignInOutcome::sessionClosed);
  EXPECT_FALSE(run(std::move(refresh)));
  server.releaseHeld();
  settle();
  expectNothingStored();
}
