#pragma once

#include "models/brands.h"
#include "platform/device-info.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

// The API base URL: every back-end request goes to apiBaseUrl + "/api/v1/...".
extern QString apiBaseUrl;
// The origin of the brand configuration document and of relative brand assets.
extern QString contentEndpoint;

// Build settings (CMake: CORVANE_DEFAULT_SERVICES_ENDPOINT, CORVANE_DEFAULT_CONTENT_ENDPOINT).
QString defaultServicesEndpoint();
QString defaultContentEndpoint();

enum class ProfileImageType { square, circle };
QString toString(ProfileImageType type);

// The process-wide context: brands, package information and, after sign-in, the
// patient's session.
class WebContext {
 public:
  WebContext();

  // Throws "Brands not loaded - call loadBrands() first" before start-up loaded them.
  Brands& brands() const;
  bool hasBrands() const { return static_cast<bool>(brands_); }
  std::shared_ptr<Brands> brandsPtr() const { return brands_; }
  void setBrands(std::shared_ptr<Brands> brands) { brands_ = std::move(brands); }

  // Throws "Package info not loaded" until start-up read it.
  const PackageInfo& packageInfo() const;
  QString version() const { return packageInfo().version; }
  QString buildNumber() const { return packageInfo().buildNumber; }
  void setPackageInfo(std::optional<PackageInfo> info) { packageInfo_ = std::move(info); }
  bool hasPackageInfo() const { return packageInfo_.has_value(); }

  ProfileImageType profileImageType = ProfileImageType::square;

  // Makes a new, empty brand configuration current at once, then loads it from the
  // cached copy or the built-in asset and starts the refresh.
  QCoro::Task<void> loadBrandsWithUpdates();

  // Loads the app preferences (colour theme, version rule).
  QCoro::Task<void> loadAppPreferences();

 private:
  std::shared_ptr<Brands> brands_;
  std::optional<PackageInfo> packageInfo_;
};

// The one web context, created at first use.
WebContext& webContext();

// Forgets the web context (tests start from a fresh one).
void resetWebContext();

}  // namespace corvane
