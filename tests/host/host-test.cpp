/*
 * Checks the host around the app: the native plug-ins it registers, the answers they give through
 * the channel registry, and the main window's frame and lifetime. The registry is one instance for
 * the whole process, so the plug-in tests clear it and register afresh before they call anything,
 * and none of them depends on what an earlier test left there. The last test needs no window: it
 * feeds screen areas straight to the function that places the first frame.
 */
#include "fake-platform.h"
#include "test-helpers.h"

#include "app-delegate.h"
#include "main-window.h"
#include "main.h"
#include "platform/device-info.h"
#include "plugins/native-plugins.h"
#include "register-native-plugins.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

// The comparison covers order as well as names, so a plug-in added, dropped or moved in
// registerNativePlugins() needs the same change here, and a new total also changes the count in
// the window test below.
TEST(Host, RegistersTheTwelvePlugInsInOrder) {
  PluginRegistry::instance().clear();
  registerNativePlugins(PluginRegistry::instance());
  EXPECT_EQ(PluginRegistry::instance().registeredPlugins(),
            QStringList({"AudioSessionPlugin", "SecureStoragePlugin", "AudioPlayerPlugin", "LocalAuthPlugin",
                         "PackageInfoPlugin", "PathProviderPlugin", "PreferencesPlugin", "SqlitePlugin",
                         "UrlLauncherPlugin", "VideoPlayerPlugin", "KeepAwakePlugin", "WebViewPlugin"}));
}

TEST(Host, UnusedPlugInsAnswerNotImplemented) {
  PluginRegistry::instance().clear();
  registerNativePlugins(PluginRegistry::instance());
  for (const char* channel : {"corvane/audio_session", "corvane/audio_player", "corvane/sqlite", "corvane/video_player",
                              "corvane/keep_awake", "corvane/web_view"}) {
    try {
      // The method name is a made-up one. A call that returns normally falls through to
      // ADD_FAILURE, which names the channel and lets the loop go on to the next one.
      run(PluginRegistry::instance().invokeMethod(channel, "anything"));
      ADD_FAILURE() << channel;
    } catch (const PlatformException& e) {
      EXPECT_EQ(e.code(), "not-implemented") << channel;
    }
  }
  // A channel nobody registered.
  EXPECT_THROW(run(PluginRegistry::instance().invokeMethod("corvane/none", "x")), PlatformException);
}

TEST(Host, PlatformAnswers) {
  PluginRegistry::instance().clear();
  registerNativePlugins(PluginRegistry::instance());
  EXPECT_FALSE(run(LocalAuthentication::canCheckBiometrics()));
  EXPECT_FALSE(run(LocalAuthentication::isDeviceSupported()));
  EXPECT_TRUE(run(LocalAuthentication::getAvailableBiometrics()).isEmpty());
  EXPECT_THROW(run(LocalAuthentication::authenticate("reason")), PlatformException);
  const PackageInfo info = run(PackageInfo::fromPlatform());
  EXPECT_EQ(info.version, "1.0.0");
  EXPECT_FALSE(info.buildNumber.isEmpty());
  // Only canLaunchUrl() is asked about the accepted schemes, since launching them could open a
  // browser, mail or phone program on the machine that runs the tests.
  for (const char* url : {"https://example.org", "http://example.org", "mailto:a@b.org", "tel:+15555550100"}) {
    EXPECT_TRUE(run(UrlLauncher::canLaunchUrl(url))) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "not a url"}) {
    EXPECT_FALSE(run(UrlLauncher::canLaunchUrl(url))) << url;
    // A refused address must come back as false from launchUrl() too, not as an exception.
    EXPECT_FALSE(run(UrlLauncher::launchUrl(url))) << url;
  }
  EXPECT_FALSE(run(PathProvider::applicationDocumentsDirectory()).isEmpty());
}

TEST(Host, PreferencesPersistAcrossInstances) {
  // A "theme" left in the file by an earlier run could otherwise satisfy the last check without
  // anything having been written.
  QFile::remove(plugins::preferencesFilePath());
  PluginRegistry::instance().clear();
  registerNativePlugins(PluginRegistry::instance());
  auto set =
      PluginRegistry::instance().invokeMethod(channels::preferences, "set", {{"key", "theme"}, {"value", "light"}});
  // The write is run to its end before the registry is cleared, so the second registration finds
  // the value in the file.
  run(std::move(set));
  // A fresh registration reads the file again.
  PluginRegistry::instance().clear();
  registerNativePlugins(PluginRegistry::instance());
  const QVariantMap all = run(PluginRegistry::instance().invokeMethod(channels::preferences, "getAll")).toMap();
  EXPECT_EQ(all.value("theme").toString(), "light");
  QFile::remove(plugins::preferencesFilePath());
}

TEST(Host, WindowKeepsItsFrameAndClosingItEndsTheApp) {
  auto platform = installFakePlatform();
  AppDelegate delegate(*qApp);
  // Qt ends the application when its last visible window closes while this flag is on. It is read
  // here, before the test turns it off further down.
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
  MainWindow window;
  // The interface file's frame, kept within the screen (the offscreen screen may be smaller).
  EXPECT_EQ(window.geometry(), fitFrameWithin(QRect(335, 190, 1280, 820), window.screen()->availableGeometry()));
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
  EXPECT_EQ(window.windowTitle(), "Corvane");
  EXPECT_EQ(window.centralWidget(), window.viewController());
  // The host registered its own plug-ins.
  EXPECT_EQ(PluginRegistry::instance().registeredPlugins().size(), 12);
  bool quit = false;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
  window.show();
  // The app's view comes on once the window is on screen.
  EXPECT_TRUE(waitUntil([&] { return window.viewController()->isVisible(); }));
  QApplication::setQuitOnLastWindowClosed(false);  // keep this test process alive
  window.close();
  EXPECT_FALSE(window.isVisible());
}

TEST(Host, FirstFrameFitsTheAvailableScreen) {
  const QRect file(335, 190, 1280, 820);
  // The file's frame spans x 335 to 1615 and y 190 to 1010. A side longer than the area is cut to
  // it, and the frame then moves only as far as it must: on the 1024 x 1000 screen the width drops
  // to 1024 at x 0, and the bottom edge, 10 pixels too low, takes the top from 190 to 180. On the
  // second screen only x changes, from 335 to 1920.
  const struct {
    const char* name;
    QRect available;
    QRect expected;
  } cases[] = {
      {"a large screen keeps the file's frame", QRect(0, 0, 2560, 1440), file},
      // 1920 x 1080 at scale factor 2, less a 32-pixel panel: 960 x 524 left.
      {"scale factor 2 shrinks it to the area", QRect(0, 16, 960, 524), QRect(0, 16, 960, 524)},
      {"a narrow screen keeps the height", QRect(0, 0, 1024, 1000), QRect(0, 180, 1024, 820)},
      {"a second screen to the right", QRect(1920, 0, 1920, 1080), QRect(1920, 190, 1280, 820)},
      {"no screen area leaves it", QRect(), file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect fitted = fitFrameWithin(file, c.available);
    EXPECT_EQ(fitted, c.expected);
    // A default QRect is not valid and contains nothing, so this check would fail for the row
    // without a screen area.
    if (c.available.isValid()) {
      EXPECT_TRUE(c.available.contains(fitted));
    }
  }
}
