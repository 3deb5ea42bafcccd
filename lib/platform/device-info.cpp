/*
 * Turns typed calls into messages on the platform channels and converts the plain replies back
 * into Qt types. Each method starts its call through platformCall in one statement and awaits it
 * in the next, and keeps no state between calls. A PlatformException from the registry passes
 * through to the caller.
 */
#include "device-info.h"

#include "plugin-registry.h"

namespace corvane {

QCoro::Task<PackageInfo> PackageInfo::fromPlatform() {
  auto call = platformCall(channels::packageInfo, "getAll");
  // An absent key gives an invalid variant, whose toString() is empty, so a missing version
  // arrives as an empty string and not as an error.
  const QVariantMap m = (co_await std::move(call)).toMap();
  co_return PackageInfo{m.value("appName").toString(), m.value("version").toString(),
                        m.value("buildNumber").toString()};
}

QCoro::Task<QString> PathProvider::applicationDocumentsDirectory() {
  auto call = platformCall(channels::pathProvider, "getApplicationDocumentsDirectory");
  co_return (co_await std::move(call)).toString();
}

// The scheme is not checked here; LinkLauncher::open does that before it calls.
QCoro::Task<bool> UrlLauncher::canLaunchUrl(QString url) {
  auto call = platformCall(channels::urlLauncher, "canLaunch", {{"url", url}});
  co_return (co_await std::move(call)).toBool();
}

QCoro::Task<bool> UrlLauncher::launchUrl(QString url) {
  auto call = platformCall(channels::urlLauncher, "launch", {{"url", url}});
  co_return (co_await std::move(call)).toBool();
}

QCoro::Task<bool> LocalAuthentication::isDeviceSupported() {
  auto call = platformCall(channels::localAuth, "isDeviceSupported");
  co_return (co_await std::move(call)).toBool();
}

QCoro::Task<bool> LocalAuthentication::canCheckBiometrics() {
  auto call = platformCall(channels::localAuth, "canCheckBiometrics");
  co_return (co_await std::move(call)).toBool();
}

QCoro::Task<QStringList> LocalAuthentication::getAvailableBiometrics() {
  auto call = platformCall(channels::localAuth, "getAvailableBiometrics");
  co_return (co_await std::move(call)).toStringList();
}

QCoro::Task<bool> LocalAuthentication::authenticate(QString localizedReason, AuthenticationOptions options) {
  // The handler takes only plain values, so the options are flattened into the argument map; the
  // key names are what the handler reads.
  auto call = platformCall(channels::localAuth, "authenticate",
                           {{"localizedReason", localizedReason},
                            {"biometricOnly", options.biometricOnly},
                            {"stickyAuth", options.stickyAuth},
                            {"useErrorDialogs", options.useErrorDialogs},
                            {"sensitiveTransaction", options.sensitiveTransaction}});
  co_return (co_await std::move(call)).toBool();
}

}  // namespace corvane
