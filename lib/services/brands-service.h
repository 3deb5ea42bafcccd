#pragma once

#include "net/network.h"

#include "models/brands.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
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
  // download, one after another. An asset that is not stored (an error status, a file
  // that could not be written) is tried again at the next start, and the sync goes on
  // with the next asset and brand. A host that does not answer (no connection, no answer
  // in time, a reply cut off) is asked for nothing more in this sync: its later assets
  // wait for the next start too. The sync as a whole ends within `budgetMs`: the request
  // under way then is cut off and the assets not reached wait for the next start.
  //
  // The budget holds the start for at most 8 s on a host that never answers, well within
  // the 15 s a first page may take, and is still ample for a slow but healthy content
  // host: the built-in brands' six assets are SVGs of a few kB, a few round trips each
  // (about 5 s on a fresh TLS connection at a 500 ms round trip).
  static constexpr int kAssetSyncBudgetMs = 8000;
  // What one sync has met so far: when it must end, and the origins that did not answer.
  struct AssetSyncRun {
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    QSet<QString> silentOrigins;
  };
  QCoro::Task<void> syncAllBrands(std::shared_ptr<Brands> brands, int budgetMs = kAssetSyncBudgetMs);
  // `run`: the sync this is part of (none: unbounded, every asset is asked for).
  QCoro::Task<void> syncBrandAssets(BrandPtr brand, QString cdnOrigin, std::shared_ptr<AssetSyncRun> run = {});
  QCoro::Task<bool> needsAssetUpdate(BrandPtr brand, QString key);
  QCoro::Task<void> downloadAsset(BrandPtr brand, QString key, QString cdnOrigin,
                                  std::shared_ptr<AssetSyncRun> run = {});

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
