#include "brands-service.h"

#include "net/http-client.h"
#include "net/reply-limits.h"
#include "platform/device-info.h"
#include "platform/preferences.h"
#include "utilities/app-log.h"
#include "utilities/json-limits.h"
#include "utilities/worker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace corvane {

namespace {

QString qs(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

QString localNowIso() { return QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz"); }

// Runs a refresh on its own; the copies keep the service and the brands alive until it ends.
QCoro::Task<void> refreshDetached(BrandsService service, std::shared_ptr<Brands> brands) {
  auto refresh = service.updateFromWeb(std::move(brands));
  co_await std::move(refresh);
}

}  // namespace

BrandsService::BrandsService(std::function<QString()> contentEndpoint, std::shared_ptr<Network> network)
    : contentEndpoint_(std::move(contentEndpoint)), network_(network) {}

QString BrandsService::brandsDocumentUrl() const { return contentEndpoint_() + "/config/brands.json"; }

// ---------------------------------------------------------------- environment

QCoro::Task<QString> BrandsService::currentEnvironment(BrandPtr brand) {
  if (brand->environmentKey) co_return *brand->environmentKey;
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    if (const auto stored = prefs->getString("brand_environment_" + brand->id)) {
      brand->environmentKey = *stored;
      co_return *stored;
    }
  } catch (const std::exception& e) {
    printLine("Error loading environment for brand " + brand->id + ": " + errorText(e));
  }
  co_return QStringLiteral("dev");
}

QCoro::Task<void> BrandsService::setCurrentEnvironment(BrandPtr brand, QString key) {
  brand->environmentKey = key;
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    co_await prefs->setString("brand_environment_" + brand->id, key);
  } catch (const std::exception& e) {
    printLine("Error saving environment for brand " + brand->id + ": " + errorText(e));
  }
}

QCoro::Task<QString> BrandsService::environment(std::shared_ptr<Brands> brands) {
  BrandPtr brand = brands->currentBrand();
  if (!brand) co_return QStringLiteral("dev");
  BrandsService self = *this;  // the service may be a temporary: keep a copy in the call
  auto read = self.currentEnvironment(brand);
  co_return co_await std::move(read);
}

QCoro::Task<void> BrandsService::updateEnvironment(std::shared_ptr<Brands> brands, QString key) {
  BrandsService self = *this;  // the service may be a temporary: keep a copy in the call
  BrandPtr brand = brands->currentBrand();
  if (!brand) throw std::logic_error("No current brand selected");
  auto write = self.setCurrentEnvironment(brand, key);
  co_await std::move(write);
}

QCoro::Task<void> BrandsService::saveCurrentBrandId(QString id) {
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    co_await prefs->setString("currentBrandId", id);
  } catch (const std::exception& e) {
    printLine("Error saving current brand: " + errorText(e));
  }
}

// ---------------------------------------------------------------- asset sync

QCoro::Task<bool> BrandsService::needsAssetUpdate(BrandPtr brand, QString key) {
  const Json& assets = brand->currentAssets();
  const std::string k = key.toStdString();
  if (!assets.contains(k)) co_return false;
  const QString modifiedText = qs(assets.at(k).at("lastModified"));
  const QDateTime lastModified = QDateTime::fromString(modifiedText, Qt::ISODateWithMs);
  if (!lastModified.isValid()) throw std::runtime_error(("Invalid date format: " + modifiedText).toStdString());
  PreferenceStore* prefs = co_await PreferenceStore::getInstance();
  if (const auto metadata = prefs->getString("asset_metadata")) {
    const Json doc = parseJsonChecked(*metadata);
    if (!doc.is_object()) throw std::runtime_error("asset_metadata is not a JSON object");
    const std::string recordKey = (brand->id + "_" + key).toStdString();
    if (doc.contains(recordKey) && doc.at(recordKey).is_string()) {
      const QDateTime downloaded = QDateTime::fromString(qs(doc.at(recordKey)), Qt::ISODateWithMs);
      co_return lastModified > downloaded;
    }
  }
  co_return true;
}

QCoro::Task<void> BrandsService::downloadAsset(BrandPtr brand, QString key, QString cdnOrigin) {
  BrandsService self = *this;  // the service may be a temporary: keep a copy in the call
  const auto assetUrl = brand->getAssetUrl(key);
  if (!assetUrl) co_return;
  QString url = *assetUrl;
  if (!url.startsWith("http")) url = cdnOrigin + url;
  try {
    HttpClient client(self.network_);
    applyReplyLimit(client, ReplyKind::brandAsset);
    client.throwOnErrorStatus = false;
    auto call = client.get(url);
    const HttpResponse response = co_await std::move(call);
    if (response.statusCode == 200) {
      // The download time is recorded only once the file is written whole.
      auto save = self._saveAssetToFile(brand, key, response.body);
      if (co_await std::move(save)) {
        auto record = self._updateAssetMetadata(brand, key);
        co_await std::move(record);
      }
    }
  } catch (const std::exception& e) {
    // Ended by the app's closing: nothing to report.
    if (self.network_->isClosed()) co_return;
    printLine("Error downloading asset " + key + " for brand " + brand->id + ": " + errorText(e));
  }
}

QCoro::Task<bool> BrandsService::_saveAssetToFile(BrandPtr brand, QString key, QByteArray bytes) {
  try {
    if (!isSafePathComponent(brand->id) || !isSafePathComponent(key)) {
      throw std::runtime_error("brand id or asset key is not a plain name");
    }
    const QString documents = co_await PathProvider::applicationDocumentsDirectory();
    const QString folder = documents + "/dyn-assets/svg/" + brand->id;
    if (!QDir().mkpath(folder)) throw std::runtime_error(("cannot create " + folder).toStdString());
    QSaveFile file(folder + "/" + Brand::_getFileNameForAssetType(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
      throw std::runtime_error(file.errorString().toStdString());
    }
    co_return true;
  } catch (const std::exception& e) {
    printLine("Error saving asset to file: " + errorText(e));
  }
  co_return false;
}

QCoro::Task<void> BrandsService::_updateAssetMetadata(BrandPtr brand, QString key) {
  PreferenceStore* prefs = co_await PreferenceStore::getInstance();
  Json doc = Json::object();
  if (const auto stored = prefs->getString("asset_metadata")) {
    doc = parseJsonChecked(*stored);
    if (!doc.is_object()) throw std::runtime_error("asset_metadata is not a JSON object");
  }
  doc[(brand->id + "_" + key).toStdString()] = localNowIso().toStdString();
  co_await prefs->setString("asset_metadata", QString::fromStdString(doc.dump()));
}

QCoro::Task<void> BrandsService::syncBrandAssets(BrandPtr brand, QString cdnOrigin) {
  BrandsService self = *this;  // the service may be a temporary: keep a copy in the call
  QStringList keys;
  try {
    for (const auto& [k, v] : brand->currentAssets().items()) keys << QString::fromStdString(k);
  } catch (const std::exception& e) {
    printLine("Error syncing assets for brand " + brand->id + ": " + errorText(e));
  }
  for (const QString& key : keys) {
    try {
      auto check = self.needsAssetUpdate(brand, key);
      if (co_await std::move(check)) {
        auto download = self.downloadAsset(brand, key, cdnOrigin);
        co_await std::move(download);
      }
    } catch (const std::exception& e) {
      if (self.network_->isClosed()) co_return;  // the app is closing
      printLine("Error checking asset " + key + " for brand " + brand->id + ": " + errorText(e));
    }
    if (self.network_->isClosed()) co_return;  // the app is closing: nothing more is asked or recorded
  }
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    if (self.network_->isClosed()) co_return;
    co_await prefs->setString("last_asset_sync_" + brand->id, localNowIso());
  } catch (const std::exception& e) {
    printLine("Error recording asset sync for brand " + brand->id + ": " + errorText(e));
  }
}

QCoro::Task<void> BrandsService::syncAllBrands(std::shared_ptr<Brands> brands) {
  BrandsService self = *this;  // the service may be a temporary: keep a copy in the call
  // Walk a copy: a refresh may replace the list while a download is awaited.
  const std::vector<BrandPtr> list = brands->brandList;
  const QString origin = brands->cdnHost ? *brands->cdnHost : self.contentEndpoint_();
  // A brand whose assets fail does not hold up the others: each is tried again at the
  // next start.
  for (const BrandPtr& brand : list) {
    if (self.network_->isClosed()) co_return;  // the app is closing
    try {
      auto sync = self.syncBrandAssets(brand, origin);
      co_await std::move(sync);
    } catch (const std::exception& e) {
      printLine("Error syncing assets for brand " + brand->id + ": " + errorText(e));
    }
  }
}

void AssetSync::finish() {
  finished_ = true;
  emit finished();
}

namespace {

// Resumes its coroutine once, when the sync has ended or `ms` have passed, whichever
// comes first. What the two callbacks share is their own, so the one that comes second
// finds the coroutine resumed and does nothing; both are queued on the sync object, so
// neither resumes the coroutine from inside the sync's own last step.
class AssetSyncWait {
 public:
  AssetSyncWait(std::shared_ptr<AssetSync> sync, int ms) : sync_(std::move(sync)), ms_(ms) {}
  bool await_ready() const noexcept { return sync_->isFinished(); }
  void await_suspend(std::coroutine_handle<> awaiting) {
    auto resumed = std::make_shared<bool>(false);
    auto resumeOnce = [resumed, awaiting] {
      if (std::exchange(*resumed, true)) return;
      awaiting.resume();
    };
    QObject::connect(sync_.get(), &AssetSync::finished, sync_.get(), resumeOnce, Qt::QueuedConnection);
    QTimer::singleShot(ms_, sync_.get(), resumeOnce);
  }
  bool await_resume() const noexcept { return sync_->isFinished(); }

 private:
  std::shared_ptr<AssetSync> sync_;  // held until the wait ends: the callbacks live on it
  int ms_;
};

}  // namespace

QCoro::Task<bool> waitForAssetSync(std::shared_ptr<AssetSync> sync, int ms) {
  co_return co_await AssetSyncWait(std::move(sync), ms);
}

std::shared_ptr<AssetSync> BrandsService::startAssetSync(std::shared_ptr<Brands> brands) {
  auto sync = std::make_shared<AssetSync>();
  runAssetSync(*this, std::move(brands), sync);
  return sync;
}

QCoro::Task<void> BrandsService::runAssetSync(BrandsService service, std::shared_ptr<Brands> brands,
                                              std::shared_ptr<AssetSync> sync) {
  try {
    auto all = service.syncAllBrands(std::move(brands));
    co_await std::move(all);
  } catch (const std::exception& e) {
    printLine("Error syncing brand assets: " + errorText(e));
  }
  sync->finish();
}

// ---------------------------------------------------------------- loading and refresh

QCoro::Task<void> BrandsService::loadFromFile(Brands& brands) {
  try {
    QFile file(":/assets/config/brands.json");
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("Unable to load asset: \"assets/config/brands.json\"");
    }
    brands.loadFromJson(QString::fromUtf8(file.readAll()));
  } catch (const std::exception& e) {
    throw std::runtime_error("Failed to load brands from file: " + std::string(e.what()));
  }
  co_return;
}

QCoro::Task<void> BrandsService::loadWithFallback(std::shared_ptr<Brands> brands) {
  BrandsService self = *this;  // the service may be a temporary: keep a copy in the call
  PreferenceStore* prefs = co_await PreferenceStore::getInstance();
  if (const auto cached = prefs->getString("brands_json_cache")) {
    bool loaded = false;
    // A copy larger than any document the refresh accepts (cached before there was a
    // cap) is dropped rather than read at every start.
    const bool oversized = cached->size() > replyLimit(ReplyKind::brandDocument).maxBodyBytes;
    try {
      if (oversized) throw std::runtime_error("the cached copy is larger than a brand document may be");
      brands->loadFromJson(*cached);
      loaded = true;
    } catch (const std::exception& e) {
      printLine("Error loading cached brands, falling back to asset: " + errorText(e));
    }
    if (oversized) {
      auto drop = prefs->remove(QStringLiteral("brands_json_cache"));
      co_await std::move(drop);
    }
    if (loaded) {
      auto current = self.loadCurrentBrandFromStorage(*brands);
      co_await std::move(current);
      self.startRefresh(brands);
      co_return;
    }
  }
  auto load = self.loadFromFile(*brands);
  co_await std::move(load);
  auto current = self.loadCurrentBrandFromStorage(*brands);
  co_await std::move(current);
  self.startRefresh(brands);
}

void BrandsService::startRefresh(std::shared_ptr<Brands> brands) { refreshDetached(*this, std::move(brands)); }

QCoro::Task<bool> BrandsService::updateFromWeb(std::shared_ptr<Brands> brands) {
  BrandsService self = *this;  // the service may be a temporary: keep a copy in the call
  try {
    HttpClient client(self.network_);
    applyReplyLimit(client, ReplyKind::brandDocument);
    client.throwOnErrorStatus = false;
    auto call = client.get(brandsDocumentUrl());
    const HttpResponse response = co_await std::move(call);
    if (response.statusCode != 200) co_return false;
    const QString text = response.text();
    // A document that is refused (it does not read, or its default brand does not, or
    // it has none) is neither cached nor applied.
    BrandsDocument fresh;
    try {
      // Read on a worker: a document at its cap takes a while to read.
      auto read = runOnWorker([bytes = text.toUtf8()] { return Brands::readDocument(bytes); });
      fresh = co_await std::move(read);
    } catch (const std::exception& e) {
      throw std::runtime_error("Failed to parse brands JSON: " + std::string(e.what()));
    }
    const bool hasDefault = std::any_of(fresh.brands.begin(), fresh.brands.end(),
                                        [](const BrandPtr& b) { return b->id.toLower() == kDefaultBrandId; });
    if (!hasDefault) throw std::runtime_error("the document has no brand " + kDefaultBrandId.toStdString());
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    co_await prefs->setString("brands_json_cache", text);
    co_await prefs->setString("brands_last_modified", response.header("last-modified"));
    co_await prefs->setString("brands_etag", response.header("etag"));
    co_await prefs->setString("brands_cache_time", localNowIso());
    brands->brandList = std::move(fresh.brands);
    if (fresh.stoppedBy) {
      // The brands before the one that ended the reading are in use; the current brand
      // and the CDN host stay as they were.
      throw std::runtime_error("Failed to parse brands JSON: " + *fresh.stoppedBy);
    }
    brands->cdnHost = std::move(fresh.cdnHost);
    auto current = self.loadCurrentBrandFromStorage(*brands);
    co_await std::move(current);
    co_return true;
  } catch (const std::exception& e) {
    printLine("Error updating brands from web: " + errorText(e));
    co_return false;
  }
}

QCoro::Task<void> BrandsService::loadCurrentBrandFromStorage(Brands& brands) {
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    if (const auto id = prefs->getString("currentBrandId")) {
      BrandPtr brand = brands.findById(*id);
      brands.setCurrentBrand(brand);
      printLine("loadCurrentBrandFromStorage: Loaded brand " + (brand ? brand->id : QString("null")) + " from storage");
    }
  } catch (const std::exception& e) {
    printLine("Error loading current brand: " + errorText(e));
  }
}

}  // namespace corvane
