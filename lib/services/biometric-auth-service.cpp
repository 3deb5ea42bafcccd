/*
 * Keeps one set of sign-in credentials behind the device's own authentication check and ties it to
 * the API host in use when it was saved. The username, password and host go to secure storage,
 * while the enabled and don't-ask flags are ordinary preferences. Enabling authenticates first and
 * then writes; signing in authenticates, reads the entries back and compares hosts before
 * returning anything. Most platform errors are logged and turned into a negative answer, so
 * callers look at results instead of catching exceptions.
 */
#include "biometric-auth-service.h"

#include "platform/device-info.h"
#include "platform/plugin-registry.h"
#include "platform/preferences.h"
#include "platform/secure-storage.h"
#include "utilities/app-log.h"

namespace corvane {

namespace {
const QString kUser = QStringLiteral("biometric_username");
const QString kPassword = QStringLiteral("biometric_password");
// The API host the stored credentials were accepted by; they are handed to no other.
const QString kHost = QStringLiteral("biometric_api_host");
const QString kEnabled = QStringLiteral("biometric_enabled");
const QString kDontAsk = QStringLiteral("biometric_dont_ask");

// The key is taken by value because a reference could dangle once the coroutine suspends. A flag
// that was never written reads as false, and storage errors pass through to the caller.
QCoro::Task<bool> storedBool(QString key) {
  auto get = PreferenceStore::getInstance();
  PreferenceStore* prefs = co_await std::move(get);
  co_return prefs->getBool(key).value_or(false);
}

QCoro::Task<void> setBool(QString key, bool value) {
  auto get = PreferenceStore::getInstance();
  PreferenceStore* prefs = co_await std::move(get);
  auto write = prefs->setBool(key, value);
  co_await std::move(write);
}
}  // namespace

QString BiometricAuthService::otherHostMessage() {
  return QStringLiteral("Biometric sign-in is set up for another server. Please login with password.");
}

// The host is kept as a function, not a string, so each check asks for the current value and
// copies of the service can still ask.
BiometricAuthService::BiometricAuthService(std::function<QString()> apiHost) : apiHost_(std::move(apiHost)) {}

QCoro::Task<bool> BiometricAuthService::isDeviceSupported() {
  try {
    auto call = LocalAuthentication::isDeviceSupported();
    const bool supported = co_await std::move(call);
    printLine(QString("BiometricAuthService: Device supported = ") + (supported ? "true" : "false"));
    co_return supported;
  } catch (const std::exception& e) {
    printLine("Error checking device support: " + errorText(e));
    co_return false;
  }
}

QCoro::Task<bool> BiometricAuthService::canCheckBiometrics() {
  try {
    auto call = LocalAuthentication::canCheckBiometrics();
    const bool can = co_await std::move(call);
    printLine(QString("BiometricAuthService: Can check biometrics = ") + (can ? "true" : "false"));
    co_return can;
  } catch (const std::exception& e) {
    printLine("Error checking biometrics availability: " + errorText(e));
    co_return false;
  }
}

QCoro::Task<QStringList> BiometricAuthService::getAvailableBiometrics() {
  try {
    auto call = LocalAuthentication::getAvailableBiometrics();
    co_return co_await std::move(call);
  } catch (const std::exception& e) {
    printLine("Error getting available biometrics: " + errorText(e));
    co_return QStringList();
  }
}

// A preference that cannot be read counts as not enabled, so shouldShowBiometricLogin() then
// answers false.
QCoro::Task<bool> BiometricAuthService::isBiometricEnabled() {
  try {
    co_return co_await storedBool(kEnabled);
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<bool> BiometricAuthService::shouldNotAskAgain() {
  try {
    co_return co_await storedBool(kDontAsk);
  } catch (...) {
    co_return false;
  }
}

// All three answers are awaited before they are combined, so a disabled flag does not skip the
// device queries. The host is compared only if all three are true.
QCoro::Task<bool> BiometricAuthService::shouldShowBiometricLogin() {
  BiometricAuthService self = *this;  // the session may end while the device answers
  const bool enabled = co_await self.isBiometricEnabled();
  const bool supported = co_await self.isDeviceSupported();
  const bool canCheck = co_await self.canCheckBiometrics();
  if (!(enabled && supported && canCheck)) co_return false;
  // Credentials kept for another API host sign in nowhere here.
  co_return !co_await self.isBoundToAnotherHost();
}

// The host is fetched before the first suspension, so the object is not touched after it. With no
// stored host the answer is false: the option stays on offer, and biometricLogin() then finds the
// set incomplete and clears it.
QCoro::Task<bool> BiometricAuthService::isBoundToAnotherHost() {
  const QString current = apiHost_();
  try {
    SecureStorage storage;
    auto readHost = storage.read(kHost);
    const auto host = co_await std::move(readHost);
    co_return host&&* host != current;
  } catch (const std::exception& e) {
    // Unknown: the sign-in itself will say what is wrong.
    printLine("Error reading stored credentials: " + errorText(e));
    co_return false;
  }
}

QCoro::Task<bool> BiometricAuthService::authenticate(QString reason) {
  try {
    // The device password is accepted; the check resumes after the app was in the
    // background; the platform's dialogs are allowed; it guards a sensitive action.
    const AuthenticationOptions options{
        .biometricOnly = false, .stickyAuth = true, .useErrorDialogs = true, .sensitiveTransaction = true};
    auto call = LocalAuthentication::authenticate(reason, options);
    co_return co_await std::move(call);
  } catch (const PlatformException& e) {
    printLine("Error during authentication: " + e.message());
    co_return false;
  } catch (const std::exception& e) {
    printLine("Unexpected error during authentication: " + errorText(e));
    co_return false;
  }
}

// A refused or failed check returns before any write, leaving existing entries as they were. The
// enabled flag is set only after all three secure entries are written.
QCoro::Task<bool> BiometricAuthService::enableBiometric(QString username, QString password) {
  auto check = authenticate(QStringLiteral("Authenticate to enable biometric login"));
  if (!co_await std::move(check)) co_return false;
  SecureStorage storage;
  try {
    printLine("BiometricAuthService: Attempting to store credentials...");
    auto writeUser = storage.write(kUser, username);
    co_await std::move(writeUser);
    printLine("BiometricAuthService: Username stored successfully");
    auto writePassword = storage.write(kPassword, password);
    co_await std::move(writePassword);
    printLine("BiometricAuthService: Password stored successfully");
    auto writeHost = storage.write(kHost, apiHost_());
    co_await std::move(writeHost);
    co_await setBool(kEnabled, true);
    co_await setBool(kDontAsk, false);
    co_return true;
  } catch (const std::exception& e) {
    // The handler only logs and falls through, because co_await is not allowed inside a catch
    // block. The success path has already returned, so only failures reach the removal loop.
    printLine("Error enabling biometric: " + errorText(e));
  }
  // Both entries or neither: take back whatever was written.
  for (const QString& key : {kUser, kPassword, kHost}) {
    // Each key has its own try, so a failed removal does not keep the remaining keys from being
    // removed.
    try {
      auto remove = storage.remove(key);
      co_await std::move(remove);
    } catch (...) {
    }
  }
  co_return false;
}

// Gives both values, or null ones with a flag telling why: otherHost for a complete set saved
// under a different host, readFailed for a storage error. No flag means an entry is missing; a
// username and password without a host fall in that group.
QCoro::Task<QVariantMap> BiometricAuthService::getStoredCredentials() {
  QVariantMap none{{"username", QVariant()}, {"password", QVariant()}};
  const QString current = apiHost_();
  try {
    SecureStorage storage;
    auto readUser = storage.read(kUser);
    const auto user = co_await std::move(readUser);
    auto readPassword = storage.read(kPassword);
    const auto password = co_await std::move(readPassword);
    auto readHost = storage.read(kHost);
    const auto host = co_await std::move(readHost);
    if (user && password && host) {
      if (*host == current) co_return QVariantMap{{"username", *user}, {"password", *password}};
      // Credentials accepted by another API host are not handed to this one, and
      // they stay for that host.
      none.insert("otherHost", true);
    }
    co_return none;
  } catch (const std::exception& e) {
    printLine("Error reading stored credentials: " + errorText(e));
    none.insert("readFailed", true);
    co_return none;
  }
}

// The four outcomes after a passed check are tested in order: credentials found, read error, other
// host, nothing usable. Only the last one erases what is stored.
QCoro::Task<QVariantMap> BiometricAuthService::biometricLogin() {
  BiometricAuthService self = *this;  // the session may end during the check
  try {
    auto check = self.authenticate(QStringLiteral("Authenticate to login"));
    if (!co_await std::move(check)) {
      co_return QVariantMap{{"success", false}, {"message", "Authentication failed"}};
    }
    const QVariantMap credentials = co_await self.getStoredCredentials();
    // isValid() tests for presence, not content: a stored empty string still counts as found,
    // while the null variants from getStoredCredentials() do not.
    if (credentials.value("username").isValid() && credentials.value("password").isValid()) {
      co_return QVariantMap{
          {"success", true}, {"username", credentials.value("username")}, {"password", credentials.value("password")}};
    }
    // This and the host test must come before disableBiometric(). Otherwise a passing storage
    // error, or a visit to host B with credentials saved for host A, would wipe entries that are
    // still good.
    if (credentials.value("readFailed").toBool()) {
      co_return QVariantMap{{"success", false}, {"message", "An error occurred during biometric login"}};
    }
    if (credentials.value("otherHost").toBool()) {
      co_return QVariantMap{{"success", false}, {"message", otherHostMessage()}};
    }
    co_await self.disableBiometric();
    co_return QVariantMap{{"success", false}, {"message", "Stored credentials not found. Please login with password."}};
  } catch (const std::exception& e) {
    printLine("Error during biometric login: " + errorText(e));
    co_return QVariantMap{{"success", false}, {"message", "An error occurred during biometric login"}};
  }
}

// Removal errors are ignored one key at a time, and the enabled flag is cleared afterwards
// regardless. Even if an entry could not be removed, clearing that flag makes
// shouldShowBiometricLogin() answer false.
QCoro::Task<void> BiometricAuthService::disableBiometric() {
  SecureStorage storage;
  for (const QString& key : {kUser, kPassword, kHost}) {
    try {
      auto remove = storage.remove(key);
      co_await std::move(remove);
    } catch (...) {
    }
  }
  try {
    co_await setBool(kEnabled, false);
    co_await setBool(kDontAsk, false);
  } catch (const std::exception& e) {
    printLine("Error disabling biometric: " + errorText(e));
  }
}

// The choice lasts until enableBiometric() or disableBiometric() resets it. If saving fails, the
// error is only logged and the earlier value stays in force.
QCoro::Task<void> BiometricAuthService::setDontAskAgain() {
  try {
    co_await setBool(kDontAsk, true);
  } catch (const std::exception& e) {
    printLine("Error saving biometric preference: " + errorText(e));
  }
}

}  // namespace corvane
