// The platform side: an unreadable preference file is kept aside, never overwritten;
// the biometric check is asked with the options sign-in needs.
#include "web-context.h"
#include "fake-platform.h"
#include "test-helpers.h"

#include "platform/preferences.h"
#include "plugins/native-plugins.h"
#include "register-native-plugins.h"
#include "services/biometric-auth-service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The running test's own preference file, apart from the ones of other tests (CTest
// runs the tests of one program side by side).
class OwnPreferenceFile {
 public:
  OwnPreferenceFile() : name_(QCoreApplication::applicationName()) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QCoreApplication::setApplicationName(QString("corvane-hostile-tests-%1").arg(test ? test->name() : "none"));
  }
  ~OwnPreferenceFile() { QCoreApplication::setApplicationName(name_); }

 private:
  QString name_;
};

QStringList keptCopies() {
  const QFileInfo file(plugins::preferencesFilePath());
  return QDir(file.absolutePath()).entryList({file.fileName() + ".unreadable-*"}, QDir::Files);
}

void removePreferenceFiles() {
  const QFileInfo file(plugins::preferencesFilePath());
  QFile::remove(file.absoluteFilePath());
  for (const QString& kept : keptCopies()) QFile::remove(file.absolutePath() + "/" + kept);
}

QVariant call(const QString& method, const QVariantMap& arguments = {}) {
  return run(PluginRegistry::instance().invokeMethod(channels::preferences, method, arguments));
}

}  // namespace

TEST(PreferenceFile, AnUnreadableFileIsKeptAsideNotOverwritten) {
  OwnPreferenceFile own;
  const QByteArray valid = R"({"currentBrandId": "vellmoor", "brand_environment_vellmoor": "prod",)"
                           R"( "biometric_enabled": true})";
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"a stray NUL byte at the end", valid + QByteArray(1, '\0')},
      {"a stray NUL byte between values", QByteArray(valid).insert(18, '\0')},
      {"cut off", valid.left(30)},
      {"not an object", "[1, 2, 3]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removePreferenceFiles();
    const QString path = plugins::preferencesFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    }
    LogCapture capture;
    PluginRegistry::instance().clear();
    registerNativePlugins(PluginRegistry::instance());
    EXPECT_TRUE(call("getAll").toMap().isEmpty());
    // The next write starts a new file; the unreadable one is kept as it was.
    call("set", {{"key", "theme"}, {"value", "dark"}});
    const QStringList kept = keptCopies();
    ASSERT_EQ(kept.size(), 1);
    QFile copy(QFileInfo(path).absolutePath() + "/" + kept.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), c.bytes);
    EXPECT_TRUE(capture.logged("The preferences file could not be read"));
    EXPECT_TRUE(capture.logged(kept.first()));
    PluginRegistry::instance().clear();
    registerNativePlugins(PluginRegistry::instance());
    EXPECT_EQ(call("getAll").toMap(), QVariantMap({{"theme", "dark"}}));
  }
  removePreferenceFiles();
}

TEST(PreferenceFile, AReadableFileIsReadAndKeptInPlace) {
  OwnPreferenceFile own;
  removePreferenceFiles();
  const QString path = plugins::preferencesFilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"currentBrandId": "vellmoor"})");
  }
  PluginRegistry::instance().clear();
  registerNativePlugins(PluginRegistry::instance());
  EXPECT_EQ(call("getAll").toMap().value("currentBrandId").toString(), "vellmoor");
  EXPECT_TRUE(keptCopies().isEmpty());
  removePreferenceFiles();
}

TEST(PreferenceFile, AFileThatCannotBeOpenedIsLeftAndEveryWriteFails) {
  OwnPreferenceFile own;
  removePreferenceFiles();
  // A directory where the file should be: it exists but cannot be opened as a file.
  const QString path = plugins::preferencesFilePath();
  ASSERT_TRUE(QDir().mkpath(path));
  LogCapture capture;
  PluginRegistry::instance().clear();
  registerNativePlugins(PluginRegistry::instance());
  EXPECT_TRUE(call("getAll").toMap().isEmpty());
  EXPECT_TRUE(capture.logged("cannot be opened"));
  // Each write says it was not stored, as for a file that cannot be written.
  for (const auto& [method, arguments] : {std::pair<QString, QVariantMap>{"set", {{"key", "theme"}, {"value", "dark"}}},
                                          std::pair<QString, QVariantMap>{"remove", {{"key", "theme"}}}}) {
    SCOPED_TRACE(method.toStdString());
    try {
      call(method, arguments);
      ADD_FAILURE() << "the write reported success";
    } catch (const PlatformException& e) {
      EXPECT_EQ(e.code(), "io-error");
    }
  }
  // Through the app's cached store: the value is kept for this session only, and the
  // caller learns it was not stored.
  PreferenceStore::resetInstance();
  PreferenceStore* prefs = run(PreferenceStore::getInstance());
  EXPECT_THROW(run(prefs->setString("theme", "dark")), PlatformException);
  EXPECT_EQ(prefs->getString("theme"), "dark");
  PreferenceStore::resetInstance();
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_TRUE(keptCopies().isEmpty());
  QDir(path).removeRecursively();
}

TEST(BiometricCheck, IsAskedStickyWithErrorDialogsAsASensitiveTransaction) {
  auto platform = installFakePlatform();
  platform->authenticateResult = true;
  LogCapture quiet;
  EXPECT_TRUE(run(webContext().biometricService().authenticate("Authenticate to login")));
  const QVariantMap arguments = platform->lastAuthenticateArguments;
  EXPECT_EQ(arguments.value("localizedReason").toString(), "Authenticate to login");
  EXPECT_EQ(arguments.value("biometricOnly"), QVariant(false));
  EXPECT_EQ(arguments.value("stickyAuth"), QVariant(true));
  EXPECT_EQ(arguments.value("useErrorDialogs"), QVariant(true));
  EXPECT_EQ(arguments.value("sensitiveTransaction"), QVariant(true));
}
