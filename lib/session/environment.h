#pragma once

#include "net/network.h"

#include "models/brands.h"
#include "platform/device-info.h"
#include "services/brands-service.h"
#include "services/environment-discovery-service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

// Build settings (CMake: CORVANE_DEFAULT_SERVICES_ENDPOINT, CORVANE_DEFAULT_CONTENT_ENDPOINT).
QString defaultServicesEndpoint();
QString defaultContentEndpoint();

// Where the app talks to and as which brand: the API base URL (every back-end request
// goes to apiBaseUrl + "/api/v1/..."), the content endpoint (the brand document and
// relative brand assets), the brand configuration with its current brand, and the
// package information. Changes are announced.
class Environment : public QObject {
  Q_OBJECT
 public:
  // `network`: the app's network (brand content).
  explicit Environment(std::shared_ptr<Network> network, QObject* parent = nullptr);

  QString apiBaseUrl() const { return apiBaseUrl_; }
  void setApiBaseUrl(const QString& url);
  QString contentEndpoint() const { return contentEndpoint_; }
  void setContentEndpoint(const QString& url);

  // Throws "Brands not loaded - call loadBrands() first" before start-up loaded them.
  Brands& brands() const;
  std::shared_ptr<Brands> sharedBrands() const { return brands_; }
  bool hasBrands() const { return static_cast<bool>(brands_); }
  void setBrands(std::shared_ptr<Brands> brands);
  // Makes `brand` current, stores its id without waiting and announces it.
  void setCurrentBrand(BrandPtr brand);

  // Throws "Package info not loaded" until start-up read it.
  const PackageInfo& packageInfo() const;
  bool hasPackageInfo() const { return packageInfo_.has_value(); }
  void setPackageInfo(std::optional<PackageInfo> info) { packageInfo_ = std::move(info); }

  // The brand configuration's loader, bound to this environment's content endpoint.
  BrandsService brandsService() const;
  // Makes a new, empty brand configuration current at once, then loads it from the
  // cached copy or the built-in asset and starts the refresh.
  QCoro::Task<void> loadBrandsWithUpdates();
  // The current brand's environment ("dev" when none is stored).
  QCoro::Task<QString> environment();

  // Which environments the brands' API hosts offer (the brand selector's lists).
  EnvironmentDiscoveryService& environmentDiscoveryService() { return discoveryService_; }

  // Whether `host` may become the API base URL for `brand`: one of the brand's own
  // "apiHosts", and https (plain http only on this machine).
  static bool isOfferedApiHost(const Brand& brand, const QString& host);
  // Points every later request at `host` at once. A host the brand does not offer
  // changes nothing and gives false.
  QCoro::Task<bool> selectApiHost(BrandPtr brand, QString host);
  // The API host to start with for `brand`: its first API host the app may talk to
  // (https, or plain http on this machine); the default services endpoint when it has
  // none; its first host when none of them is secure (requests to it are then refused).
  static QString startupApiHost(const Brand& brand);

 signals:
  void apiBaseUrlChanged(const QString& url);
  void contentEndpointChanged(const QString& url);
  void brandsChanged();
  void currentBrandChanged();

 private:
  QString apiBaseUrl_;
  QString contentEndpoint_;
  std::shared_ptr<Brands> brands_;
  std::optional<PackageInfo> packageInfo_;
  EnvironmentDiscoveryService discoveryService_;
  std::shared_ptr<Network> network_;
};

}  // namespace corvane
