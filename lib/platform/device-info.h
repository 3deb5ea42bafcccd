#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace corvane {

// The application's version and build number.
struct PackageInfo {
  QString appName;
  QString version;
  QString buildNumber;
  static QCoro::Task<PackageInfo> fromPlatform();
};

// Folders of the application.
struct PathProvider {
  static QCoro::Task<QString> applicationDocumentsDirectory();
};

// Opens links outside the app. Only http, https, mailto and tel links are opened.
struct UrlLauncher {
  static QCoro::Task<bool> canLaunchUrl(QString url);
  static QCoro::Task<bool> launchUrl(QString url);
};

// How the device's biometric check is made.
struct AuthenticationOptions {
  bool biometricOnly = false;        // false: the device password is accepted instead
  bool stickyAuth = false;           // resume the check when the app returns to the foreground
  bool useErrorDialogs = true;       // the platform may show its own error dialogs
  bool sensitiveTransaction = true;  // the platform treats the check as guarding a sensitive action
};

// The device's biometric check.
struct LocalAuthentication {
  static QCoro::Task<bool> isDeviceSupported();
  static QCoro::Task<bool> canCheckBiometrics();
  static QCoro::Task<QStringList> getAvailableBiometrics();
  static QCoro::Task<bool> authenticate(QString localizedReason, AuthenticationOptions options = {});
};

}  // namespace corvane
