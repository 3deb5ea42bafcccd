#pragma once

#include "net/network.h"

#include "models/brands.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace corvane {

// One asset sync running on its own (BrandsService::startAssetSync).
class AssetSync : public QObject {
  Q_OBJECT
 public:
  bool isFinished() const { return finished_; }

 signals:
  void finished();

 private:
  friend class BrandsService;
  void finish();
  bool finished_ = false;
};

// Waits until `sync` has ended, for `ms` at most; true when it has ended. The sync goes
// on either way.
QCoro::Task<bool> waitForAssetSync(std::shared_ptr<AssetSync> sync, int ms);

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
  // download, strictly one after another. A request ends when its host falls silent for
  // the client's transfer time-out (or at its reply kind's deadline), never at a limit
  // of the sync as a whole. A failed download (no connection, a refused or cut-off
  // reply, silence) is printed as "Error downloading asset ..." and the sync goes on
  // with the next asset and brand; it writes and records nothing, nor does a status
  // other than 200, so the asset is tried again at the next start. Once the app's
  // network is closed (the app is closing), the sync ends where it is, reporting and
  // recording nothing more.
  QCoro::Task<void> syncAllBrands(std::shared_ptr<Brands> brands);
  QCoro::Task<void> syncBrandAssets(BrandPtr brand, QString cdnOrigin);
  QCoro::Task<bool> needsAssetUpdate(BrandPtr brand, QString key);
  QCoro::Task<void> downloadAsset(BrandPtr brand, QString key, QString cdnOrigin);
  // Starts syncAllBrands on its own, over a copy of the brand list taken now: it runs
  // to its end whoever waits for it (see waitForAssetSync).
  std::shared_ptr<AssetSync> startAssetSync(std::shared_ptr<Brands> brands);

  // contentEndpoint + "/config/brands.json"
  QString brandsDocumentUrl() const;

 private:
  void startRefresh(std::shared_ptr<Brands> brands);
  static QCoro::Task<void> runAssetSync(BrandsService service, std::shared_ptr<Brands> brands,
                                        std::shared_ptr<AssetSync> sync);
  // Writes the asset's file whole (or leaves the old one); false when it could not.
  QCoro::Task<bool> _saveAssetToFile(BrandPtr brand, QString key, QByteArray bytes);
  QCoro::Task<void> _updateAssetMetadata(BrandPtr brand, QString key);
  std::function<QString()> contentEndpoint_;
  std::shared_ptr<Network> network_;
};

}  // namespace corvane
