/*
 * Checks the sample back end's HTTP server over real sockets: routes, scripted replies, the
 * request journal, connection handling and the brand configuration, and then the port setting read
 * from the environment. The fixture gives its tests a listening server and a Qt network client;
 * requests go through that client, or as raw bytes where the exact text on the wire matters.
 * Waiting is done by running the event loop until a condition holds, so replies and socket signals
 * arrive only while a test waits. Routes and scripts are installed on the server before the
 * request they answer, and the journal is read afterwards.
 */
#include "sample-backend-test-support.h"
#include "sample-server.h"
#include "sample-settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace corvane::sample;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

using namespace corvane::sample::testing;

// Sends raw bytes on a fresh connection and collects everything the server
// writes until it closes the connection (or `timeoutMs` passes).
QByteArray rawExchange(quint16 port, const QByteArray& request, int timeoutMs = 5000) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  // This blocks without the event loop. On failure a marker text comes back instead of a reply, so
  // a caller comparing the result with an expected response fails with a readable difference.
  if (!socket.waitForConnected(2000)) return "not connected";
  socket.write(request);
  QByteArray received;
  // Connecting after the write misses nothing: the reply is delivered by the event loop, which
  // first runs in the wait below.
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
  // The result is ignored because a timeout is a valid outcome: the caller then gets whatever has
  // arrived, which is nothing when the server still waits for the rest of a request.
  waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
  return received + socket.readAll();
}

// Shared base of the server tests. Each test gets its own fixture object, so routes, scripts and
// journal entries do not carry over from one test to the next.
class SampleServerTest : public ::testing::Test {
 protected:
  // The application object has to exist before the server and network manager members are
  // constructed. That happens before SetUp runs, so creating it there would be too late.
  static void SetUpTestSuite() { ensureApplication(); }

  // A fatal failure here makes the test framework skip the test body, so no test runs against a
  // server that is not listening.
  void SetUp() override { ASSERT_TRUE(server.listen()); }

  // Sends a request and returns without waiting, so that several can be under way at once. Pass
  // each result to finish() to wait for it and collect the outcome.
  QNetworkReply* start(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                       const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
    // The target has to be percent-encoded already. Parsing it as encoded text keeps escapes such
    // as %2B as written, which the journal test relies on when it compares the raw target.
    QNetworkRequest request(QUrl::fromEncoded((server.baseUrl() + pathAndQuery).toLatin1(), QUrl::StrictMode));
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    return nam.sendCustomRequest(request, method, body);
  }

  // Waits for a reply and collects its result. Call it once per reply, since readAll() empties the
  // body. Without `since`, the elapsed time counts from this call; with it, from the caller's own
  // start, which is what parallel requests need. A timeout is recorded as a failure, but the
  // function still returns what is there.
  Fetched finish(QNetworkReply* reply, const QElapsedTimer* since = nullptr) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); })) << "no reply in time";
    return {reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute), reply->readAll(), reply,
            (since ? *since : timer).elapsed()};
  }

  Fetched fetch(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
    return finish(start(method, pathAndQuery, body, headers));
  }

  // Declared before the network manager and so destroyed after it: the client's connections and
  // replies are gone before the server goes.
  SampleServer server;
  QNetworkAccessManager nam;
};

// --- listening --------------------------------------------------------------

TEST_F(SampleServerTest, ListensOnLoopbackOnly) {
  EXPECT_NE(server.port(), 0);
  EXPECT_EQ(server.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(server.port()));

  QList<QHostAddress> others{QHostAddress(QHostAddress::LocalHostIPv6)};
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) others.append(address);
  }
  for (const QHostAddress& address : std::as_const(others)) {
    QTcpSocket socket;
    socket.connectToHost(address, server.port());
    // A refused connection and one that stays unanswered for two seconds both count as not
    // reachable.
    EXPECT_FALSE(socket.waitForConnected(2000)) << address.toString().toStdString();
  }

  // Asking for a port that is in use has to be reported through the return value, which is what
  // SetUp checks as well.
  SampleServer second;
  EXPECT_FALSE(second.listen(server.port())) << "port already taken";
}

// --- routes and the 404 fallback --------------------------------------------

TEST_F(SampleServerTest, RouteHandlerSeesTheRequestAndItsReplyIsSent) {
  // The handler copies the request out, so the checks can run after the reply has come back and
  // the handler's argument is gone.
  Request seen;
  server.route(u"POST"_s, u"/api/v1/echo"_s, [&seen](const Request& request) {
    seen = request;
    auto reply = Reply::json(201, {{"got", request.body.toStdString()}});
    reply.headers.append(std::pair<QByteArray, QByteArray>("X-Extra", "yes"));
    return reply;
  });

  const Fetched fetched = fetch("POST", u"/api/v1/echo?name=J%C3%B6rg%20M&x=a%2Bb"_s, "hello",
                                {{"X-Trace", "abc"}, {"Content-Type", "text/plain"}});

  EXPECT_EQ(fetched.error, QNetworkReply::NoError);
  EXPECT_EQ(fetched.status.toInt(), 201);
  EXPECT_EQ(fetched.json(), ordered_json({{"got", "hello"}}));
  EXPECT_EQ(fetched.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(fetched.header("X-Extra"), "yes");

  EXPECT_EQ(seen.method, u"POST"_s);
  EXPECT_EQ(seen.path, u"/api/v1/echo"_s);
  // The query keeps its escapes until an item is read fully decoded: %C3%B6 is the UTF-8 form of ö
  // and %20 a space, so J%C3%B6rg%20M reads as "Jörg M".
  EXPECT_EQ(seen.query.queryItemValue(u"name"_s, QUrl::FullyDecoded), u"Jörg M"_s);
  EXPECT_EQ(seen.query.queryItemValue(u"x"_s, QUrl::FullyDecoded), u"a+b"_s);
  // Sent as X-Trace but looked up in lower case, the form in which the server stores header names.
  EXPECT_EQ(seen.headers.value(u"x-trace"_s), u"abc"_s);
  EXPECT_EQ(seen.body, "hello");
}

TEST_F(SampleServerTest, UnknownRoutesAnswer404) {
  server.route(u"GET"_s, u"/api/v1/known"_s, [](const Request&) { return Reply::text(200, u"ok"_s); });

  // Each case misses the known route in one respect: another path, another method, a trailing
  // slash. The last one shows that the brand configuration's address is no prefix match either.
  struct Case {
    const char* method;
    const char* path;
  } cases[] = {
      {"GET", "/api/v1/unknown"},
      {"POST", "/api/v1/known"},  // route exists for another method
      {"GET", "/api/v1/known/"},  // paths match exactly
      {"GET", "/config/brands.json/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const Fetched fetched = fetch(c.method, QString::fromLatin1(c.path));
    EXPECT_EQ(fetched.status.toInt(), 404);
    EXPECT_EQ(fetched.json(), ordered_json({{"error", "not found"}}));
  }
  // The exact method and path still answer, so the 404s above come from the requests and not from
  // a route that was never installed.
  EXPECT_EQ(fetch("GET", u"/api/v1/known"_s).body, "ok");
}

TEST_F(SampleServerTest, HandlerExceptionBecomes500) {
  // The parser throws on malformed input, and the handler lets the exception through to the
  // server.
  server.route(u"POST"_s, u"/api/v1/parse"_s, [](const Request& request) {
    return Reply::json(200, ordered_json::parse(request.body.toStdString()));
  });

  const Fetched fetched = fetch("POST", u"/api/v1/parse"_s, "{not json");
  EXPECT_EQ(fetched.status.toInt(), 500);
  EXPECT_TRUE(fetched.json().contains("error"));
  // The same route answers valid input afterwards, so an exception costs one reply and not the
  // server or the route.
  EXPECT_EQ(fetch("POST", u"/api/v1/parse"_s, R"({"a":1})").json(), ordered_json({{"a", 1}}));
}

// --- scripted replies -------------------------------------------------------

TEST_F(SampleServerTest, ScriptsReplaceTheReply) {
  // This route stays installed for all cases. Its body tells whether a script or the route has
  // answered.
  server.route(u"GET"_s, u"/api/v1/a"_s, [](const Request&) { return Reply::json(200, {{"real", true}}); });

  // `method` and `path` say where the script is installed, `requestMethod` what is then sent. They
  // differ only in the last case: a script for "post" leaves GET alone, so the route answers 200
  // with {"real":true}.
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    Reply scripted;
    const char* requestMethod;
    int status;
    QByteArray body;
    std::pair<QByteArray, QByteArray> header;
  } cases[] = {
      {"status and body over the route",
       "GET",
       "/api/v1/a",
       Reply::json(503, {{"error", "down"}}),
       "GET",
       503,
       R"({"error":"down"})",
       {"Content-Type", "application/json; charset=utf-8"}},
      {"own headers",
       "GET",
       "/api/v1/a",
       Reply{200, "raw", {{"X-Scripted", "1"}}},
       "GET",
       200,
       "raw",
       {"X-Scripted", "1"}},
      {"path without a route",
       "GET",
       "/api/v1/none",
       Reply::text(202, u"queued"_s),
       "GET",
       202,
       "queued",
       {"Content-Type", "text/plain; charset=utf-8"}},
      {"method is part of the key",
       "post",
       "/api/v1/a",
       Reply::text(500, u"no"_s),
       "GET",
       200,
       R"({"real":true})",
       {"Content-Type", "application/json; charset=utf-8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed between cases, because they share a path: the GET script of "own headers" would
    // otherwise answer the request of the last case with "raw" instead of letting the route
    // answer.
    server.clearScripts();
    server.script(QString::fromLatin1(c.method), QString::fromLatin1(c.path), c.scripted);
    const Fetched fetched = fetch(c.requestMethod, QString::fromLatin1(c.path));
    EXPECT_EQ(fetched.status.toInt(), c.status);
    EXPECT_EQ(fetched.body, c.body);
    EXPECT_EQ(fetched.header(c.header.first.constData()), c.header.second);
  }
}

TEST_F(SampleServerTest, ScriptTimesCountsRequests) {
  server.route(u"GET"_s, u"/api/v1/a"_s, [](const Request&) { return Reply::text(200, u"route"_s); });
  // Sends the requests one after the other, each only when the previous one is finished, so the
  // list shows in which order scripts are used up.
  const auto statuses = [this](int count) {
    QList<int> result;
    for (int i = 0; i < count; ++i) result.append(fetch("GET", u"/api/v1/a"_s).status.toInt());
    return result;
  };

  // A count of 2 covers two requests. The third falls through to the route and gets 200.
  server.script(u"GET"_s, u"/api/v1/a"_s, Reply::text(500, u"x"_s), 2);
  EXPECT_EQ(statuses(3), QList<int>({500, 500, 200}));

  // Without a count the script answers until it is cleared, so three requests in a row all get
  // 401.
  server.script(u"GET"_s, u"/api/v1/a"_s, Reply::text(401, u"x"_s));
  EXPECT_EQ(statuses(3), QList<int>({401, 401, 401}));
  server.clearScripts();
  EXPECT_EQ(statuses(1), QList<int>({200}));

  server.script(u"GET"_s, u"/api/v1/a"_s, Reply::text(401, u"x"_s), 5);
  // Scripts for one method and path do not queue up. After the single 503 the next request gets
  // the route's 200, not one of the five 401s scripted before.
  server.script(u"GET"_s, u"/api/v1/a"_s, Reply::text(503, u"x"_s), 1);  // replaces
  EXPECT_EQ(statuses(2), QList<int>({503, 200}));

  server.script(u"GET"_s, u"/api/v1/a"_s, Reply::text(401, u"x"_s));
  // With a count of 0 the reply passed in is never sent; the call only takes the 401 script away.
  server.script(u"GET"_s, u"/api/v1/a"_s, Reply{}, 0);  // removes
  EXPECT_EQ(statuses(1), QList<int>({200}));
}

TEST_F(SampleServerTest, ScriptedDelayHoldsTheReply) {
  Reply slow = Reply::json(200, {{"slow", true}});
  slow.delayMs = 300;
  server.script(u"GET"_s, u"/api/v1/slow"_s, slow);

  const Fetched fetched = fetch("GET", u"/api/v1/slow"_s);
  EXPECT_EQ(fetched.status.toInt(), 200);
  EXPECT_EQ(fetched.json(), ordered_json({{"slow", true}}));
  // Ten milliseconds less than the scripted 300 leave room for timer rounding.
  EXPECT_GE(fetched.elapsedMs, 290);
}

TEST_F(SampleServerTest, DroppedConnectionIsAnErrorNotAReply) {
  server.route(u"GET"_s, u"/api/v1/a"_s, [](const Request&) { return Reply::text(200, u"route"_s); });
  ASSERT_EQ(fetch("GET", u"/api/v1/a"_s).status.toInt(), 200);  // leaves a kept-alive connection

  // Covers a drop as soon as the request is in and one after a wait.
  for (const int delayMs : {0, 200}) {
    SCOPED_TRACE(delayMs);
    Reply dropped;
    dropped.drop = true;
    dropped.delayMs = delayMs;
    server.script(u"GET"_s, u"/api/v1/a"_s, dropped);
    // Cleared in each round, so that the count below cannot be satisfied by the request of an
    // earlier round.
    server.clearJournal();

    const Fetched fetched = fetch("GET", u"/api/v1/a"_s);
    EXPECT_NE(fetched.error, QNetworkReply::NoError);
    // The status attribute is set only from a received HTTP reply. An invalid value therefore
    // tells a dropped connection from an error status such as 500.
    EXPECT_FALSE(fetched.status.isValid());
    EXPECT_TRUE(fetched.body.isEmpty());
    EXPECT_GE(fetched.elapsedMs, delayMs - 10);
    EXPECT_GE(server.journal().size(), 1);  // Qt's client may resend after a drop
  }

  server.clearScripts();
  // Dropping connections leaves the server able to accept new ones and to use its routes again.
  EXPECT_EQ(fetch("GET", u"/api/v1/a"_s).body, "route");
}

TEST_F(SampleServerTest, DelayedRequestsRunInParallel) {
  Reply slow = Reply::text(200, u"slow"_s);
  slow.delayMs = 500;
  server.script(u"GET"_s, u"/api/v1/slow"_s, slow);
  server.script(u"GET"_s, u"/api/v1/fast"_s, Reply::text(200, u"fast"_s));

  // One clock, started before the three requests, is used for all of them. Timing each finish() by
  // itself would leave out the time spent waiting for the others.
  QElapsedTimer timer;
  timer.start();
  QNetworkReply* first = start("GET", u"/api/v1/slow"_s);
  QNetworkReply* second = start("GET", u"/api/v1/slow"_s);
  QNetworkReply* fast = start("GET", u"/api/v1/fast"_s);

  // The fast request was started last but is awaited first. The slow ones make progress during
  // this wait, since it runs the same event loop.
  const Fetched fastDone = finish(fast, &timer);
  EXPECT_EQ(fastDone.body, "fast");
  // The limit lies below the slow replies' 500 ms, so a fast reply queued behind one of them would
  // fail here.
  EXPECT_LT(fastDone.elapsedMs, 400) << "a delayed reply held up another request";
  const Fetched firstDone = finish(first, &timer);
  const Fetched secondDone = finish(second, &timer);
  EXPECT_EQ(firstDone.body, "slow");
  EXPECT_EQ(secondDone.body, "slow");
  EXPECT_GE(firstDone.elapsedMs, 490);
  // Side by side, both delays end after about 500 ms; one after the other they would take at least
  // 1000 ms. The limit of 900 lies between the two.
  EXPECT_LT(secondDone.elapsedMs, 900) << "delays ran one after the other";
}

// --- the journal ------------------------------------------------------------

TEST_F(SampleServerTest, JournalRecordsRequestsAsSent) {
  // The spy has to exist before the first request, because it records only signals emitted after
  // its construction.
  QSignalSpy spy(&server, &SampleServer::requestReceived);
  const QDateTime before = QDateTime::currentDateTimeUtc();
  // The length is given because the body contains a zero byte, where a plain C string would end:
  // seven characters of JSON, the zero byte and 0xff make 9. The body has to come through as
  // bytes, not as text.
  const QByteArray body("{\"k\":1}\0\xff", 9);

  fetch("POST", u"/api/v1/provider-search/typeahead?q=Smith%20%26%20Jones&x=a%2Bb+c"_s, body,
        {{"X-Custom-Header", "Yes"}, {"Content-Type", "application/json"}});
  // A raw client: lower-case escapes and escaped unreserved characters stay as sent.
  rawExchange(server.port(), "GET /a%7e/b%2fc?x=%7e&y HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");

  const QList<JournalEntry> journal = server.journal();
  // Fatal on a mismatch, since the entries are accessed by index below.
  ASSERT_EQ(journal.size(), 2);

  const JournalEntry& post = journal[0];
  EXPECT_EQ(post.method, u"POST"_s);
  EXPECT_EQ(post.rawTarget, u"/api/v1/provider-search/typeahead?q=Smith%20%26%20Jones&x=a%2Bb+c"_s);
  EXPECT_EQ(post.path, u"/api/v1/provider-search/typeahead"_s);
  EXPECT_EQ(post.query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"Smith & Jones"_s);
  EXPECT_EQ(post.headers.value(u"x-custom-header"_s), u"Yes"_s);
  EXPECT_EQ(post.headers.value(u"content-type"_s), u"application/json"_s);
  EXPECT_EQ(post.headers.value(u"content-length"_s), u"9"_s);
  // The lookup is case-sensitive and the stored names are lower case, so the spelling used by the
  // client finds nothing.
  EXPECT_FALSE(post.headers.contains(u"X-Custom-Header"_s));
  EXPECT_EQ(post.body, body);
  EXPECT_GE(post.received, before);
  EXPECT_LE(post.received, QDateTime::currentDateTimeUtc());

  const JournalEntry& get = journal[1];
  EXPECT_EQ(get.method, u"GET"_s);
  EXPECT_EQ(get.rawTarget, u"/a%7e/b%2fc?x=%7e&y"_s);
  // The path is decoded while the raw target is not: %7e becomes ~ and %2f becomes /. An escaped
  // slash thus looks like a separator in `path`; only `rawTarget` shows the difference.
  EXPECT_EQ(get.path, u"/a~/b/c"_s);
  EXPECT_EQ(get.headers.value(u"host"_s), u"h"_s);
  EXPECT_TRUE(get.body.isEmpty());
  EXPECT_LE(post.received, get.received);

  ASSERT_EQ(spy.size(), 2);
  // The signal carries the journal entry itself, and signals come in the order of the journal.
  EXPECT_EQ(spy[0][0].value<JournalEntry>().rawTarget, post.rawTarget);
  EXPECT_EQ(spy[1][0].value<JournalEntry>().rawTarget, get.rawTarget);

  server.clearJournal();
  EXPECT_TRUE(server.journal().isEmpty());
  // Clearing empties the journal but does not stop the recording. The request is journaled
  // although no route matches it.
  fetch("GET", u"/x"_s);
  EXPECT_EQ(server.journal().size(), 1);
}

// --- HTTP on one connection -------------------------------------------------

TEST_F(SampleServerTest, KeepsConnectionsAliveAndAnswersInOrder) {
  // A route's reply can carry a delay just as a scripted one can. Here it makes the first of two
  // requests the slower one.
  server.route(u"GET"_s, u"/a"_s, [](const Request&) {
    Reply r = Reply::text(200, u"A"_s);
    r.delayMs = 150;
    return r;
  });
  server.route(u"GET"_s, u"/b"_s, [](const Request&) { return Reply::text(200, u"B"_s); });

  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
  ASSERT_TRUE(socket.waitForConnected(2000));
  QByteArray received;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });

  socket.write("GET /b HTTP/1.1\r\nHost: h\r\n\r\n");
  // The blank line followed by the one-byte body marks the end of the reply. The end of the
  // connection cannot serve as the mark, because it is meant to stay open.
  ASSERT_TRUE(waitUntil([&] { return received.endsWith("\r\n\r\nB"); }));
  EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState);

  // Two requests in one write: the slow one is still answered first.
  received.clear();
  // The reply to /b could go out at once but has to wait the 150 ms for /a: HTTP/1.1 replies carry
  // no reference to their request, so a client matches them by order alone.
  socket.write("GET /a HTTP/1.1\r\nHost: h\r\n\r\nGET /b HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
  // Only the second reply announces the close, because only the second request asked for it.
  // Closing after the first would lose the reply to /b.
  EXPECT_EQ(received,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 1\r\n\r\nA"
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 1\r\n"
            "Connection: close\r\n\r\nB");
  // One request from the first write and two from the second: requests that arrive together are
  // journaled separately.
  EXPECT_EQ(server.journal().size(), 3);
}

TEST_F(SampleServerTest, RawRequestsGetExactReplies) {
  server.route(u"HEAD"_s, u"/h"_s, [](const Request&) { return Reply::text(200, u"abc"_s); });
  // The scripted body is there to be left out: a 204 reply goes out without body, Content-Length
  // and Content-Type.
  server.script(u"GET"_s, u"/empty"_s, Reply{204, "ignored", {}});

  // `response` is everything the server writes on the connection, byte for byte, so header order
  // counts and Content-Length has to match the body: {"error":"not found"} is 21 bytes.
  // `journaled` is false for requests that are incomplete or refused while being read. A refusal
  // also closes the connection, even where the request did not ask for that.
  struct Case {
    const char* name;
    QByteArray request;
    QByteArray response;
    bool journaled;
  } cases[] = {
      {"HEAD sends the length but no body", "HEAD /h HTTP/1.1\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n"
       "Connection: close\r\n\r\n",
       true},
      {"204 has no body", "GET /empty HTTP/1.1\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", true},
      {"HTTP/1.0 closes unless asked to keep alive", "GET /nothing HTTP/1.0\r\n\r\n",
       "HTTP/1.1 404 Not Found\r\nContent-Type: application/json; charset=utf-8\r\n"
       "Content-Length: 21\r\nConnection: close\r\n\r\n{\"error\":\"not found\"}",
       true},
      {"body waits for its Content-Length",
       "POST /nothing HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\nab", "",
       false},  // nothing is answered before the whole body is in
      {"malformed request line", "GARBAGE\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json; charset=utf-8\r\n"
       "Content-Length: 23\r\nConnection: close\r\n\r\n{\"error\":\"bad request\"}",
       false},
      {"bad Content-Length", "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json; charset=utf-8\r\n"
       "Content-Length: 23\r\nConnection: close\r\n\r\n{\"error\":\"bad request\"}",
       false},
      {"chunked bodies are refused", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
       "HTTP/1.1 501 Not Implemented\r\nContent-Type: application/json; charset=utf-8\r\n"
       "Content-Length: 43\r\nConnection: close\r\n\r\n{\"error\":\"transfer encoding not supported\"}",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearJournal();
    // The case with 2 of its 3 body bytes ends only by this timeout, as the server keeps waiting;
    // half a second keeps that short. In the other cases the server closes the connection and so
    // ends the wait.
    EXPECT_EQ(rawExchange(server.port(), c.request, 500), c.response);
    EXPECT_EQ(server.journal().size(), c.journaled ? 1 : 0);
  }
}

// --- the brand configuration ------------------------------------------------

QDateTime parseHttpDate(const QByteArray& text) {
  return QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toUTC();
}

QDateTime asUtc(QDateTime time) {
  time.setTimeSpec(Qt::UTC);
  return time;
}

TEST_F(SampleServerTest, BrandsDocumentComesWithEtagAndLastModified) {
  const QByteArray document = R"({"brands":[{"id":"corvane"}]})";
  server.setBrandsDocument(document);
  const QDateTime set = QDateTime::currentDateTimeUtc();

  const Fetched first = fetch("GET", u"/config/brands.json"_s);
  EXPECT_EQ(first.status.toInt(), 200);
  EXPECT_EQ(first.body, document);
  EXPECT_EQ(first.header("Content-Type"), "application/json; charset=utf-8");
  // The tag is the SHA-256 of the document in hex, within the double quotes that HTTP requires
  // around an entity tag. It depends on the content alone.
  EXPECT_EQ(first.header("ETag"), '"' + QCryptographicHash::hash(document, QCryptographicHash::Sha256).toHex() + '"');
  const QDateTime modified = asUtc(parseHttpDate(first.header("Last-Modified")));
  ASSERT_TRUE(modified.isValid()) << first.header("Last-Modified").toStdString();
  EXPECT_LE(qAbs(modified.secsTo(set)), 2);

  // Unchanged content keeps its tag from one request to the next.
  EXPECT_EQ(fetch("GET", u"/config/brands.json"_s).header("ETag"), first.header("ETag"));
  // A new document replaces the old one while the server is running and brings a new tag with it.
  server.setBrandsDocument(R"({"brands":[]})");
  const Fetched changed = fetch("GET", u"/config/brands.json"_s);
  EXPECT_EQ(changed.body, R"({"brands":[]})");
  EXPECT_NE(changed.header("ETag"), first.header("ETag"));
}

TEST_F(SampleServerTest, BrandsDocumentFromAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(u"brands.json"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"brands":[{"id":"fromfile"}]})");
  // Closing writes buffered data to disk, so the server finds the complete document.
  file.close();

  SampleServer fromFile(path);
  ASSERT_TRUE(fromFile.listen());
  // fetch() always addresses the fixture's server, so requests to this second one are built by
  // hand. They still go through the fixture's network manager, and finish() works on them as
  // usual.
  QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(fromFile.baseUrl() + u"/config/brands.json"_s)));
  const Fetched fetched = finish(reply);
  EXPECT_EQ(fetched.status.toInt(), 200);
  EXPECT_EQ(fetched.body, R"({"brands":[{"id":"fromfile"}]})");
  EXPECT_EQ(parseHttpDate(fetched.header("Last-Modified")).toSecsSinceEpoch(),
            QFileInfo(path).lastModified().toSecsSinceEpoch());

  // A set document wins over the file.
  fromFile.setBrandsDocument("{}");
  EXPECT_EQ(finish(nam.get(QNetworkRequest(QUrl(fromFile.baseUrl() + u"/config/brands.json"_s)))).body, "{}");

  // A path to a file that does not exist does not keep the server from listening. The request is
  // what fails, with 404, and no built-in document takes the file's place.
  SampleServer missing(dir.filePath(u"none.json"_s));
  ASSERT_TRUE(missing.listen());
  EXPECT_EQ(finish(nam.get(QNetworkRequest(QUrl(missing.baseUrl() + u"/config/brands.json"_s)))).status.toInt(), 404);
}

TEST_F(SampleServerTest, BuiltInBrandsDocumentIsServedByDefault) {
  const Fetched fetched = fetch("GET", u"/config/brands.json"_s);
  QFile builtIn(u":/sample-backend/brands.json"_s);
  // Whether the resource is part of the test program depends on the build, so the test accepts
  // either outcome but ties the server's answer to it.
  if (!builtIn.open(QIODevice::ReadOnly)) {
    // Built without the app's asset: nothing to serve.
    EXPECT_EQ(fetched.status.toInt(), 404);
    return;
  }
  EXPECT_EQ(fetched.status.toInt(), 200);
  EXPECT_EQ(fetched.body, builtIn.readAll());
  EXPECT_FALSE(fetched.header("ETag").isEmpty());
  EXPECT_TRUE(parseHttpDate(fetched.header("Last-Modified")).isValid());
}

// --- settings ---------------------------------------------------------------

TEST(SampleSettingsTest, PortFromEnvironment) {
  const QByteArray saved = qgetenv("CORVANE_SAMPLE_PORT");
  // Stored apart from the value, because qgetenv() returns an empty array both for an unset
  // variable and for an empty one, and the two have to be restored differently.
  const bool wasSet = qEnvironmentVariableIsSet("CORVANE_SAMPLE_PORT");

  // The cases cover the default when nothing is set, both ends of the port range with 0 allowed,
  // spaces around the number, one past the upper end (65536), a negative number and text that is
  // no number.
  struct Case {
    const char* value;  // nullptr: unset
    int port;           // -1: rejected
  } cases[] = {{nullptr, 8765}, {"9000", 9000}, {"0", 0},    {" 65535 ", 65535},
               {"65536", -1},   {"-1", -1},     {"abc", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value)
      qputenv("CORVANE_SAMPLE_PORT", c.value);
    else
      qunsetenv("CORVANE_SAMPLE_PORT");
    // A rejected value has to throw. Falling back to the default port would hide a mistyped
    // setting.
    if (c.port < 0)
      EXPECT_THROW(SampleSettings::fromEnvironment(), std::invalid_argument);
    else
      EXPECT_EQ(SampleSettings::fromEnvironment().port, c.port);
  }

  // The environment belongs to the whole process, so it is put back for tests that run later. The
  // checks above are non-fatal, so a failed one does not skip this.
  if (wasSet)
    qputenv("CORVANE_SAMPLE_PORT", saved);
  else
    qunsetenv("CORVANE_SAMPLE_PORT");
}

}  // namespace
