// The main of every test program: a Qt application on the offscreen platform.
#include "net/picture-cache.h"
#include "net/picture-loader.h"
#include "test-helpers.h"
#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
// Pictures load through the tests' network unless a web context hands the loader the
// app's (as the app does at start-up). Each test starts with no picture held: a test
// server's port may be one an earlier test's server had.
class PictureNetwork : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    corvane::PictureLoader::setNetwork(corvane::testing::testNetwork());
    corvane::PictureCache::clear();
  }
};
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setOrganizationName("CorvaneTests");
  QApplication::setApplicationName("corvane-tests");
  corvane::installKeyboardAccess();  // as the app's own start does
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PictureNetwork);
  return RUN_ALL_TESTS();
}
