/*
 * Builds one shared state object and registers a coroutine handler per plug-in channel around it.
 * Each handler captures the shared pointer, so the state lives as long as the registry holds the
 * handlers, even if the test drops its own copy. Handlers read the state when called, so a test
 * can change answers or failure flags after installing, and can inspect what the app wrote,
 * launched or asked for.
 */
#include "fake-platform.h"

#include "platform/preferences.h"
#include "plugins/native-plugins.h"
#include "web-context.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace corvane::testing {

std::shared_ptr<FakePlatform> installFakePlatform() {
  auto& registry = PluginRegistry::instance();
  // Drops the handlers of an earlier install, and with them their hold on that install's state.
  registry.clear();
  PreferenceStore::resetInstance();
  resetWebContext();
  auto state = std::make_shared<FakePlatform>();
  // Static, so one temporary root serves the whole process and is removed at exit, not with each
  // state.
  static QTemporaryDir documents;
  // Named by the state's address, so two states alive at once get different directories.
  state->documentsDirectory = documents.path() + "/" + QString::number(reinterpret_cast<quintptr>(state.get()));
  QDir().mkpath(state->documentsDirectory);

  registry.setHandler(channels::preferences, [state](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
    const QString key = args.value("key").toString();
    if (method == "getAll") co_return state->preferences;
    if (method == "get") co_return state->preferences.value(key);
    // Placed after both reads, so they still answer while writes fail.
    if (state->preferencesFail) throw PlatformException("io-error", "preferences cannot be written");
    if (method == "set")
      state->preferences.insert(key, args.value("value"));
    else if (method == "remove")
      state->preferences.remove(key);
    co_return true;
  });
  registry.setHandler(channels::secureStorage, [state](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
    // Counted before the failure check, so failed calls count too.
    ++state->secureStorageCalls;
    if (state->secureStorageFails) throw PlatformException("unavailable", "The keychain cannot be reached");
    const QString key = args.value("key").toString();
    if (method == "write")
      state->secrets.insert(key, args.value("value").toString());
    else if (method == "delete")
      state->secrets.remove(key);
    else if (method == "read") {
      // An invalid QVariant tells a missing key from a stored empty string.
      if (!state->secrets.contains(key)) co_return QVariant();
      co_return state->secrets.value(key);
    }
    co_return true;
  });
  registry.setHandler(channels::packageInfo, [state](QString, QVariantMap) -> QCoro::Task<QVariant> {
    co_return QVariantMap{{QStringLiteral("appName"), "Corvane"},
                          {QStringLiteral("version"), state->version},
                          {QStringLiteral("buildNumber"), state->buildNumber}};
  });
  registry.setHandler(channels::pathProvider,
                      [state](QString, QVariantMap) -> QCoro::Task<QVariant> { co_return state->documentsDirectory; });
  registry.setHandler(channels::urlLauncher, [state](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
    const QString url = args.value("url").toString();
    const bool ok = plugins::isLaunchableScheme(QUrl(url).scheme());
    // Other methods get the same scheme answer but record nothing.
    if (method == "launch" && ok) state->launchedUrls << url;
    co_return ok;
  });
  registry.setHandler(channels::localAuth, [state](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
    if (method == "isDeviceSupported") co_return state->deviceSupported;
    if (method == "canCheckBiometrics") co_return state->canCheckBiometrics;
    if (method == "getAvailableBiometrics") co_return state->availableBiometrics;
    if (method == "authenticate") {
      ++state->authenticateCalls;
      state->lastAuthenticateArguments = args;
      // Only an empty optional throws; a stored false is returned as an ordinary refusal. The
      // count and arguments are already recorded either way.
      if (!state->authenticateResult) throw PlatformException(state->authenticateErrorCode, "authentication failed");
      co_return *state->authenticateResult;
    }
    throw PlatformException("not-implemented", method);
  });
  return state;
}

}  // namespace corvane::testing
