#pragma once

#include "platform/plugin-registry.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace corvane::testing {

// In-memory plug-ins for tests: preferences, secure storage, package info, path
// provider, URL launcher and a local authentication whose answers tests choose.
struct FakePlatform {
  QVariantMap preferences;
  QHash<QString, QString> secrets;
  bool secureStorageFails = false;  // every keychain call fails ("unavailable")
  bool preferencesFail = false;     // every preference write fails
  QString version = "1.0.0";
  QString buildNumber = "7";
  QString documentsDirectory;
  QStringList launchedUrls;
  int secureStorageCalls = 0;
  // Local authentication.
  bool deviceSupported = false;
  bool canCheckBiometrics = false;
  QStringList availableBiometrics;
  std::optional<bool> authenticateResult;  // none: the call fails
  QString authenticateErrorCode = "NotAvailable";
  int authenticateCalls = 0;
  QVariantMap lastAuthenticateArguments;
};

// Clears the registry, the preference store's instance and the web context, and
// registers fakes backed by the returned state.
std::shared_ptr<FakePlatform> installFakePlatform();

}  // namespace corvane::testing
