#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace corvane {

// Sign-in with the device's biometric check. The user name and password are kept
// only in the system keychain, together with the API host they belong to; no
// operation throws.
class BiometricAuthService {
 public:
  // `apiHost` gives the API host the credentials belong to (read at each call).
  explicit BiometricAuthService(std::function<QString()> apiHost);

  QCoro::Task<bool> isDeviceSupported();
  QCoro::Task<bool> canCheckBiometrics();
  QCoro::Task<QStringList> getAvailableBiometrics();
  QCoro::Task<bool> isBiometricEnabled();
  QCoro::Task<bool> shouldNotAskAgain();
  QCoro::Task<bool> shouldShowBiometricLogin();
  QCoro::Task<bool> authenticate(QString reason);
  // Check, then store both entries (or neither), then switch on.
  QCoro::Task<bool> enableBiometric(QString username, QString password);
  // {"username", "password"}: both texts, or both null. With "readFailed" true when
  // the keychain could not be read (the credentials may still be there).
  QCoro::Task<QVariantMap> getStoredCredentials();
  // {"success": true, "username", "password"} or {"success": false, "message"}.
  // A failed keychain read does not switch biometric sign-in off; missing
  // credentials do.
  QCoro::Task<QVariantMap> biometricLogin();
  QCoro::Task<void> disableBiometric();
  QCoro::Task<void> setDontAskAgain();

 private:
  std::function<QString()> apiHost_;
};

}  // namespace corvane
