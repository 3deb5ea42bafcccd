#include "http-client.h"

#include "utilities/json-limits.h"

#include <QCoroNetworkReply>
#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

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

// What a transfer's watchers saw.
struct TransferWatch {
  bool tooLarge = false;
  bool pastDeadline = false;
  QByteArray body;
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
// The property that marks a closed manager.
constexpr char kClosedProperty[] = "corvane.networkClosed";
}  // namespace

HttpClient::HttpClient(QNetworkAccessManager* network) : network_(network) {}
HttpClient::~HttpClient() = default;

bool isNetworkClosed(const QNetworkAccessManager* network) {
  return !network || network->property(kClosedProperty).toBool();
}

void closeNetwork(QNetworkAccessManager* network) {
  if (!network || isNetworkClosed(network)) return;
  network->setProperty(kClosedProperty, true);
  // Every reply the manager made is its child; aborting one finishes it, so the
  // request awaiting it ends with an error.
  const QList<QNetworkReply*> replies = network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
  for (const QPointer<QNetworkReply>& reply : QList<QPointer<QNetworkReply>>(replies.begin(), replies.end())) {
    if (reply && reply->isRunning()) reply->abort();
  }
  // Deleted from the event loop, after the aborted requests have resumed, and not with
  // its owner: a request whose reply went before it resumed would never resume. Held
  // by the application meanwhile, so that a manager closed just before the program
  // ends still goes (with its connection threads) when the application does.
  network->setParent(QCoreApplication::instance());
  network->deleteLater();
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
  // Deleted later: the watchers below may still be inside one of its signals. The
  // reply is the manager's child: when a closed manager has gone, so has the reply.
  QNetworkReply* raw = network_->sendCustomRequest(netRequest, request.method, request.body);
  const QPointer<QNetworkReply> reply(raw);
  const auto deleteReply = qScopeGuard([reply] {
    if (reply) reply->deleteLater();
  });
  auto watch = std::make_shared<TransferWatch>();
  const qint64 cap = maxBodyBytes;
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
      QByteArray& body = watch->body;
      if (body.size() + available > cap) {
        watch->tooLarge = true;
        body = QByteArray();
        raw->skip(available);
        abortSoon();
        return;
      }
      // Read straight into the body's room, which grows by doubling (up to the cap).
      const qsizetype had = body.size();
      if (had + available > body.capacity())
        body.reserve(
            static_cast<qsizetype>(std::min<qint64>(cap, std::max<qint64>(2 * body.capacity(), had + available))));
      body.resize(had + static_cast<qsizetype>(available));
      const qint64 got = raw->read(body.data() + had, available);
      body.resize(had + static_cast<qsizetype>(std::max<qint64>(got, 0)));
    });
  }
  QTimer deadline;
  if (deadlineMs > 0) {
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [watch, abortSoon] {
      watch->pastDeadline = true;
      abortSoon();
    });
    deadline.start(deadlineMs);
  }
  co_await qCoro(raw).waitForFinished(std::chrono::milliseconds(-1));
  deadline.stop();
  if (!reply) {
    throw HttpException(HttpException::Kind::connection, QStringLiteral("The request's session has ended"));
  }

  const QString where = request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
  if (watch->tooLarge) {
    throw HttpException(HttpException::Kind::tooLarge,
                        QString("The reply from %1 is larger than %2 bytes").arg(where).arg(cap));
  }
  if (watch->pastDeadline) {
    throw HttpException(HttpException::Kind::timeout,
                        QString("The request to %1 did not complete within %2 ms").arg(where).arg(deadlineMs));
  }

  HttpResponse response;
  response.url = reply->url();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  response.statusCode = status.isValid() ? status.toInt() : 0;
  response.body = std::move(watch->body);
  response.body += reply->readAll();
  for (const auto& pair : reply->rawHeaderPairs()) {
    response.headers.insert(QString::fromLatin1(pair.first).toLower(), QString::fromLatin1(pair.second));
  }

  const auto error = reply->error();
  if (!status.isValid() || (error != QNetworkReply::NoError && !isStatusError(error))) {
    const auto kind = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError
                          ? HttpException::Kind::timeout
                          : HttpException::Kind::connection;
    QString what;
    if (kind == HttpException::Kind::timeout)
      what = QStringLiteral("The request timed out");
    else if (status.isValid())
      what = "The reply from " + where + " was cut off: " + reply->errorString();
    else
      what = reply->errorString();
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
