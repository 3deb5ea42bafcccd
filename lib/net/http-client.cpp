#include "http-client.h"

#include "utilities/json-limits.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QFuture>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace corvane {

namespace {
int& timeoutSetting() {
  static int ms = 30000;
  return ms;
}

// Errors Qt reports for a reply whose status line and headers arrived: an HTTP error
// status, which the status check below deals with. Every other error means the
// reply did not arrive whole.
bool isStatusError(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
      return true;
    default:
      return false;
  }
}

// What a transfer's watchers saw, on the network's thread.
struct TransferWatch {
  bool tooLarge = false;
  bool pastDeadline = false;
  QByteArray body;
};

// What a transfer gives back to the thread that awaits it.
struct TransferOutcome {
  bool sent = false;       // false: the request never left (its network closed, or its owner went, first)
  bool closed = false;     // aborted, or never sent, because its network was closed
  bool cancelled = false;  // aborted, or never sent, because its owner went
  bool tooLarge = false;
  bool pastDeadline = false;
  QUrl url;
  QVariant status;
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorString;
};

// One transfer as both threads see it. The reply is touched on the network's thread only.
struct Transfer {
  QPromise<TransferOutcome> promise;
  std::atomic<bool> settled = false;
  std::atomic<bool> cancelled = false;  // its owner went
  QPointer<QNetworkReply> reply;

  // Gives the outcome to the awaiting side, once.
  void settle(TransferOutcome outcome) {
    if (settled.exchange(true)) return;
    promise.addResult(std::move(outcome));
    promise.finish();
  }
};

QString charsetOf(const QString& contentType) {
  for (const QString& part : contentType.split(';')) {
    const QString p = part.trimmed();
    if (p.startsWith("charset=", Qt::CaseInsensitive)) {
      QString cs = p.mid(8).trimmed();
      if (cs.startsWith('"') && cs.endsWith('"') && cs.size() >= 2) cs = cs.mid(1, cs.size() - 2);
      return cs;
    }
  }
  return {};
}
}  // namespace

HttpException HttpException::ownerGone() {
  return HttpException(Kind::cancelled, QStringLiteral("The request was cancelled"));
}

HttpException HttpException::sessionEnded() {
  return HttpException(Kind::cancelled, QStringLiteral("The request's session has ended"));
}

QString originOf(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  const int port = url.port(scheme == "https" ? 443 : scheme == "http" ? 80 : -1);
  return scheme + "://" + url.host().toLower() + ":" + QString::number(port);
}

QString HttpResponse::text() const {
  const QString charset = charsetOf(header("content-type"));
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.toUtf8().constData());
    if (decoder.isValid()) return decoder.decode(body);
  }
  return QString::fromUtf8(body);
}

Json HttpResponse::json() const { return parseJsonChecked(body); }

HttpClient::HttpClient(std::shared_ptr<Network> network, RequestOwner owner)
    : network_(std::move(network)), owner_(std::move(owner)) {
  if (!network_) throw std::invalid_argument("An HTTP client needs a network");
}
HttpClient::~HttpClient() = default;

std::unique_ptr<HttpClient> HttpClient::copyForRequest() const {
  auto copy = std::make_unique<HttpClient>(network_, owner_);
  copy->headers = headers;
  copy->timeoutMs = timeoutMs;
  copy->maxBodyBytes = maxBodyBytes;
  copy->deadlineMs = deadlineMs;
  copy->throwOnErrorStatus = throwOnErrorStatus;
  copy->requestHook = requestHook;
  copy->errorHook = errorHook;
  return copy;
}

int HttpClient::defaultTimeoutMs() { return timeoutSetting(); }
void HttpClient::setDefaultTimeoutMs(int ms) { timeoutSetting() = ms; }

bool HttpClient::isAllowedUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  const QString host = url.host().toLower();
  if (host == "localhost") return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

namespace {
// The outcome of a transfer that did not finish: its network was closed, or its owner
// went.
TransferOutcome unfinished(const Transfer& transfer, bool sent) {
  TransferOutcome outcome;
  outcome.sent = sent;
  outcome.cancelled = transfer.cancelled;
  outcome.closed = !outcome.cancelled;
  return outcome;
}

// Aborts a transfer on the network thread (or keeps it from starting there).
void abortTransfer(const std::shared_ptr<Transfer>& transfer) {
  QObject* anchor = Network::threadAnchor();
  if (!anchor || transfer->settled) return;
  QMetaObject::invokeMethod(
      anchor,
      [transfer] {
        if (transfer->reply && transfer->reply->isRunning()) transfer->reply->abort();
      },
      Qt::QueuedConnection);
}

// Sends one request on the network thread (where this runs) and settles `transfer`
// when it has finished, failed, or can no longer finish.
// - a body larger than `cap` is aborted as soon as it shows;
// - the request is aborted when it passes its deadline, however steadily the data comes.
void startTransfer(const std::shared_ptr<Network>& network, const std::shared_ptr<Transfer>& transfer,
                   const QNetworkRequest& netRequest, const QByteArray& method, const QByteArray& body, qint64 cap,
                   int deadlineMs) {
  if (transfer->cancelled || network->isClosed()) {
    transfer->settle(unfinished(*transfer, false));
    return;
  }
  QNetworkReply* raw = network->manager()->sendCustomRequest(netRequest, method, body);
  transfer->reply = raw;
  // A reply deleted before it finished (its manager went with the application) settles
  // as ended with its network.
  QObject::connect(raw, &QObject::destroyed, [transfer] { transfer->settle(unfinished(*transfer, true)); });
  auto watch = std::make_shared<TransferWatch>();
  // Abort from the event loop, not from inside the reply's own signal.
  auto abortSoon = [raw] { QTimer::singleShot(0, raw, [raw] { raw->abort(); }); };
  if (cap > 0) {
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, watch, cap, abortSoon] {
      bool known = false;
      const qint64 announced = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
      if (known && announced > cap && !watch->tooLarge) {
        watch->tooLarge = true;
        abortSoon();
      } else if (known && announced > watch->body.capacity()) {
        watch->body.reserve(static_cast<qsizetype>(announced));  // the body in one piece, never moved
      }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, watch, cap, abortSoon] {
      const qint64 available = raw->bytesAvailable();
      if (watch->tooLarge) {
        raw->skip(available);
        return;
      }
      QByteArray& received = watch->body;
      if (received.size() + available > cap) {
        watch->tooLarge = true;
        received = QByteArray();
        raw->skip(available);
        abortSoon();
        return;
      }
      // Read straight into the body's room, which grows by doubling (up to the cap).
      const qsizetype had = received.size();
      if (had + available > received.capacity())
        received.reserve(
            static_cast<qsizetype>(std::min<qint64>(cap, std::max<qint64>(2 * received.capacity(), had + available))));
      received.resize(had + static_cast<qsizetype>(available));
      const qint64 got = raw->read(received.data() + had, available);
      received.resize(had + static_cast<qsizetype>(std::max<qint64>(got, 0)));
    });
  }
  auto* deadline = new QTimer(raw);
  if (deadlineMs > 0) {
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, raw, [watch, abortSoon] {
      watch->pastDeadline = true;
      abortSoon();
    });
    deadline->start(deadlineMs);
  }
  const std::weak_ptr<Network> weakNetwork = network;
  QObject::connect(raw, &QNetworkReply::finished, raw, [raw, watch, transfer, deadline, weakNetwork] {
    deadline->stop();
    TransferOutcome outcome;
    outcome.sent = true;
    if (raw->error() == QNetworkReply::OperationCanceledError && !watch->tooLarge && !watch->pastDeadline) {
      // Aborted from outside: say by whom.
      const auto network = weakNetwork.lock();
      outcome.cancelled = transfer->cancelled;
      outcome.closed = !outcome.cancelled && (!network || network->isClosed());
    }
    outcome.tooLarge = watch->tooLarge;
    outcome.pastDeadline = watch->pastDeadline;
    outcome.url = raw->url();
    outcome.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    outcome.body = std::move(watch->body);
    // An aborted reply is closed, and has nothing more to give.
    if (raw->isOpen()) outcome.body += raw->readAll();
    // Whoever reads the body may keep it (a search list keeps its reply's text): it goes
    // without the room it was taken in with (a body of unknown length grows by doubling).
    // Nothing else holds it here, so the room is given back in place, never copied; the
    // awaiting side gets it shared with the transfer's result, where the same would copy it.
    outcome.body.squeeze();
    outcome.headers = raw->rawHeaderPairs();
    outcome.error = raw->error();
    outcome.errorString = raw->errorString();
    transfer->settle(std::move(outcome));
    // Deleted later: the watchers may still be inside one of its signals.
    raw->deleteLater();
  });
}
}  // namespace

QCoro::Task<HttpResponse> HttpClient::get(QString url, QHash<QString, QString> extraHeaders) {
  HttpRequest request{"GET", QUrl(url), headers, {}, false};
  for (auto it = extraHeaders.begin(); it != extraHeaders.end(); ++it) request.headers.insert(it.key(), it.value());
  co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::post(QString url, QByteArray body, QHash<QString, QString> extraHeaders) {
  HttpRequest request{"POST", QUrl(url), headers, std::move(body), false};
  for (auto it = extraHeaders.begin(); it != extraHeaders.end(); ++it) request.headers.insert(it.key(), it.value());
  co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  if (requestHook) requestHook(request);
  if (!errorHook) co_return co_await sendRaw(std::move(request));
  // The error hook runs after the request has failed, when this client may have gone:
  // the request keeps a copy of it (settings, owner and hooks), taken now.
  co_return co_await sendThroughHook(copyForRequest(), std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::sendThroughHook(std::unique_ptr<HttpClient> client, HttpRequest request) {
  std::optional<HttpException> failure;
  try {
    auto sent = client->sendRaw(request);
    co_return co_await std::move(sent);
  } catch (const HttpException& e) {
    failure = e;
  }
  auto hook = client->errorHook(*client, request, *failure);
  std::optional<HttpResponse> answer = co_await std::move(hook);
  if (answer) co_return std::move(*answer);
  throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::sendRaw(HttpRequest request) {
  if (!isAllowedUrl(request.url)) {
    throw HttpException(HttpException::Kind::refused,
                        "Refused to send a request to " +
                            request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) +
                            ": only https, or http on this machine, is allowed");
  }
  // Everything the request needs is taken now, before the first wait: the client may go
  // while it runs.
  const std::shared_ptr<Network> network = network_;
  const QPointer<QObject> owner = owner_.object();
  const qint64 cap = maxBodyBytes;
  const int deadline = deadlineMs;
  const bool throwOnStatus = throwOnErrorStatus;
  if (owner_.hasGone()) throw HttpException::ownerGone();
  if (network->isClosed()) throw HttpException::sessionEnded();
  QNetworkRequest netRequest(request.url);
  netRequest.setTransferTimeout(timeoutMs);
  netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  for (auto it = request.headers.begin(); it != request.headers.end(); ++it) {
    netRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  }
  auto transfer = std::make_shared<Transfer>();
  QFuture<TransferOutcome> done = transfer->promise.future();
  transfer->promise.start();
  // The transfer runs on the network thread, so taking in a large reply does not hold
  // this one; only the finished outcome comes back. Work queued there always runs, so
  // the transfer always settles. (Without the thread, the application has gone.)
  QObject* const networkThread = Network::threadAnchor();
  if (!networkThread) throw HttpException::sessionEnded();
  QMetaObject::invokeMethod(
      networkThread,
      [network, transfer, netRequest, method = request.method, body = request.body, cap, deadline] {
        startTransfer(network, transfer, netRequest, method, body, cap, deadline);
      },
      Qt::QueuedConnection);
  // The request ends with its owner.
  QMetaObject::Connection ownerWatch;
  if (owner) {
    ownerWatch = QObject::connect(owner, &QObject::destroyed, [transfer] {
      transfer->cancelled = true;
      abortTransfer(transfer);
    });
  }
  // The watch ends with the request, which is when the transfer has settled: a dropped
  // Task does not end its coroutine (QCoro keeps it until the awaited transfer settles),
  // so a request nobody awaits runs on until it finishes, fails, its owner goes or its
  // network is closed.
  const auto unwatch = qScopeGuard([ownerWatch] { QObject::disconnect(ownerWatch); });
  TransferOutcome outcome = co_await std::move(done);
  if (outcome.cancelled) throw HttpException::ownerGone();
  if (!outcome.sent || outcome.closed) throw HttpException::sessionEnded();

  const QString where = request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
  if (outcome.tooLarge) {
    throw HttpException(HttpException::Kind::tooLarge,
                        QString("The reply from %1 is larger than %2 bytes").arg(where).arg(cap));
  }
  if (outcome.pastDeadline) {
    throw HttpException(HttpException::Kind::timeout,
                        QString("The request to %1 did not complete within %2 ms").arg(where).arg(deadline));
  }

  HttpResponse response;
  response.url = outcome.url;
  const QVariant& status = outcome.status;
  response.statusCode = status.isValid() ? status.toInt() : 0;
  response.body = std::move(outcome.body);
  for (const auto& pair : std::as_const(outcome.headers)) {
    response.headers.insert(QString::fromLatin1(pair.first).toLower(), QString::fromLatin1(pair.second));
  }

  const auto error = outcome.error;
  if (!status.isValid() || (error != QNetworkReply::NoError && !isStatusError(error))) {
    const auto kind = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError
                          ? HttpException::Kind::timeout
                          : HttpException::Kind::connection;
    QString what;
    if (kind == HttpException::Kind::timeout)
      what = QStringLiteral("The request timed out");
    else if (status.isValid())
      what = "The reply from " + where + " was cut off: " + outcome.errorString;
    else
      what = outcome.errorString;
    throw HttpException(kind, what);
  }
  if (cap > 0 && response.body.size() > cap) {
    throw HttpException(HttpException::Kind::tooLarge,
                        QString("The reply from %1 is larger than %2 bytes").arg(where).arg(cap));
  }
  if (throwOnStatus && (response.statusCode < 200 || response.statusCode > 299)) {
    const int code = response.statusCode;
    throw HttpException(HttpException::Kind::badStatus, QString("The request failed with status %1").arg(code),
                        std::move(response));
  }
  co_return response;
}

QByteArray formEncode(const QList<QPair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body.append('&');
    body.append(QUrl::toPercentEncoding(name));
    body.append('=');
    body.append(QUrl::toPercentEncoding(value));
  }
  return body;
}

}  // namespace corvane
