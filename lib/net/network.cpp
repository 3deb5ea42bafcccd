#include "network.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QThread>

namespace corvane {

namespace {

// A cookie store that keeps nothing: no reply's cookie is taken, none is sent.
class NoCookies : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
  bool insertCookie(const QNetworkCookie&) override { return false; }
  bool updateCookie(const QNetworkCookie&) override { return false; }
};

// The network thread, and the managers living there that have not been deleted yet.
struct NetworkThread {
  QMutex mutex;
  QThread* thread = nullptr;  // started with the first network
  QObject* anchor = nullptr;  // an object of that thread, to run work there
  QSet<QNetworkAccessManager*> managers;
};

NetworkThread& networkThread() {
  static NetworkThread instance;
  return instance;
}

// Deletes the managers still alive (none may outlive the application) and stops their
// thread; what they were doing ends with an error.
void stopNetworkThread() {
  NetworkThread& n = networkThread();
  QThread* thread = nullptr;
  QObject* anchor = nullptr;
  {
    QMutexLocker lock(&n.mutex);
    thread = std::exchange(n.thread, nullptr);
    anchor = std::exchange(n.anchor, nullptr);
  }
  if (!thread) return;
  QMetaObject::invokeMethod(
      anchor,
      [] {
        QSet<QNetworkAccessManager*> managers;
        {
          NetworkThread& n = networkThread();
          QMutexLocker lock(&n.mutex);
          managers = std::exchange(n.managers, {});
        }
        qDeleteAll(managers);
      },
      Qt::BlockingQueuedConnection);
  thread->quit();
  thread->wait();
  delete anchor;
  delete thread;
}

}  // namespace

QObject* Network::threadAnchor() {
  NetworkThread& n = networkThread();
  QMutexLocker lock(&n.mutex);
  if (!n.anchor && QCoreApplication::instance()) {
    n.thread = new QThread();
    n.thread->setObjectName(QStringLiteral("Corvane network"));
    n.anchor = new QObject();
    n.anchor->moveToThread(n.thread);
    n.thread->start();
    qAddPostRoutine(stopNetworkThread);
  }
  return n.anchor;
}

QThread* Network::thread() {
  QObject* anchor = threadAnchor();
  return anchor ? anchor->thread() : nullptr;
}

std::shared_ptr<Network> Network::open() { return std::shared_ptr<Network>(new Network()); }

Network::Network() {
  QObject* anchor = threadAnchor();
  manager_ = new QNetworkAccessManager();
  manager_->setCookieJar(new NoCookies());  // the manager owns it, and takes it along to its thread
  if (!anchor) {
    closed_ = true;  // no application: nothing can be sent
    delete manager_;
    manager_ = nullptr;
    return;
  }
  manager_->moveToThread(anchor->thread());
  QMutexLocker lock(&networkThread().mutex);
  networkThread().managers.insert(manager_);
}

Network::~Network() { close(); }

void Network::close() {
  if (closed_.exchange(true)) return;
  QObject* anchor = nullptr;
  {
    // Not started again for this: once the application has gone, so have the managers.
    QMutexLocker lock(&networkThread().mutex);
    anchor = networkThread().anchor;
  }
  if (!anchor) return;
  // On the manager's own thread: every reply it made is its child; aborting one
  // finishes it, so the request awaiting it ends with an error (the transfer sees the
  // network closed and names that). The manager is deleted from that thread's event
  // loop, after the aborted replies have finished.
  QNetworkAccessManager* manager = manager_;
  QMetaObject::invokeMethod(
      anchor,
      [manager] {
        {
          NetworkThread& n = networkThread();
          QMutexLocker lock(&n.mutex);
          if (!n.managers.remove(manager)) return;  // deleted already, as the application ended
        }
        const QList<QNetworkReply*> replies = manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
        for (const QPointer<QNetworkReply>& reply : QList<QPointer<QNetworkReply>>(replies.begin(), replies.end())) {
          if (reply && reply->isRunning()) reply->abort();
        }
        manager->deleteLater();
      },
      Qt::QueuedConnection);
}

}  // namespace corvane
