// What the app's networks promise their clients: no cookie is kept or sent, a request
// ends with its owner, and an aborted request says what ended it.

#include "server-fixture.h"
#include "signin-fixture.h"
#include "test-helpers.h"

#include "net/http-client.h"
#include "services/search-options-service.h"
#include "services/search-typeahead-service.h"
#include "web-context.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {

// A server that answers every request with headers announcing `bodyBytes` and then
// writes the body one byte every `dripMs`, and tells when the client hung up.
class DripServer : public QObject {
 public:
  DripServer(int bodyBytes, int dripMs) : bodyBytes_(bodyBytes), dripMs_(dripMs) {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }
  bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
  QString url() const { return QString("http://127.0.0.1:%1/drip").arg(server_.serverPort()); }
  int accepted = 0;
  int hungUp = 0;
  int bytesSent = 0;

 private:
  void serve(QTcpSocket* socket) {
    ++accepted;
    auto* timer = new QTimer(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, timer] {
      if (timer->isActive() || !socket->readAll().contains("\r\n\r\n")) return;
      socket->write(QString("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %1\r\n\r\n")
                        .arg(bodyBytes_)
                        .toLatin1());
      timer->start(dripMs_);
    });
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer] {
      socket->write("x");
      if (++bytesSent >= bodyBytes_) timer->stop();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      ++hungUp;
      socket->deleteLater();
    });
  }

  QTcpServer server_;
  int bodyBytes_;
  int dripMs_;
};

// The failure a finished request gave (empty when it succeeded).
template <typename Task>
std::optional<HttpException> failureOf(Task task) {
  try {
    run(std::move(task));
  } catch (const HttpException& e) {
    return e;
  }
  return std::nullopt;
}

// A page that keeps its own client, as a page that sends several requests would.
struct PageWithClient : QObject {
  std::unique_ptr<HttpClient> client;
};

// Collects Qt's own messages (from every thread) while it lives.
class QtMessages {
 public:
  QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::collect); }
  ~QtMessages() {
    qInstallMessageHandler(previous_);
    QMutexLocker lock(&mutex());
    lines().clear();
  }
  int count(const QString& text) const {
    QMutexLocker lock(&mutex());
    int n = 0;
    for (const QString& line : std::as_const(lines())) n += line.contains(text);
    return n;
  }

 private:
  static void collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&mutex());
    lines().append(message);
  }
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace

// A page that goes while its reply drips (10 s) ends the transfer at once: the server
// sees the connection closed, and the request fails as cancelled, not timed out.
TEST(RequestOwner, ARequestEndsWhenItsOwnerGoes) {
  DripServer drip(100, 100);
  ASSERT_TRUE(drip.listen());
  auto owner = std::make_unique<QObject>();
  HttpClient client(testNetwork(), owner.get());
  auto request = client.get(drip.url());
  ASSERT_TRUE(waitUntil([&] { return drip.bytesSent >= 3; }));
  QElapsedTimer sinceDrop;
  sinceDrop.start();
  owner.reset();
  ASSERT_TRUE(waitUntil([&] { return drip.hungUp == 1; }, 5000)) << "the transfer ran on after its owner went";
  EXPECT_LT(sinceDrop.elapsed(), 5000);
  EXPECT_LT(drip.bytesSent, 60) << "the body was sent to its end";
  const auto failure = failureOf(std::move(request));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), HttpException::Kind::cancelled);
  EXPECT_STREQ(failure->what(), "The request was cancelled");

  // A client whose owner has gone sends nothing more.
  const int accepted = drip.accepted;
  const auto refused = failureOf(client.get(drip.url()));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind(), HttpException::Kind::cancelled);
  EXPECT_EQ(drip.accepted, accepted);
}

// A page that keeps a client with an error hook may close while the client's request
// runs: the request ends as cancelled, and the hook still runs, with the client as the
// request took it when it started (whose owner has gone, so nothing is sent again).
TEST(RequestOwner, AClientWithAnErrorHookMayGoWithItsOwnerWhileItsRequestRuns) {
  DripServer drip(100, 100);
  ASSERT_TRUE(drip.listen());
  auto page = std::make_unique<PageWithClient>();
  page->client = std::make_unique<HttpClient>(testNetwork(), page.get());
  auto seen = std::make_shared<QStringList>();
  page->client->errorHook = [seen](HttpClient& client, HttpRequest request,
                                   HttpException error) -> QCoro::Task<std::optional<HttpResponse>> {
    seen->append(QString::fromUtf8(error.what()));
    co_return co_await client.sendRaw(std::move(request));
  };
  auto request = page->client->get(drip.url());
  ASSERT_TRUE(waitUntil([&] { return drip.bytesSent >= 2; }));
  page.reset();
  const auto failure = failureOf(std::move(request));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), HttpException::Kind::cancelled);
  EXPECT_STREQ(failure->what(), "The request was cancelled");
  EXPECT_EQ(*seen, QStringList{"The request was cancelled"});
  EXPECT_EQ(drip.accepted, 1) << "sent again for an owner that has gone";
}

// Requests aborted at every stage (queued, waiting for the headers, while the body
// comes) by a closed network or an owner that went end as cancelled and leave nothing
// on Qt's log.
TEST(RequestOwner, AbortedRequestsLeaveNoWarning) {
  DripServer drip(200, 20);
  ASSERT_TRUE(drip.listen());
  QtMessages messages;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const bool closeTheNetwork = round % 2 == 0;
    auto network = Network::open();
    auto owner = std::make_unique<QObject>();
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::vector<QCoro::Task<HttpResponse>> requests;
    for (int i = 0; i < 8; ++i) {
      clients.push_back(std::make_unique<HttpClient>(network, owner.get()));
      requests.push_back(clients.back()->get(drip.url()));
    }
    QTest::qWait(round * 10);  // 0 to 290 ms
    if (closeTheNetwork)
      network->close();
    else
      owner.reset();
    for (auto& request : requests) {
      const auto failure = failureOf(std::move(request));
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->kind(), HttpException::Kind::cancelled);
    }
  }
  EXPECT_EQ(messages.count("device not open"), 0);
}

// Closing a network ends its requests as "session has ended", whatever stage they are at.
TEST(RequestOwner, ClosingTheNetworkNamesTheEndedSession) {
  DripServer drip(100, 100);
  ASSERT_TRUE(drip.listen());
  auto network = Network::open();
  HttpClient client(network);
  auto running = client.get(drip.url());
  ASSERT_TRUE(waitUntil([&] { return drip.bytesSent >= 1; }));
  auto queued = client.get(drip.url());  // started, not yet sent when the network closes
  network->close();
  for (auto* task : {&running, &queued}) {
    const auto failure = failureOf(std::move(*task));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), HttpException::Kind::cancelled);
    EXPECT_STREQ(failure->what(), "The request's session has ended");
  }
  ASSERT_TRUE(waitUntil([&] { return drip.hungUp >= 1; }, 5000));
  const auto later = failureOf(client.get(drip.url()));
  ASSERT_TRUE(later);
  EXPECT_STREQ(later->what(), "The request's session has ended");
}

namespace {

class CookieTest : public SignInFixture {
 protected:
  // Every request of the journal went without a Cookie header.
  void expectNoCookieSent() {
    for (const auto& entry : server.journal()) {
      EXPECT_FALSE(entry.headers.contains("cookie"))
          << entry.path.toStdString() << ": " << entry.headers.value("cookie").toStdString();
    }
  }
};

}  // namespace

// A reply that sets a cookie (a search, a picture host, the sign-in itself) is never
// answered with that cookie: not on the app's network, not on the session's, not after
// a sign-out.
TEST_F(CookieTest, NoNetworkKeepsOrSendsACookie) {
  Reply withCookie = Reply::json(200, {{"ok", true}});
  withCookie.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "tracker=abc123; Path=/"));
  withCookie.headers.append(std::pair<QByteArray, QByteArray>("Set-Cookie", "session=xyz; Path=/; HttpOnly"));
  server.script("GET", "/cookie", withCookie);
  server.route("GET", "/api/v1/patient/info", [](const sample::Request&) { return Reply::json(200, {{"ok", true}}); });

  HttpClient app(webContext().network());
  run(app.get(server.baseUrl() + "/cookie"));
  run(app.get(server.baseUrl() + "/cookie"));

  storeValidPair();
  auto session = webContext().authenticatedClient();
  run(session->get(server.baseUrl() + "/cookie"));
  run(session->get(server.baseUrl() + "/api/v1/patient/info"));
  run(app.get(server.baseUrl() + "/api/v1/patient/info"));

  run(webContext().logout(nullptr));
  ASSERT_TRUE(run(webContext().login(settings.userName, settings.password)));
  auto next = webContext().authenticatedClient();
  run(next->get(server.baseUrl() + "/api/v1/patient/info"));

  EXPECT_GE(server.journal().size(), 4);
  expectNoCookieSent();
}

// A 401 from another host, reached through the session's client, is that host's answer:
// passed on as the 401 it is (no refresh, no "session has ended").
TEST_F(CookieTest, A401FromAnotherOriginIsPassedOnAsItIs) {
  sample::SampleServer elsewhere;
  elsewhere.script("GET", "/private", Reply::json(401, {{"error", "unauthorized"}}));
  ASSERT_TRUE(elsewhere.listen());
  storeValidPair();
  auto client = webContext().authenticatedClient();
  const auto failure = failureOf(client->get(elsewhere.baseUrl() + "/private"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), HttpException::Kind::badStatus);
  EXPECT_EQ(failure->statusCode(), 401);
  EXPECT_FALSE(elsewhere.journal().front().headers.contains("authorization")) << "the token left its host";
  EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate/refresh").isEmpty()) << "a foreign 401 refreshed the pair";
}

// A client made for an owner that has gone already (a page closed before its request
// was made) sends nothing, whoever makes it: each of its requests is cancelled at once.
TEST_F(CookieTest, AClientForAnOwnerThatHasGoneSendsNothing) {
  storeValidPair();
  const auto apiBaseUrl = [] { return webContext().environment().apiBaseUrl(); };
  const auto expectCancelled = [](QCoro::Task<HttpResponse> request) {
    const auto failure = failureOf(std::move(request));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), HttpException::Kind::cancelled);
    EXPECT_STREQ(failure->what(), "The request was cancelled");
  };
  struct Case {
    const char* name;
    // Makes a request for `owner`, which is alive when this is called and gone before
    // anything is sent.
    std::function<void(std::unique_ptr<QObject>& owner)> request;
  };
  const Case cases[] = {
      {"a plain client",
       [&](std::unique_ptr<QObject>& owner) {
         const QPointer<QObject> gone(owner.get());
         owner.reset();
         HttpClient client(webContext().network(), gone);
         expectCancelled(client.get(server.baseUrl() + "/api/v1/anything"));
       }},
      {"the session's client",
       [&](std::unique_ptr<QObject>& owner) {
         const QPointer<QObject> gone(owner.get());
         owner.reset();
         auto client = webContext().auth().authenticatedClient(gone);
         expectCancelled(client->get(server.baseUrl() + "/api/v1/patient/info"));
       }},
      {"the type-ahead",
       [&](std::unique_ptr<QObject>& owner) {
         const QPointer<QObject> gone(owner.get());
         owner.reset();
         TypeaheadService service(apiBaseUrl, webContext().network(), gone);
         EXPECT_TRUE(run(service.getTypeaheadSuggestions(TypeaheadParameters("smith", true, false))).isEmpty());
       }},
      {"the search options",
       [&](std::unique_ptr<QObject>& owner) {
         SearchOptionsService service(apiBaseUrl, webContext().network(), owner.get());
         owner.reset();
         EXPECT_THROW(run(service.getSearchOptions()), std::exception);
       }},
      {"the patient's records",
       [&](std::unique_ptr<QObject>& owner) {
         PatientService service = webContext().patientService(owner.get());
         owner.reset();
         EXPECT_THROW(run(service.getPatient()), std::exception);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearJournal();
    auto owner = std::make_unique<QObject>();
    c.request(owner);
    for (const auto& entry : server.journal()) ADD_FAILURE() << "sent " << entry.path.toStdString();
  }
}
