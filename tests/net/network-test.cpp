// What the app's networks promise their clients: no cookie is kept or sent, a request
// ends with its owner, and an aborted request says what ended it.

#include "server-fixture.h"
#include "signin-fixture.h"
#include "test-helpers.h"

#include "net/http-client.h"
#include "web-context.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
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
