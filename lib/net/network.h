#pragma once

#include "utilities/live-count.h"

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QObject;
class QThread;

namespace corvane {

// A network the app's clients send through: one network manager living on the network
// thread (a transfer, however large, is taken in there, and the awaiting request gets
// only the finished reply), with a cookie store that keeps nothing (the app sends no
// cookies, and none set by one reply goes out with the next), and its open/closed state.
// The app owns one for everything but the signed-in session's own requests; each
// signed-in session owns one bound to its API host. Clients are handed a shared pointer,
// so a client over anything but a network cannot be built, and a closed network stays
// until its last client and request have let go of it.
class Network {
 public:
  // A new, open network.
  static std::shared_ptr<Network> open();
  // Closes the network (see close()).
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // No request starts on the network any more; every request still running on it is
  // aborted and fails with "The request's session has ended" (none is left hanging);
  // then the manager is deleted on its own thread. Closing twice does nothing.
  void close();
  bool isClosed() const { return closed_.load(); }

  // The manager, for the transfers only: touched on the network thread alone, and only
  // after isClosed() said no there (it is deleted on that thread once closed).
  QNetworkAccessManager* manager() const { return manager_; }
  // An object of the network thread to run work there with (null once the application
  // has gone). Work queued there always runs, even after the network was closed.
  static QObject* threadAnchor();
  // The thread every network's manager lives on (null before the application exists).
  static QThread* thread();

  // Networks alive in the process.
  static int liveInstances() { return LiveCount<Network>::live(); }

 private:
  Network();

  std::atomic<bool> closed_ = false;
  QNetworkAccessManager* manager_ = nullptr;
  LiveCount<Network> live_;
};

}  // namespace corvane
