#pragma once

#include <QObject>

class QApplication;

namespace corvane {

// The application delegate: answers the application's questions.
class AppDelegate : public QObject {
  Q_OBJECT
 public:
  explicit AppDelegate(QApplication& application);
  // Closing the last window ends the app.
  static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
  static bool applicationSupportsSecureRestorableState() { return true; }
};

}  // namespace corvane
