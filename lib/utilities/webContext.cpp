#include "webContext.h"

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
  brands_ = fresh;
  co_await fresh->loadWithFallback();
}

QCoro::Task<void> WebContext::loadAppPreferences() { co_return; }

}  // namespace corvane
