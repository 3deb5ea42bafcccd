#pragma once

// What every benchmark program sets up first.

#include "platform/plugin-registry.h"
#include "utilities/app-log.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QStandardPaths>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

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
