#pragma once

#include "utilities/live-count.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "utilities/ordered-json.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QThread;

namespace corvane {

struct HttpResponse {
  int statusCode = 0;
  QByteArray body;
  QHash<QString, QString> headers;  // lower-case names
  QUrl url;

  QString header(const QString& lowerCaseName) const { return headers.value(lowerCaseName); }
  // The body decoded by the charset the reply declares (UTF-8 when it declares none).
  QString text() const;
  // The body parsed as JSON (parseJsonChecked: depth-limited, and the error never
  // quotes the body); throws Json::parse_error when it is not JSON.
  Json json() const;
};

// A request that did not give a successful reply.
class HttpException : public std::runtime_error {
 public:
  // connection: no reply, or a reply cut off before its end; timeout: no data for the
  // transfer time-out, or the request's deadline passed; tooLarge: the body passed the cap.
  enum class Kind { connection, timeout, badStatus, refused, tooLarge };
  HttpException(Kind kind, const QString& message, std::optional<HttpResponse> response = std::nullopt)
      : std::runtime_error(message.toStdString()), kind_(kind), response_(std::move(response)) {}
  Kind kind() const { return kind_; }
  int statusCode() const { return response_ ? response_->statusCode : 0; }
  const std::optional<HttpResponse>& response() const { return response_; }

 private:
  Kind kind_;
  std::optional<HttpResponse> response_;
};

// One outgoing request as the hooks see it.
struct HttpRequest {
  QByteArray method;
  QUrl url;
  QHash<QString, QString> headers;
  QByteArray body;
  bool resent = false;  // sent again by the error hook
};

class HttpClient;

// Hooks of a client: the request hook may change each request; the error hook may
// answer a failed request in place of the error (or return nothing to let it through).
using RequestHook = std::function<void(HttpRequest&)>;
using ErrorHook = std::function<QCoro::Task<std::optional<HttpResponse>>(HttpClient&, HttpRequest, HttpException)>;

// Asynchronous HTTP client over a network manager it is given: a light object (its
// settings and hooks) over the manager that owns the connections, so clients over
// one manager share and reuse its connections.
// - every request has a transfer timeout (no data for that long) and a deadline for
//   the whole request;
// - a body larger than the client's cap is aborted as soon as it shows;
// - a reply that ends before its whole body arrived is a connection error;
// - plain http is accepted only for loopback hosts, all else must be https;
// - TLS errors are never ignored;
// - redirects are followed only within the same origin;
// - a request on a manager that was closed (closeNetwork) or has gone fails with a
//   connection error, and nothing is sent.
class HttpClient {
 public:
  explicit HttpClient(QNetworkAccessManager* network);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Default headers sent with every request.
  QHash<QString, QString> headers;
  static constexpr qint64 kDefaultMaxBodyBytes = 8 * 1024 * 1024;
  static constexpr int kDefaultDeadlineMs = 60000;

  // Transfer timeout of every request, in milliseconds.
  int timeoutMs = defaultTimeoutMs();
  // Largest reply body accepted, in bytes (see reply-limits.h for each kind's cap).
  qint64 maxBodyBytes = kDefaultMaxBodyBytes;
  // Deadline of the whole request, in milliseconds, however steadily the data comes.
  int deadlineMs = kDefaultDeadlineMs;
  // When true (the default), a status outside 200..299 fails with HttpException(badStatus).
  bool throwOnErrorStatus = true;
  RequestHook requestHook;
  ErrorHook errorHook;

  QCoro::Task<HttpResponse> get(QString url, QHash<QString, QString> extraHeaders = {});
  QCoro::Task<HttpResponse> post(QString url, QByteArray body, QHash<QString, QString> extraHeaders = {});
  // Sends a prepared request; the hooks run as for get/post.
  QCoro::Task<HttpResponse> send(HttpRequest request);
  // Sends without running the hooks (the error hook's re-send).
  QCoro::Task<HttpResponse> sendRaw(HttpRequest request);

  static int defaultTimeoutMs();
  static void setDefaultTimeoutMs(int ms);
  // True for http(s) URLs the client may reach: https anywhere, http on loopback only.
  static bool isAllowedUrl(const QUrl& url);

  // Clients alive in the process.
  static int liveInstances() { return LiveCount<HttpClient>::live(); }

  // The manager the requests go through (null once it has gone).
  QNetworkAccessManager* network() const { return network_; }

 private:
  QPointer<QNetworkAccessManager> network_;
  LiveCount<HttpClient> live_;
};

// A network manager for the clients to share, living on the network thread: its
// transfers, however large, are taken in there, and a request's awaiting coroutine gets
// only the finished reply. It stays open until closeNetwork(); the ones still open when
// the application ends are deleted with it.
QNetworkAccessManager* makeNetwork();
// The thread the managers of makeNetwork() live on (null before the application exists).
QThread* networkThread();
// Closes a network manager: no request starts on it any more, every request still
// running on it is aborted (each awaiting request fails with an error, none is left
// hanging), then the manager is deleted on its own thread.
void closeNetwork(QNetworkAccessManager* network);
// True once closeNetwork() was called for `network`, when it has gone, or when it was
// not made by makeNetwork().
bool isNetworkClosed(const QNetworkAccessManager* network);

// application/x-www-form-urlencoded body from ordered fields; every value is
// percent-encoded so "&", "=", "+", "%" and blanks arrive unchanged.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields);

}  // namespace corvane
