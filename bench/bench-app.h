#pragma once

// What every benchmark program sets up first.

#include "utilities/app-log.h"

#include <QApplication>
#include <QStandardPaths>
#include <QString>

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

}  // namespace corvane
