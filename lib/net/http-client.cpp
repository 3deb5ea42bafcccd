#include "http-client.h"

#include "utilities/json-limits.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QFuture>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QScopeGuard>
#include <QSet>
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
  bool sent = false;  // false: the manager was closed or had gone before the request left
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
  std::atomic<bool> abandoned = false;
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

QString HttpResponse::text() const {
  const QString charset = charsetOf(header("content-type"));
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.toUtf8().constData());
    if (decoder.isValid()) return decoder.decode(body);
  }
  return QString::fromUtf8(body);
}

Json HttpResponse::json() const { return parseJsonChecked(body); }

namespace {
// The managers open for requests: made by makeNetwork() and not closed yet.
struct NetworkRegistry {
  QMutex mutex;
  QSet<const QNetworkAccessManager*> open;
  QThread* thread = nullptr;  // where the managers live; started with the first one
  QObject* anchor = nullptr;  // an object of that thread, to run work there
};

NetworkRegistry& registry() {
  static NetworkRegistry instance;
  return instance;
}

// Deletes the managers still open (none may outlive the application) and stops their
// thread; what they were doing ends with an error.
void stopNetworkThread() {
  NetworkRegistry& r = registry();
  QThread* thread = nullptr;
  QObject* anchor = nullptr;
  {
    QMutexLocker lock(&r.mutex);
    thread = std::exchange(r.thread, nullptr);
    anchor = std::exchange(r.anchor, nullptr);
  }
  if (!thread) return;
  QMetaObject::invokeMethod(
      anchor,
      [thread] {
        QList<QNetworkAccessManager*> managers;
        {
          NetworkRegistry& r = registry();
          QMutexLocker lock(&r.mutex);
          for (const QNetworkAccessManager* network : std::as_const(r.open)) {
            if (network->thread() == thread) managers.append(const_cast<QNetworkAccessManager*>(network));
          }
          for (QNetworkAccessManager* network : managers) r.open.remove(network);
        }
        qDeleteAll(managers);
      },
      Qt::BlockingQueuedConnection);
  thread->quit();
  thread->wait();
  delete anchor;
  delete thread;
}

// The thread the managers live on, started the first time it is asked for; null
// once the application has gone (or before it exists).
QObject* networkAnchor() {
  NetworkRegistry& r = registry();
  QMutexLocker lock(&r.mutex);
  if (!r.anchor && QCoreApplication::instance()) {
    r.thread = new QThread();
    r.thread->setObjectName(QStringLiteral("Corvane network"));
    r.anchor = new QObject();
    r.anchor->moveToThread(r.thread);
    r.thread->start();
    qAddPostRoutine(stopNetworkThread);
  }
  return r.anchor;
}
}  // namespace

QNetworkAccessManager* makeNetwork() {
  auto* network = new QNetworkAccessManager();
  if (QObject* anchor = networkAnchor()) network->moveToThread(anchor->thread());
  NetworkRegistry& r = registry();
  QObject::connect(network, &QObject::destroyed, [network] {
    QMutexLocker lock(&registry().mutex);
    registry().open.remove(network);
  });
  QMutexLocker lock(&r.mutex);
  r.open.insert(network);
  return network;
}

QThread* networkThread() {
  QObject* anchor = networkAnchor();
  return anchor ? anchor->thread() : nullptr;
}

HttpClient::HttpClient(QNetworkAccessManager* network) : network_(network) {}
HttpClient::~HttpClient() = default;

bool isNetworkClosed(const QNetworkAccessManager* network) {
  if (!network) return true;
  QMutexLocker lock(&registry().mutex);
  return !registry().open.contains(network);
}

void closeNetwork(QNetworkAccessManager* network) {
  if (!network) return;
  {
    QMutexLocker lock(&registry().mutex);
    if (!registry().open.remove(network)) return;
  }
  // On the manager's own thread: every reply it made is its child; aborting one
  // finishes it, so the request awaiting it ends with an error. The manager is
  // deleted from that thread's event loop, after the aborted replies have finished.
  QMetaObject::invokeMethod(
      network,
      [network] {
        const QList<QNetworkReply*> replies = network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
        for (const QPointer<QNetworkReply>& reply : QList<QPointer<QNetworkReply>>(replies.begin(), replies.end())) {
          if (reply && reply->isRunning()) reply->abort();
        }
        network->deleteLater();
      },
      Qt::QueuedConnection);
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
// Sends one request on `network`'s thread (where this runs) and settles `transfer`
// when it has finished, failed, or can no longer finish.
// - a body larger than `cap` is aborted as soon as it shows;
// - the request is aborted when it passes its deadline, however steadily the data comes.
void startTransfer(QNetworkAccessManager* network, const std::shared_ptr<Transfer>& transfer,
                   const QNetworkRequest& netRequest, const QByteArray& method, const QByteArray& body, qint64 cap,
                   int deadlineMs) {
  if (transfer->abandoned || isNetworkClosed(network)) {
    transfer->settle({});
    return;
  }
  QNetworkReply* raw = network->sendCustomRequest(netRequest, method, body);
  transfer->reply = raw;
  // A reply deleted before it finished (its manager went) settles as never sent.
  QObject::connect(raw, &QObject::destroyed, [transfer] { transfer->settle({}); });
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
  QObject::connect(raw, &QNetworkReply::finished, raw, [raw, watch, transfer, deadline] {
    deadline->stop();
    TransferOutcome outcome;
    outcome.sent = true;
    outcome.tooLarge = watch->tooLarge;
    outcome.pastDeadline = watch->pastDeadline;
    outcome.url = raw->url();
    outcome.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    outcome.body = std::move(watch->body);
    outcome.body += raw->readAll();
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
  std::optional<HttpException> failure;
  try {
    co_return co_await sendRaw(request);
  } catch (const HttpException& e) {
    failure = e;
  }
  std::optional<HttpResponse> answer = co_await errorHook(*this, request, *failure);
  if (answer) co_return *answer;
  throw *failure;
}

QCoro::Task<HttpResponse> HttpClient::sendRaw(HttpRequest request) {
  if (!isAllowedUrl(request.url)) {
    throw HttpException(HttpException::Kind::refused,
                        "Refused to send a request to " +
                            request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) +
                            ": only https, or http on this machine, is allowed");
  }
  if (isNetworkClosed(network_)) {
    throw HttpException(HttpException::Kind::connection, QStringLiteral("The request's session has ended"));
  }
  QNetworkRequest netRequest(request.url);
  netRequest.setTransferTimeout(timeoutMs);
  netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  for (auto it = request.headers.begin(); it != request.headers.end(); ++it) {
    netRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  }
  auto transfer = std::make_shared<Transfer>();
  QFuture<TransferOutcome> done = transfer->promise.future();
  transfer->promise.start();
  // The transfer runs on the manager's thread, so taking in a large reply does not hold
  // this one; only the finished outcome comes back. The manager is deleted only after
  // it was closed (from this thread), so an open one is still there to run it.
  QNetworkAccessManager* network = network_;
  QMetaObject::invokeMethod(
      network,
      [network, transfer, netRequest, method = request.method, body = request.body, cap = maxBodyBytes,
       deadlineMs = deadlineMs] { startTransfer(network, transfer, netRequest, method, body, cap, deadlineMs); },
      Qt::QueuedConnection);
  // A request nobody awaits any more is aborted.
  const auto abandon = qScopeGuard([transfer, network] {
    if (transfer->settled || isNetworkClosed(network)) return;
    transfer->abandoned = true;
    QMetaObject::invokeMethod(
        network,
        [transfer] {
          if (transfer->reply && transfer->reply->isRunning()) transfer->reply->abort();
        },
        Qt::QueuedConnection);
  });
  TransferOutcome outcome = co_await std::move(done);
  if (!outcome.sent) {
    throw HttpException(HttpException::Kind::connection, QStringLiteral("The request's session has ended"));
  }
  const qint64 cap = maxBodyBytes;

  const QString where = request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
  if (outcome.tooLarge) {
    throw HttpException(HttpException::Kind::tooLarge,
                        QString("The reply from %1 is larger than %2 bytes").arg(where).arg(cap));
  }
  if (outcome.pastDeadline) {
    throw HttpException(HttpException::Kind::timeout,
                        QString("The request to %1 did not complete within %2 ms").arg(where).arg(deadlineMs));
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
  if (throwOnErrorStatus && (response.statusCode < 200 || response.statusCode > 299)) {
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
