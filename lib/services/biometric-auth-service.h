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
  // False as well when the stored credentials belong to another API host.
  QCoro::Task<bool> shouldShowBiometricLogin();
  QCoro::Task<bool> authenticate(QString reason);
  // Check, then store both entries (or neither), then switch on.
  QCoro::Task<bool> enableBiometric(QString username, QString password);
  // {"username", "password"}: both texts, or both null. With "readFailed" true when
  // the keychain could not be read (the credentials may still be there), and
  // "otherHost" true when they belong to another API host (they are kept for it).
  QCoro::Task<QVariantMap> getStoredCredentials();
  // {"success": true, "username", "password"} or {"success": false, "message"}.
  // A failed keychain read and credentials of another API host (otherHostMessage())
  // do not switch biometric sign-in off; missing credentials do.
  QCoro::Task<QVariantMap> biometricLogin();
  QCoro::Task<void> disableBiometric();
  QCoro::Task<void> setDontAskAgain();

  // What biometricLogin() tells the patient when the credentials belong to another API host.
  static QString otherHostMessage();

 private:
  // The keychain names an API host for the credentials, and not this one.
  QCoro::Task<bool> isBoundToAnotherHost();

  std::function<QString()> apiHost_;
};

}  // namespace corvane
