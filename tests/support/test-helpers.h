#pragma once

#include "net/http-client.h"
#include "utilities/app-log.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QEventLoop>

#include <ctime>
#include <exception>
#include <functional>
#include <optional>

namespace corvane::testing {

namespace detail {
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, QEventLoop* loop, bool* done, std::exception_ptr* error,
                        std::optional<T>* result) {
  try {
    result->emplace(co_await std::move(task));
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}
inline QCoro::Task<void> drive(QCoro::Task<void> task, QEventLoop* loop, bool* done, std::exception_ptr* error) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}
}  // namespace detail

// Runs a task to its end on a nested event loop and gives its result; a failure of
// the task is thrown here. (QCoro::waitFor would wait forever on a failed task.)
template <typename T>
T run(QCoro::Task<T>&& task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    auto driver = detail::drive(std::move(task), &loop, &done, &error);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
  } else {
    std::optional<T> result;
    auto driver = detail::drive(std::move(task), &loop, &done, &error, &result);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

// A network of the tests' own, for the clients a test makes itself (the app's clients
// get theirs from the web context or the session).
inline std::shared_ptr<Network> testNetwork() {
  static std::shared_ptr<Network> network = Network::open();
  return network;
}

// CPU time of the calling thread, in seconds.
inline double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Processes events until `done` holds or the time runs out; true when it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Collects the logger's entries and the console lines while it lives. Captures nest:
// when one made inside another ends, the outer one collects again.
class LogCapture {
 public:
  LogCapture() : outer_(innermost()) {
    collect();
    innermost() = this;
  }
  ~LogCapture() {
    innermost() = outer_;
    if (outer_) {
      outer_->collect();
    } else {
      clog.resetSink();
      setPrintSink(nullptr);
    }
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  bool logged(const QString& text) const {
    for (const QString& e : entries)
      if (e.contains(text)) return true;
    return false;
  }
  bool wasPrinted(const QString& text) const {
    for (const QString& e : printed)
      if (e.contains(text)) return true;
    return false;
  }
  QStringList entries;
  QStringList printed;

 private:
  void collect() {
    clog.setSink([this](const QString& entry) { entries << entry; });
    setPrintSink([this](const QString& line) { printed << line; });
  }
  static LogCapture*& innermost() {
    static LogCapture* capture = nullptr;
    return capture;
  }
  LogCapture* outer_;
};

// Grabs a widget to PNG under the build's screenshots folder; returns the path.
inline QString grabToPng(QWidget* widget, const QString& name) {
  QString dir = qEnvironmentVariable("CORVANE_TEST_SCREENSHOTS");
#ifdef CORVANE_TEST_SCREENSHOTS_DIR
  if (dir.isEmpty()) dir = QStringLiteral(CORVANE_TEST_SCREENSHOTS_DIR);
#endif
  if (dir.isEmpty()) dir = QDir::tempPath() + "/corvane-screenshots";
  QDir().mkpath(dir);
  const QString path = dir + "/" + name + ".png";
  widget->grab().save(path);
  return path;
}

}  // namespace corvane::testing
