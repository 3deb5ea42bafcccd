#pragma once

#include "net/network.h"

#include "models/brands.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace corvane {

// Loads the brand configuration (cached copy or built-in asset), refreshes it from the
// content endpoint, keeps the current brand and each brand's environment in the
// preferences, and syncs the brands' downloadable assets.
class BrandsService {
 public:
  // `contentEndpoint` gives the origin of the document and of relative asset URLs.
  // `network`: the manager the downloads go through.
  BrandsService(std::function<QString()> contentEndpoint, std::shared_ptr<Network> network);

  // The cached document when it reads, else the built-in asset; then the stored
  // current brand; then the refresh starts without being awaited.
  QCoro::Task<void> loadWithFallback(std::shared_ptr<Brands> brands);
  // The built-in asset "assets/config/brands.json".
  QCoro::Task<void> loadFromFile(Brands& brands);
  // Fetches the document. One that is refused (see Brands::readDocument; also one
  // without the default brand) is neither cached nor applied. Otherwise it is cached and
  // its brands replace the list; true when it read to the end (brands with a bad value
  // left out), false when a brand that does not read ended it early.
  QCoro::Task<bool> updateFromWeb(std::shared_ptr<Brands> brands);
  QCoro::Task<void> loadCurrentBrandFromStorage(Brands& brands);
  // Stores the current brand's id ("currentBrandId").
  QCoro::Task<void> saveCurrentBrandId(QString id);

  // The environment of a brand ("brand_environment_" + id; "dev" when none is stored).
  QCoro::Task<QString> currentEnvironment(BrandPtr brand);
  QCoro::Task<void> setCurrentEnvironment(BrandPtr brand, QString key);
  // The current brand's environment.
  QCoro::Task<QString> environment(std::shared_ptr<Brands> brands);
  // Throws std::logic_error("No current brand selected") without a current brand.
  QCoro::Task<void> updateEnvironment(std::shared_ptr<Brands> brands, QString key);

  // Asset sync: every asset of every brand whose document date is newer than its
  // download. An asset that fails (no connection, no answer in time, an error status)
  // is tried again at the next start; the sync goes on with the next asset and brand.
  QCoro::Task<void> syncAllBrands(std::shared_ptr<Brands> brands);
  QCoro::Task<void> syncBrandAssets(BrandPtr brand, QString cdnOrigin);
  QCoro::Task<bool> needsAssetUpdate(BrandPtr brand, QString key);
  QCoro::Task<void> downloadAsset(BrandPtr brand, QString key, QString cdnOrigin);

  // contentEndpoint + "/config/brands.json"
  QString brandsDocumentUrl() const;

 private:
  void startRefresh(std::shared_ptr<Brands> brands);
  // Writes the asset's file whole (or leaves the old one); false when it could not.
  QCoro::Task<bool> _saveAssetToFile(BrandPtr brand, QString key, QByteArray bytes);
  QCoro::Task<void> _updateAssetMetadata(BrandPtr brand, QString key);
  std::function<QString()> contentEndpoint_;
  std::shared_ptr<Network> network_;
};

}  // namespace corvane
