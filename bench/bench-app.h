#pragma once

// What every benchmark program sets up first.

#include "platform/plugin-registry.h"
#include "utilities/app-log.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane {

// The application of a benchmark run: offscreen, with test-mode standard paths and
// an organisation of its own, so a run leaves the user's settings alone.
class BenchApplication : public QApplication {
 public:
  BenchApplication(int& argc, char** argv) : QApplication(prepare(argc), argv) {
    setOrganizationName(QStringLiteral("CorvaneBench"));
  }

 private:
  // Runs before the application is made, which is when the platform is chosen.
  static int& prepare(int& argc) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    return argc;
  }
};

// Drops the logger's entries and the console lines.
inline void silenceLogs() {
  clog.setSink([](const QString&) {});
  setPrintSink([](const QString&) {});
}

// Runs events until `done` holds, at most `ms`; whether it held.
inline bool runUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

namespace bench_detail {
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, QEventLoop* loop, bool* done, std::exception_ptr* error,
                        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>* result) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      result->emplace(true);
    } else {
      result->emplace(co_await std::move(task));
    }
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}
}  // namespace bench_detail

// Runs a task to its end on a nested event loop and gives its result. A failure of
// the task is thrown here, so that it ends the run with its message rather than
// passing unseen. (QCoro::waitFor would wait forever on a failed task.)
template <typename T>
T await(QCoro::Task<T>&& task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
  auto driver = bench_detail::drive(std::move(task), &loop, &done, &error, &result);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Watches every paint of the application while it lives: counts the paints of the
// widgets `match` takes and notes on `clock` (in ms) when the first of them has been
// handled, that is on the next turn of the event loop after it.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(std::function<bool(QWidget*)> match = {}, const QElapsedTimer* clock = nullptr)
      : match(std::move(match)), clock_(clock) {
    qApp->installEventFilter(this);
  }
  ~PaintWatch() override { qApp->removeEventFilter(this); }

  std::function<bool(QWidget*)> match;
  int paints = 0;
  double paintedAt = -1;  // ms on the clock (0 without one); -1 until then

  void reset() {
    paints = 0;
    paintedAt = -1;
  }
  bool painted() const { return paintedAt >= 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType() || !match) return false;
    if (!match(static_cast<QWidget*>(watched))) return false;
    if (paints++ == 0) {
      QTimer::singleShot(0, this, [this] {
        if (paintedAt < 0) paintedAt = clock_ ? clock_->nsecsElapsed() / 1e6 : 0;
      });
    }
    return false;
  }

 private:
  const QElapsedTimer* clock_;
};

// A PaintWatch match: `root` and the widgets inside it.
inline std::function<bool(QWidget*)> within(QWidget* root) {
  return [root](QWidget* widget) { return root && (widget == root || root->isAncestorOf(widget)); };
}

// Keeps the token pair in memory in place of the keychain: the figures are about the
// app, not the keychain. (Call after the native plug-ins are registered.)
inline void keepSecretsInMemory() {
  auto secrets = std::make_shared<QHash<QString, QString>>();
  PluginRegistry::instance().setHandler(channels::secureStorage,
                                        [secrets](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
                                          const QString key = args.value("key").toString();
                                          if (method == "write") secrets->insert(key, args.value("value").toString());
                                          if (method == "delete") secrets->remove(key);
                                          if (method == "read" && secrets->contains(key)) co_return secrets->value(key);
                                          co_return QVariant();
                                        });
}

}  // namespace corvane
