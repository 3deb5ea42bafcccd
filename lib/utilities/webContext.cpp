/*
 * Holds the process-wide WebContext and keeps its token pair in step with the keychain. At load,
 * the pair survives only if the stored app version matches the running one and the API host
 * recorded beside the pair equals apiBaseUrl; otherwise both tokens are cleared. Saving writes the
 * bearer token, the refresh token, the host and then the version. Package information must be set
 * before tokens are saved or loaded, because the version text is built from it.
 */
#include "webContext.h"

#include "models/patient-model.h"
#include "platform/secure-storage.h"
#include "utilities/app-log.h"
#include "models/searchOptions-model.h"

#include "platform/preferences.h"
#include "utilities/app-log.h"

#include <stdexcept>

#ifndef CORVANE_DEFAULT_SERVICES_ENDPOINT
#define CORVANE_DEFAULT_SERVICES_ENDPOINT "https://api.corvane.health"
#endif
#ifndef CORVANE_DEFAULT_CONTENT_ENDPOINT
#define CORVANE_DEFAULT_CONTENT_ENDPOINT "https://cdn.corvane.health"
#endif

namespace corvane {

namespace {
// The keychain entry naming the API host of the stored token pair.
const QString kTokenHostKey = QStringLiteral("token_api_host");
}  // namespace

QString apiBaseUrl = QStringLiteral(CORVANE_DEFAULT_SERVICES_ENDPOINT);
QString contentEndpoint = QStringLiteral(CORVANE_DEFAULT_CONTENT_ENDPOINT);

QString defaultServicesEndpoint() { return QStringLiteral(CORVANE_DEFAULT_SERVICES_ENDPOINT); }
QString defaultContentEndpoint() { return QStringLiteral(CORVANE_DEFAULT_CONTENT_ENDPOINT); }

QString toString(ProfileImageType type) {
  return type == ProfileImageType::square ? "ProfileImageType.square" : "ProfileImageType.circle";
}

namespace {
std::unique_ptr<WebContext>& contextSlot() {
  static std::unique_ptr<WebContext> slot;
  return slot;
}
}  // namespace

WebContext& webContext() {
  auto& slot = contextSlot();
  if (!slot) slot = std::make_unique<WebContext>();
  return *slot;
}

// Destroys the context, so references obtained from webContext() must not be used afterwards. The
// next webContext() call builds a new one, whose constructor also sets the global apiBaseUrl back
// to the default.
void resetWebContext() { contextSlot().reset(); }

WebContext::WebContext() { apiBaseUrl = defaultServicesEndpoint(); }

Brands& WebContext::brands() const {
  if (!brands_) throw std::runtime_error("Brands not loaded - call loadBrands() first");
  return *brands_;
}

const PackageInfo& WebContext::packageInfo() const {
  if (!packageInfo_) throw std::runtime_error("Package info not loaded");
  return *packageInfo_;
}

QCoro::Task<void> WebContext::loadBrandsWithUpdates() {
  auto fresh = std::make_shared<Brands>();
  // Set before the load finishes, so brands() does not throw meanwhile; the local shared pointer
  // keeps the object alive during the await even if setBrands puts another in its place.
  brands_ = fresh;
  co_await fresh->loadWithFallback();
}

QCoro::Task<void> WebContext::loadAppPreferences() {
  auto load = appPreferences.load();
  co_await std::move(load);
}

// Version 2.1.0 with build 45 gives "2.1.0+45", so a new build number alone is enough to discard
// stored tokens.
QString WebContext::currentVersionText() const { return version() + "+" + buildNumber(); }

QCoro::Task<void> WebContext::saveTokensToPreferences() {
  // The exception is carried out of the handler because C++ forbids co_await inside a catch block,
  // and the clearing below has to be awaited.
  std::exception_ptr failure;
  try {
    auto saveBearer = accessToken.saveStoredToken();
    co_await std::move(saveBearer);
    auto saveRefresh = refreshToken.saveStoredToken();
    co_await std::move(saveRefresh);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // No plain-text fallback: a pair the keychain cannot keep is not kept at all.
    auto clear = clearTokensFromPreferences();
    co_await std::move(clear);
    std::rethrow_exception(failure);
  }
  // The pair belongs to the API host that issued it.
  SecureStorage storage;
  auto writeHost = storage.write(kTokenHostKey, apiBaseUrl);
  co_await std::move(writeHost);
  const QString current = currentVersionText();
  AsyncPreferenceStore store;
  auto write = store.setString(QStringLiteral("app_version"), current);
  co_await std::move(write);
}

QCoro::Task<void> WebContext::loadTokensFromPreferences() {
  auto check = _checkVersionAndClearIfNeeded();
  co_await std::move(check);
  auto loadBearer = accessToken.loadStoredToken();
  co_await std::move(loadBearer);
  auto loadRefresh = refreshToken.loadStoredToken();
  co_await std::move(loadRefresh);
  // A pair issued by another API host (the brand or environment changed since) is
  // never sent to this one.
  if (accessToken.value || refreshToken.value) {
    std::optional<QString> host;
    try {
      SecureStorage storage;
      auto readHost = storage.read(kTokenHostKey);
      host = co_await std::move(readHost);
    } catch (const std::exception& e) {
      clog.error("Error reading the token pair's host: " + errorText(e));
    }
    // An entry that is missing or could not be read leaves host without a value, which compares
    // unequal to any URL, so the pair is cleared in that case too.
    if (host != apiBaseUrl) {
      clog.info("Stored tokens belong to another API host - clearing tokens");
      auto clear = clearTokensFromPreferences();
      co_await std::move(clear);
    }
  }
}

QCoro::Task<void> WebContext::clearTokensFromPreferences() {
  // A failed removal is only logged, so clearing the tokens themselves still goes ahead.
  try {
    SecureStorage storage;
    auto removeHost = storage.remove(kTokenHostKey);
    co_await std::move(removeHost);
  } catch (const std::exception& e) {
    clog.error("Error clearing the token pair's host: " + errorText(e));
  }
  auto clearBearer = accessToken.clearStoredToken();
  co_await std::move(clearBearer);
  auto clearRefresh = refreshToken.clearStoredToken();
  co_await std::move(clearRefresh);
}

QCoro::Task<void> WebContext::_checkVersionAndClearIfNeeded() {
  AsyncPreferenceStore store;
  auto read = store.getString(QStringLiteral("app_version"));
  const std::optional<QString> stored = co_await std::move(read);
  const QString current = currentVersionText();
  // No stored version, as on a first start, counts as a change.
  if (stored && *stored == current) co_return;
  printLine("App version changed from " + stored.value_or(QStringLiteral("null")) + " to " + current +
            " - clearing tokens");
  auto clearBearer = accessToken.clearStoredToken();
  co_await std::move(clearBearer);
  auto clearRefresh = refreshToken.clearStoredToken();
  co_await std::move(clearRefresh);
  // Written last: if clearing throws, the old version stays stored and the next load tries the
  // clearing again.
  auto write = store.setString(QStringLiteral("app_version"), current);
  co_await std::move(write);
}

}  // namespace corvane
