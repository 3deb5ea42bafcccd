#pragma once

#include "net/network.h"
#include "utilities/live-count.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "utilities/ordered-json.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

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
  // transfer time-out, or the request's deadline passed; tooLarge: the body passed the cap;
  // cancelled: the request's network was closed ("The request's session has ended") or its
  // owner went ("The request was cancelled") before it finished.
  enum class Kind { connection, timeout, badStatus, refused, tooLarge, cancelled };
  HttpException(Kind kind, const QString& message, std::optional<HttpResponse> response = std::nullopt)
      : std::runtime_error(message.toStdString()), kind_(kind), response_(std::move(response)) {}
  // The failure of a request whose owner went: cancelled, "The request was cancelled".
  static HttpException ownerGone();
  // The failure of a request whose network was closed: cancelled, "The request's session
  // has ended".
  static HttpException sessionEnded();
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

// The object a client's requests belong to, as the client's maker names it: none (the
// requests are the network's own), or an object, whose going ends them. An owner named
// by a QPointer stays named when its object has gone (the pointer is then empty): every
// request of such a client is cancelled at once, and nothing is sent.
class RequestOwner {
 public:
  // Implicit, so that a client's maker passes what it holds: nothing, a null pointer
  // (none), an object, or a QPointer to one.
  RequestOwner() = default;
  RequestOwner(std::nullptr_t) {}
  RequestOwner(QObject* object) : object_(object), named_(object != nullptr) {}
  template <typename T>
  RequestOwner(const QPointer<T>& object) : object_(object.data()), named_(true) {}

  // True when an object was named, whether or not it is still there.
  bool isNamed() const { return named_; }
  // True when the object named has gone.
  bool hasGone() const { return named_ && !object_; }
  // The object (null when none was named, or when it has gone).
  QObject* object() const { return object_; }

 private:
  QPointer<QObject> object_;
  bool named_ = false;
};

// Scheme, host and port of a URL ("https://api.example:443"); empty when it has no host.
QString originOf(const QUrl& url);

// Hooks of a client: the request hook may change each request; the error hook may
// answer a failed request in place of the error (or return nothing to let it through).
// The error hook is given the client as the request took it when it started (its
// settings, owner and hooks), which lasts while the hook runs: a re-send goes through
// it, whether or not the client that sent the request is still there.
using RequestHook = std::function<void(HttpRequest&)>;
using ErrorHook = std::function<QCoro::Task<std::optional<HttpResponse>>(HttpClient&, HttpRequest, HttpException)>;

// Asynchronous HTTP client over a network it is given: a light object (its settings and
// hooks) over the network that owns the connections, so clients over one network share
// and reuse its connections. Each request belongs to an owner: the client's owner
// object when it has one (a page, a service, the session), else the network. When the
// owner goes, the request is aborted and fails with "The request was cancelled"; when
// the network is closed, with "The request's session has ended".
// - every request has a transfer timeout (no data for that long) and a deadline for
//   the whole request;
// - a body larger than the client's cap is aborted as soon as it shows;
// - a reply that ends before its whole body arrived is a connection error;
// - plain http is accepted only for loopback hosts, all else must be https;
// - TLS errors are never ignored;
// - redirects are followed only within the same origin;
// - a request on a network that was closed, or of an owner that has gone, fails at once
//   (cancelled), and nothing is sent.
// - a request whose Task is dropped is not aborted: it runs until it finishes, fails, its
//   owner goes or its network is closed (the awaiting coroutine stays until then).
// The request's settings and hooks are taken when it starts: the client may go while it
// runs.
class HttpClient {
 public:
  // `network` must not be null. `owner`: the object whose requests these are (none: the
  // network's own, ended only by its closing; one that has gone: see RequestOwner).
  explicit HttpClient(std::shared_ptr<Network> network, RequestOwner owner = {});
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

  // The network the requests go through.
  const std::shared_ptr<Network>& network() const { return network_; }
  // The object the requests belong to (null when it has gone, or when there is none).
  QObject* owner() const { return owner_.object(); }

 private:
  // A client with this one's settings, owner and hooks, for one request's error hook.
  std::unique_ptr<HttpClient> copyForRequest() const;
  static QCoro::Task<HttpResponse> sendThroughHook(std::unique_ptr<HttpClient> client, HttpRequest request);

  std::shared_ptr<Network> network_;
  RequestOwner owner_;
  LiveCount<HttpClient> live_;
};

// application/x-www-form-urlencoded body from ordered fields; every value is
// percent-encoded so "&", "=", "+", "%" and blanks arrive unchanged.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields);

}  // namespace corvane
