// The main of every test program: a Qt application on the offscreen platform.
#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setOrganizationName("CorvaneTests");
  QApplication::setApplicationName("corvane-tests");
  corvane::installKeyboardAccess();  // as the app's own start does
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
