#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace corvane::sample {

// One HTTP request as the server read it.
struct Request {
  QString method;                  // as sent, e.g. "GET"
  QString path;                    // percent-decoded path, without the query
  QString rawTarget;               // the request-target exactly as sent ("/a/b?q=x%20y")
  QUrlQuery query;                 // the query part of rawTarget
  QMap<QString, QString> headers;  // lower-case names; repeated headers joined with ", "
  QByteArray body;                 // raw body bytes
};

// What the server sends back. A reply with `drop` set closes the connection
// without writing anything (after `delayMs`, when set). Qt's network client
// may resend a request whose connection closed without a reply, so a drop
// scripted for one request can let the resend through to the route: script
// drops with times -1 (or a margin) when the client should see an error.
struct Reply {
  int status = 200;
  QByteArray body;
  QList<std::pair<QByteArray, QByteArray>> headers;
  int delayMs = 0;
  bool drop = false;
  // Hostile replies: the body written one byte every `dripMs` (status line and
  // headers at once), and a body cut off after `cutAfterBytes` bytes, the
  // connection then closed though Content-Length announced the whole body.
  int dripMs = 0;
  qsizetype cutAfterBytes = -1;

  // Body serialised with dump(), Content-Type "application/json; charset=utf-8".
  static Reply json(int status, const nlohmann::ordered_json& body);
  // Body as UTF-8, Content-Type "text/plain; charset=utf-8".
  static Reply text(int status, const QString& body);
};

// A request as recorded in the journal.
struct JournalEntry : Request {
  QDateTime received;  // UTC
};

// A small HTTP/1.1 server on 127.0.0.1 with a route table, scripted replies
// and a journal of every request. Everything runs on the event loop of the
// thread that created it; delayed replies never block that loop.
class SampleServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<Reply(const Request&)>;

  // `brandsFile`: the brand configuration served at "/config/brands.json"
  // when no document was set with setBrandsDocument(); empty means the
  // built-in copy.
  explicit SampleServer(QObject* parent = nullptr);
  explicit SampleServer(const QString& brandsFile, QObject* parent = nullptr);
  ~SampleServer() override;

  // Listens on 127.0.0.1 only; port 0 picks a free port.
  bool listen(quint16 port = 0);
  quint16 port() const;
  QString baseUrl() const;  // "http://127.0.0.1:PORT"

  // Adds or replaces the handler for an exact method and path.
  void route(const QString& method, const QString& path, Handler handler);

  // Answers the next `times` requests for method and path with `reply`
  // (-1: until clearScripts()). Scripts win over routes and also answer
  // paths without a route. A new script for the same method and path
  // replaces the previous one; `times` 0 removes it.
  void script(const QString& method, const QString& path, Reply reply, int times = -1);
  void clearScripts();

  QList<JournalEntry> journal() const;
  void clearJournal();

  // The brand configuration document to serve, in place of the file.
  void setBrandsDocument(const QByteArray& document);

  // Holds the replies to method and path: such requests are journaled as they
  // arrive and answered (by their script or route, as then) only once released.
  void hold(const QString& method, const QString& path);
  // Requests waiting for their reply; releasing answers every one and stops holding.
  int heldCount() const;
  void releaseHeld();

  // Connections accepted, and the most requests received but not yet answered at one
  // time, since the start or the last resetCounts().
  int connectionsAccepted() const { return _connectionsAccepted; }
  int mostRequestsInFlight() const { return _mostInFlight; }
  void resetCounts();

 signals:
  void requestReceived(const corvane::sample::JournalEntry& entry);

 private:
  struct Connection;
  struct Script {
    Reply reply;
    int remaining = -1;
  };

  void acceptConnections();
  void readRequests(QTcpSocket* socket, const std::shared_ptr<Connection>& connection);
  Reply replyFor(const Request& request);
  void send(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const Reply& reply, bool headRequest,
            bool keepAlive);
  Reply brandsDocument() const;
  void answer(QTcpSocket* socket, const std::shared_ptr<Connection>& connection, const Request& request,
              bool keepAlive);
  void replied(Connection& connection);

  QTcpServer* _server;
  QString _brandsFile;
  std::optional<QByteArray> _brandsDocument;
  QDateTime _brandsDocumentTime;
  QDateTime _started;
  QHash<QString, Handler> _routes;
  QHash<QString, Script> _scripts;
  QList<JournalEntry> _journal;
  QSet<QString> _holding;
  struct Held;
  QList<std::shared_ptr<Held>> _held;
  int _connectionsAccepted = 0;
  int _inFlight = 0;
  int _mostInFlight = 0;
};

}  // namespace corvane::sample
