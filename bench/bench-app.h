#pragma once

// What every benchmark program sets up first.

#include "platform/plugin-registry.h"
#include "platform/preferences.h"
#include "utilities/app-log.h"
#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

// The application of a benchmark run: offscreen, with test-mode standard paths and
// an organisation of its own, so a run leaves the user's settings alone.
class BenchApplication : public QApplication {
 public:
  BenchApplication(int& argc, char** argv) : QApplication(prepare(argc), argv) {
    setOrganizationName(QStringLiteral("CorvaneBench"));
    corvane::installKeyboardAccess();  // as the app's own start does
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

// Lets the event loop run until `done` holds; false when `timeoutMs` passes first.
inline QCoro::Task<bool> until(std::function<bool()> done, int timeoutMs = 15000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) co_return false;
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
  }
  co_return true;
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

// Records every asset of the built-in brand configuration as downloaded last, as after
// an earlier start that fetched them: the app's start then asks the CDN that the brand
// document names for none of them. That CDN is not on this machine, and the start waits
// for its assets before the first page; the figures are about the app, not a name
// lookup. (Call after the native plug-ins are registered, before the app's main runs.)
inline QCoro::Task<void> markBuiltInAssetsCurrent() {
  QFile file(QStringLiteral(":/assets/config/brands.json"));
  if (!file.open(QIODevice::ReadOnly)) co_return;
  const nlohmann::json document = nlohmann::json::parse(file.readAll().toStdString());
  nlohmann::json metadata = nlohmann::json::object();
  for (const nlohmann::json& brand : document.at("brands"))
    for (const auto& [name, theme] : brand.at("themes").items()) {
      const nlohmann::json assets = theme.value("assets", nlohmann::json::object());
      for (const auto& [key, asset] : assets.items())
        metadata[brand.at("id").get<std::string>() + "_" + key] = "9999-12-31T00:00:00.000";
    }
  PreferenceStore* preferences = co_await PreferenceStore::getInstance();
  co_await preferences->setString(QStringLiteral("asset_metadata"), QString::fromStdString(metadata.dump()));
}

// Memory a phase takes, counting every block the allocator holds (small ones in its
// arenas and large ones mapped on their own) and the resident size of the process.
struct MemoryUse {
  double heapMb = 0;      // allocated and not freed (mallinfo2: arenas and mapped blocks)
  double residentMb = 0;  // resident set size, after free memory went back to the system

  // Freed memory goes back to the system first, so that the resident size counts what
  // is in use rather than what the allocator kept.
  static MemoryUse now() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(statm);
    }
    return {static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0,
            static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0};
  }
  MemoryUse operator-(const MemoryUse& before) const {
    return {heapMb - before.heapMb, residentMb - before.residentMb};
  }
};

// The times of repeated runs of one thing in one process: the first (cold) run, which
// pays for what is loaded or made once (fonts, styles, caches), beside the warm ones.
struct RunTimes {
  std::vector<double> ms;

  void add(double value) { ms.push_back(value); }
  double cold() const { return ms.empty() ? 0 : ms.front(); }
  // The median and the worst of the runs after the first (the first when it is the only one).
  double warmMedian() const {
    std::vector<double> warm = this->warm();
    std::sort(warm.begin(), warm.end());
    return warm.empty() ? 0 : warm[warm.size() / 2];
  }
  double warmWorst() const {
    const std::vector<double> warm = this->warm();
    return warm.empty() ? 0 : *std::max_element(warm.begin(), warm.end());
  }
  double fastest() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
  // "cold 82.1 ms, warm median 41.0 ms (worst 45.2 ms, 6 runs)"
  std::string text() const {
    char line[160];
    std::snprintf(line, sizeof line, "cold %7.1f ms, warm median %7.1f ms (worst %7.1f ms, %zu runs)", cold(),
                  warmMedian(), warmWorst(), ms.size() > 1 ? ms.size() - 1 : ms.size());
    return line;
  }

 private:
  std::vector<double> warm() const {
    if (ms.size() < 2) return ms;
    return std::vector<double>(ms.begin() + 1, ms.end());
  }
};

// The floor of a reply's figures, measured in the same run: its bytes parsed as the
// app parses JSON (nothing read from it, nothing shown), `runs` times.
inline RunTimes bareParse(const QByteArray& bytes, int runs) {
  RunTimes times;
  for (int run = 0; run < std::max(1, runs); ++run) {
    QElapsedTimer timer;
    timer.start();
    const auto parsed = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    times.add(timer.nsecsElapsed() / 1e6);
    if (parsed.is_discarded()) std::printf("(the reply did not parse)\n");
  }
  return times;
}

}  // namespace corvane
