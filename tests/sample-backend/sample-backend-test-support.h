#pragma once

// Helpers of the sample back end's tests: the Qt application, waiting on the event
// loop, and requests through Qt's own network client.

#include "sample-server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace corvane::sample::testing {

inline void ensureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "sample-backend-tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Runs the event loop until `done` holds or `timeoutMs` has passed.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

struct Fetched {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QVariant status;  // invalid when no HTTP reply arrived
  QByteArray body;
  QNetworkReply* reply = nullptr;  // for headers; owned by the test's manager
  qint64 elapsedMs = 0;

  QByteArray header(const char* name) const { return reply->rawHeader(name); }
  nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(body.toStdString()); }
};

// A client of one server: requests by path and query, as sent ("/a?b=c%20d").
class Client {
 public:
  explicit Client(const SampleServer& server) : _server(server) {}

  Fetched send(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
               const QByteArray& contentType = {}) {
    QNetworkRequest request(QUrl::fromEncoded((_server.baseUrl() + pathAndQuery).toLatin1(), QUrl::StrictMode));
    if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = _nam.sendCustomRequest(request, method, body);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); })) << "no reply in time";
    return {reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute), reply->readAll(), reply,
            timer.elapsed()};
  }

  Fetched get(const QString& pathAndQuery) { return send("GET", pathAndQuery); }

  Fetched postJson(const QString& path, const nlohmann::ordered_json& body) {
    return send("POST", path, QByteArray::fromStdString(body.dump()), "application/json");
  }

  Fetched postJson(const QString& path, const QByteArray& raw) { return send("POST", path, raw, "application/json"); }

 private:
  const SampleServer& _server;
  QNetworkAccessManager _nam;
};

}  // namespace corvane::sample::testing
