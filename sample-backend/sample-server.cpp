/*
 * A small HTTP/1.x server on the loopback interface, driven by Qt's event loop. Bytes from a
 * socket gather in its Connection; readRequests() parses one request, journals it and either holds
 * it or passes it to answer(). A scripted reply wins over a registered route, and what neither
 * covers gets 404. send() writes the reply with any delay, drip, cut or drop it asks for, then
 * frees the connection for its next request. The scripts, journal, held requests and counters are
 * shared by all connections and used without locks.
 */
#include "sample-server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace corvane::sample {

namespace {

const QString builtInBrandsFile = QStringLiteral(":/sample-backend/brands.json");

// "get" and "/a" give "GET /a". The path is matched exactly, and since lookups pass the request's
// path without its query, "/a?x=1" finds the same entry.
QString routeKey(const QString& method, const QString& path) { return method.toUpper() + u' ' + path; }

Reply notFound() { return Reply::json(404, {{"error", "not found"}}); }

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      // Keeps the status line well formed for a code not listed: 418 is sent as "418 Status".
      return "Status";
  }
}

// 204, 304 and 1xx replies have no body by the HTTP rules, so send() leaves out both body and
// Content-Length.
bool statusHasBody(int status) { return status >= 200 && status != 204 && status != 304; }

// The C locale keeps day and month names English on any system, and the time is converted to UTC
// first because "GMT" is fixed text.
QByteArray httpDate(const QDateTime& time) {
  return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// Only `ok` takes bytes from the buffer. `incomplete` leaves them there, and parsing starts over
// when more arrive.
enum class Parse { incomplete, ok, bad, unsupported };

// Takes one complete request off the front of `buffer`.
Parse parseRequest(QByteArray& buffer, Request& request, bool& keepAlive) {
  const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
  if (headerEnd < 0) return Parse::incomplete;

  QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
  for (QByteArray& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }

  const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
  // Exactly three parts are accepted, so a target with an unescaped space is refused.
  if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty() ||
      !requestLine[2].startsWith("HTTP/1."))
    return Parse::bad;

  QMap<QString, QString> headers;
  for (const QByteArray& line : std::as_const(lines)) {
    const qsizetype colon = line.indexOf(':');
    // Refuses a line without a colon as well as one with an empty name.
    if (colon <= 0) return Parse::bad;
    const QString name = QString::fromLatin1(line.left(colon).trimmed()).toLower();
    const QString value = QString::fromLatin1(line.mid(colon + 1).trimmed());
    // Repeated headers are joined with a comma. Two Content-Length lines of 5 become "5, 5", which
    // fails the number check below and makes the request bad.
    headers[name] = headers.contains(name) ? headers[name] + u", "_s + value : value;
  }

  // Only Content-Length framing is understood; the end of a chunked body couldn't be found.
  if (headers.contains(u"transfer-encoding"_s) &&
      headers[u"transfer-encoding"_s].compare(u"identity", Qt::CaseInsensitive) != 0)
    return Parse::unsupported;

  qint64 length = 0;
  if (headers.contains(u"content-length"_s)) {
    bool valid = false;
    length = headers[u"content-length"_s].toLongLong(&valid);
    if (!valid || length < 0) return Parse::bad;
  }
  // The 4 skips the blank-line marker. With 40 bytes before it and a Content-Length of 5, the body
  // starts at 44 and the request needs 49 bytes in the buffer.
  const qint64 bodyStart = headerEnd + 4;
  if (buffer.size() - bodyStart < length) return Parse::incomplete;

  const QByteArray target = requestLine[1];
  const qsizetype queryStart = target.indexOf('?');

  request.method = QString::fromLatin1(requestLine[0]);
  request.rawTarget = QString::fromLatin1(target);
  // Decoded only after the split at "?", so "%3F" in a path stays part of the path.
  request.path = QUrl::fromPercentEncoding(queryStart < 0 ? target : target.left(queryStart));
  request.query = QUrlQuery(queryStart < 0 ? QString() : QString::fromLatin1(target.mid(queryStart + 1)));
  request.headers = headers;
  request.body = buffer.mid(bodyStart, length);
  // Removes just this request; bytes of one sent right behind it stay for the next call.
  buffer.remove(0, bodyStart + length);

  const QString connection = headers.value(u"connection"_s).toLower();
  // HTTP/1.0 closes unless the client asks for keep-alive; later 1.x versions stay open unless it
  // asks for close.
  keepAlive = requestLine[2] == "HTTP/1.0" ? connection.contains(u"keep-alive") : !connection.contains(u"close");
  return Parse::ok;
}

}  // namespace

Reply Reply::json(int status, const nlohmann::ordered_json& body) {
  return {status, QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json; charset=utf-8"}}};
}

Reply Reply::text(int status, const QString& body) {
  return {status, body.toUtf8(), {{"Content-Type", "text/plain; charset=utf-8"}}};
}

// Per-connection state. A connection answers its requests one at a time, in
// order; bytes of a following request wait in `buffer` until the reply is out.
struct SampleServer::Connection {
  QByteArray buffer;
  // Set when a request is taken and cleared once its reply is written. On a connection that is
  // being closed it stays set, so nothing more is parsed there.
  bool busy = false;
  bool answering = false;  // a request counted in flight, its reply not yet sent
};

// A request whose reply waits for releaseHeld().
struct SampleServer::Held {
  // Turns null when the socket is deleted, so releaseHeld() can tell that the client has gone.
  QPointer<QTcpSocket> socket;
  std::shared_ptr<Connection> connection;
  Request request;
  bool keepAlive = true;
};

SampleServer::SampleServer(QObject* parent) : SampleServer(QString(), parent) {}

SampleServer::SampleServer(const QString& brandsFile, QObject* parent)
    : QObject(parent),
      _server(new QTcpServer(this)),
      _brandsFile(brandsFile),
      _started(QDateTime::currentDateTimeUtc()) {
  connect(_server, &QTcpServer::newConnection, this, &SampleServer::acceptConnections);
  // The document is built per request, so setBrandsDocument() takes effect from the next one.
  route(u"GET"_s, u"/config/brands.json"_s, [this](const Request&) { return brandsDocument(); });
}

SampleServer::~SampleServer() = default;

// Port 0 lets the system pick a free port; port() and baseUrl() give the real one only after this
// has succeeded.
bool SampleServer::listen(quint16 port) { return _server->listen(QHostAddress(QHostAddress::LocalHost), port); }

quint16 SampleServer::port() const { return _server->serverPort(); }

QString SampleServer::baseUrl() const { return u"http://127.0.0.1:"_s + QString::number(port()); }

void SampleServer::route(const QString& method, const QString& path, Handler handler) {
  _routes.insert(routeKey(method, path), std::move(handler));
}

// `times` counts the requests the reply serves: 0 removes the script, and a negative number,
// stored as -1, keeps it until it is removed or replaced.
void SampleServer::script(const QString& method, const QString& path, Reply reply, int times) {
  if (times == 0)
    _scripts.remove(routeKey(method, path));
  else
    _scripts.insert(routeKey(method, path), {std::move(reply), times < 0 ? -1 : times});
}

void SampleServer::clearScripts() { _scripts.clear(); }

QList<JournalEntry> SampleServer::journal() const { return _journal; }

void SampleServer::clearJournal() { _journal.clear(); }

void SampleServer::setBrandsDocument(const QByteArray& document) {
  _brandsDocument = document;
  _brandsDocumentTime = QDateTime::currentDateTimeUtc();
}

void SampleServer::hold(const QString& method, const QString& path) { _holding.insert(routeKey(method, path)); }

int SampleServer::heldCount() const { return static_cast<int>(_held.size()); }

// Both lists are emptied before the first answer. Answering can lead straight to the next buffered
// request on that connection, which must neither be held again nor be added to the list being
// walked.
void SampleServer::releaseHeld() {
  _holding.clear();
  const auto held = std::exchange(_held, {});
  for (const auto& waiting : held) {
    // A client that went away meanwhile gets nothing.
    if (waiting->socket && waiting->socket->state() == QAbstractSocket::ConnectedState)
      answer(waiting->socket, waiting->connection, waiting->request, waiting->keepAlive);
  }
}

void SampleServer::resetCounts() {
  _connectionsAccepted = 0;
  // Starts from the requests still unanswered, not from zero, as they remain in flight.
  _mostInFlight = _inFlight;
}

// Called both when a reply goes out and when the socket disconnects. The flag lets only the first
// of the two lower the count, so it can't drop twice for one request.
void SampleServer::replied(Connection& connection) {
  if (!connection.answering) return;
  connection.answering = false;
  --_inFlight;
}

void SampleServer::acceptConnections() {
  // One signal can stand for several waiting connections, hence the loop.
  while (QTcpSocket* socket = _server->nextPendingConnection()) {
    ++_connectionsAccepted;
    auto connection = std::make_shared<Connection>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
      connection->buffer += socket->readAll();
      readRequests(socket, connection);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, connection] { replied(*connection); });
    // Deletion is deferred because the socket is still emitting its own signal here.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

// Takes at most one request per call. While a reply is pending it returns at once; send() calls it
// again if bytes have gathered meanwhile.
void SampleServer::readRequests(QTcpSocket* socket, const std::shared_ptr<Connection>& connection) {
  if (connection->busy) return;

  JournalEntry entry;
  bool keepAlive = true;
  const Parse parse = parseRequest(connection->buffer, entry, keepAlive);
  switch (parse) {
    case Parse::incomplete:
      return;
    case Parse::bad:
    case Parse::unsupported:
      // The rest of the stream cannot be framed: answer once and close.
      connection->busy = true;
      // Such a request is neither journalled nor counted in flight, so replied() changes nothing
      // for it.
      connection->buffer.clear();
      send(socket, connection,
           parse == Parse::bad ? Reply::json(400, {{"error", "bad request"}})
                               : Reply::json(501, {{"error", "transfer encoding not supported"}}),
           false, false);
      return;
    case Parse::ok:
      break;
  }

  connection->busy = true;
  entry.received = QDateTime::currentDateTimeUtc();
  _journal.append(entry);
  connection->answering = true;
  // Raised before the comparison so that this request counts too: a second one beside one in
  // flight gives 2.
  _mostInFlight = std::max(_mostInFlight, ++_inFlight);
  // Emitted before the hold check and the reply lookup, so a directly connected slot can still
  // hold or script this very request.
  emit requestReceived(entry);

  if (_holding.contains(routeKey(entry.method, entry.path))) {
    _held.append(std::make_shared<Held>(Held{socket, connection, entry, keepAlive}));
    return;
  }
  answer(socket, connection, entry, keepAlive);
}

void SampleServer::answer(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const Request& request,
                          bool keepAlive) {
  // The reply is chosen before the delay starts, so a script's use is spent even if the client
  // leaves while waiting.
  const Reply reply = replyFor(request);
  const bool head = request.method == u"HEAD";
  if (reply.delayMs <= 0) {
    send(socket, connection, reply, head, keepAlive);
    return;
  }
  // The socket is the timer's context: a client that goes away cancels the reply.
  QTimer::singleShot(reply.delayMs, socket, [this, socket, connection, reply, head, keepAlive] {
    send(socket, connection, reply, head, keepAlive);
  });
}

Reply SampleServer::replyFor(const Request& request) {
  const QString key = routeKey(request.method, request.path);
  if (auto script = _scripts.find(key); script != _scripts.end()) {
    // Copied first, because the next line may erase the entry it comes from.
    const Reply reply = script->reply;
    // With `times` 2 the count goes 2, 1, 0 and the entry is removed after the second use; -1 is
    // never counted down.
    if (script->remaining > 0 && --script->remaining == 0) _scripts.erase(script);
    return reply;
  }
  const auto handler = _routes.constFind(key);
  if (handler == _routes.constEnd()) return notFound();
  try {
    // A throwing handler becomes a 500 reply, so the client still gets an answer and the exception
    // doesn't escape into the event loop.
    return (*handler)(request);
  } catch (const std::exception& error) {
    return Reply::json(500, {{"error", error.what()}});
  } catch (...) {
    return Reply::json(500, {{"error", "internal error"}});
  }
}

void SampleServer::send(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const Reply& reply,
                        bool headRequest, bool keepAlive) {
  replied(*connection);
  if (reply.drop) {
    // The client sees the connection end without a single byte of reply; status, headers and body
    // are ignored.
    socket->abort();
    return;
  }

  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : reply.headers) {
    // A Content-Length among the reply's own headers is sent as it stands, even if it differs from
    // the body's size.
    hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
    out += name + ": " + value + "\r\n";
  }
  const bool withBody = statusHasBody(reply.status);
  if (withBody && !hasLength) out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  if (!keepAlive) out += "Connection: close\r\n";
  out += "\r\n";
  // A 100-byte body with cutAfterBytes 10 announces 100 bytes, sends 10 and closes. Zero sends the
  // headers alone, and a negative value means no cut.
  const bool cut = withBody && !headRequest && reply.cutAfterBytes >= 0;
  const QByteArray body = !withBody || headRequest ? QByteArray()
                          : cut                    ? reply.body.left(reply.cutAfterBytes)
                                                   : reply.body;
  // Runs once the whole reply is written. `busy` has to be cleared before readRequests(), which
  // would otherwise return at once. disconnectFromHost() still lets pending bytes go out.
  auto finish = [this, socket, connection, keepAlive, cut] {
    if (!keepAlive || cut) {
      socket->disconnectFromHost();
      return;
    }
    connection->busy = false;
    // A client may already have sent its next request on this connection.
    if (!connection->buffer.isEmpty()) readRequests(socket, connection);
  };
  // Headers go at once, then one body byte per tick: 5 bytes at 20 ms take about 100 ms. An empty
  // body takes the plain path below, as the timer would have nothing to send.
  if (reply.dripMs > 0 && !body.isEmpty()) {
    socket->write(out);
    auto rest = std::make_shared<QByteArray>(body);
    auto* timer = new QTimer(socket);  // gone with the socket when the client leaves
    connect(timer, &QTimer::timeout, socket, [socket, timer, rest, finish] {
      socket->write(rest->left(1));
      rest->remove(0, 1);
      if (rest->isEmpty()) {
        timer->stop();
        timer->deleteLater();
        // Called only after the last byte, so the next reply on this connection can't mix with
        // this one.
        finish();
      }
    });
    timer->start(reply.dripMs);
    return;
  }
  socket->write(out + body);
  finish();
}

// A document that was set wins over the given file, and that over the built-in one. The file is
// read at every request, so edits show without a restart.
Reply SampleServer::brandsDocument() const {
  QByteArray bytes;
  QDateTime modified;
  if (_brandsDocument) {
    bytes = *_brandsDocument;
    modified = _brandsDocumentTime;
  } else {
    const QString path = _brandsFile.isEmpty() ? builtInBrandsFile : _brandsFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return notFound();
    bytes = file.readAll();
    modified = QFileInfo(path).lastModified();
    // Falls back to the server's start time when the file has no modification time, so the header
    // still carries a date.
    if (!modified.isValid()) modified = _started;
  }

  // Taken from the content, so the ETag stays the same for identical bytes whichever source they
  // come from.
  const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  return {200,
          bytes,
          {{"Content-Type", "application/json; charset=utf-8"},
           {"ETag", '"' + hash + '"'},
           {"Last-Modified", httpDate(modified)}}};
}

}  // namespace corvane::sample
