/*
 * Holds the app's two endpoints, its brand configuration and its package information, and
 * announces endpoint and brand changes by signal. Brand content is read through BrandsService
 * objects made on demand, which look the content endpoint up here. An API host comes from the
 * current brand's list in two ways: startupApiHost only computes one, while selectApiHost checks a
 * requested host and applies it through setApiBaseUrl.
 */
#include "environment.h"

#include "net/http-client.h"
#include "utilities/app-log.h"

#include <QPointer>
#include <QUrl>

#include <stdexcept>

#ifndef CORVANE_DEFAULT_SERVICES_ENDPOINT
#define CORVANE_DEFAULT_SERVICES_ENDPOINT "https://api.corvane.health"
#endif
#ifndef CORVANE_DEFAULT_CONTENT_ENDPOINT
#define CORVANE_DEFAULT_CONTENT_ENDPOINT "https://cdn.corvane.health"
#endif

namespace corvane {

// The macro must expand to a plain string literal, since QStringLiteral builds the string at
// compile time.
QString defaultServicesEndpoint() { return QStringLiteral(CORVANE_DEFAULT_SERVICES_ENDPOINT); }
QString defaultContentEndpoint() { return QStringLiteral(CORVANE_DEFAULT_CONTENT_ENDPOINT); }

Environment::Environment(std::shared_ptr<Network> network, QObject* parent)
    : QObject(parent),
      apiBaseUrl_(defaultServicesEndpoint()),
      contentEndpoint_(defaultContentEndpoint()),
      network_(network) {}

void Environment::setApiBaseUrl(const QString& url) {
  // Setting the same URL again emits nothing; otherwise the field changes first, so slots already
  // read the new value.
  if (url == apiBaseUrl_) return;
  apiBaseUrl_ = url;
  emit apiBaseUrlChanged(url);
}

void Environment::setContentEndpoint(const QString& url) {
  if (url == contentEndpoint_) return;
  contentEndpoint_ = url;
  emit contentEndpointChanged(url);
}

Brands& Environment::brands() const {
  if (!brands_) throw std::runtime_error("Brands not loaded - call loadBrands() first");
  return *brands_;
}

void Environment::setBrands(std::shared_ptr<Brands> brands) {
  brands_ = std::move(brands);
  emit brandsChanged();
}

void Environment::setCurrentBrand(BrandPtr brand) {
  // Throws while no brands are set, before anything is saved or announced. A null brand is still
  // announced, but no id is saved.
  brands().setCurrentBrand(brand);
  if (brand) brandsService().saveCurrentBrandId(brand->id);
  emit currentBrandChanged();
}

const PackageInfo& Environment::packageInfo() const {
  if (!packageInfo_) throw std::runtime_error("Package info not loaded");
  return *packageInfo_;
}

BrandsService Environment::brandsService() const {
  // The endpoint is read at each request, so a later change applies at once.
  return BrandsService([self = QPointer<const Environment>(this),
                        last = contentEndpoint_] { return self ? self->contentEndpoint_ : last; },
                       network_);
}

QCoro::Task<void> Environment::loadBrandsWithUpdates() {
  auto fresh = std::make_shared<Brands>();
  // The empty object is published before loading and the same object goes to the loader, so
  // brandsChanged() fires before the load starts.
  setBrands(fresh);
  BrandsService service = brandsService();
  auto load = service.loadWithFallback(fresh);
  co_await std::move(load);
}

QCoro::Task<QString> Environment::environment() {
  BrandsService service = brandsService();
  // Without brands an empty configuration is used, so this does not throw as brands() would.
  auto read = service.environment(brands_ ? brands_ : std::make_shared<Brands>());
  co_return co_await std::move(read);
}

bool Environment::isOfferedApiHost(const Brand& brand, const QString& host) {
  QStringList hosts;
  try {
    hosts = brand.apiHostList();
  } catch (const std::exception&) {
    return false;  // "apiHosts" holds something other than texts
  }
  // The text must match a list entry exactly: an added trailing slash is enough to be turned down.
  return hosts.contains(host) && HttpClient::isAllowedUrl(QUrl(host));
}

QCoro::Task<bool> Environment::selectApiHost(BrandPtr brand, QString host) {
  if (!brand || !isOfferedApiHost(*brand, host)) {
    printLine("Refusing API host " + host + ": not an https host of brand " + (brand ? brand->id : QString("null")));
    co_return false;
  }
  setApiBaseUrl(host);
  co_return true;
}

QString Environment::startupApiHost(const Brand& brand) {
  QStringList hosts;
  try {
    hosts = brand.apiHostList();
  } catch (const std::exception& e) {
    // The list stays empty after a failed read, so the default endpoint is returned below.
    printLine("Error reading API hosts of brand " + brand.id + ": " + errorText(e));
  }
  if (hosts.isEmpty()) return defaultServicesEndpoint();
  // List order decides: with a remote http host first and two https hosts after it, the second
  // entry is returned.
  for (const QString& host : hosts) {
    if (HttpClient::isAllowedUrl(QUrl(host))) return host;
  }
  // No host the app may talk to: requests to this one are refused, and the sign-in
  // page says that the server's address is not secure.
  printLine("No https API host for brand " + brand.id + ": " + hosts.first() + " is not secure");
  return hosts.first();
}

}  // namespace corvane
