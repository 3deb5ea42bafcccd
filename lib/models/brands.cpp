#include "brands.h"

#include "platform/device-info.h"
#include "platform/preferences.h"
#include "utilities/app-log.h"
#include "utilities/http-client.h"
#include "utilities/json-limits.h"
#include "utilities/reply-limits.h"
#include "models/brand-checks.h"
#include "utilities/webContext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace corvane {

namespace {

QString qs(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

QString localNowIso() { return QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz"); }

// Reads every brand of a document without touching any live state.
struct ParsedDocument {
  std::vector<BrandPtr> brands;
  std::optional<QString> cdnHost;
};

ParsedDocument parseDocument(const Json& doc) {
  if (!doc.is_object()) throw Json::type_error::create(302, "type must be object, but is " + std::string(doc.type_name()), &doc);
  ParsedDocument parsed;
  const Json& list = doc.at("brands");
  if (!list.is_array()) throw Json::type_error::create(302, "\"brands\" must be a list, but is " + std::string(list.type_name()), &list);
  for (const Json& element : list) {
    if (!element.is_object()) throw Json::type_error::create(302, "a brand must be an object, but is " + std::string(element.type_name()), &element);
    BrandPtr brand = Brand::fromJson(element);
    checkBrandValues(*brand);
    printLine("Loaded brand " + brand->id + " with apiHosts: " +
              (brand->apiHosts ? QString::fromStdString(brand->apiHosts->dump()) : QString("null")));
    parsed.brands.push_back(std::move(brand));
  }
  auto check = [&](const char* key, bool (Json::*ok)() const noexcept, const char* kind) {
    const auto it = doc.find(key);
    if (it != doc.end() && !((*it).*ok)()) {
      throw Json::type_error::create(302, std::string("\"") + key + "\" must be " + kind + ", but is " + it->type_name(), &*it);
    }
  };
  check("metadata", &Json::is_object, "an object");
  check("timeout", &Json::is_number_integer, "an integer");
  check("cdnHost", &Json::is_string, "a text");
  if (doc.contains("cdnHost")) parsed.cdnHost = qs(doc.at("cdnHost"));
  check("brandEnvironmentConfigURL", &Json::is_string, "a text");
  return parsed;
}

}  // namespace

bool isSafePathComponent(const QString& text) {
  static const QRegularExpression safe("^[A-Za-z0-9_-]{1,64}$");
  return safe.match(text).hasMatch();
}

// ---------------------------------------------------------------- Brand

std::shared_ptr<Brand> Brand::fromJson(const Json& json) {
  auto brand = std::make_shared<Brand>();
  brand->id = qs(json.at("id"));
  brand->healthSystemName = qs(json.at("healthSystemName"));
  brand->productName = qs(json.at("productName"));
  if (json.contains("enabled")) brand->enabled = json.at("enabled").get<bool>();
  if (json.contains("sortOrder")) {
    const Json& v = json.at("sortOrder");
    if (!v.is_number_integer()) throw Json::type_error::create(302, "\"sortOrder\" must be an integer, but is " + std::string(v.type_name()), &v);
    brand->sortOrder = v.get<int>();
  }
  if (json.contains("domainNames")) {
    for (const Json& d : json.at("domainNames").get_ref<const Json::array_t&>()) brand->domainNames << qs(d);
  }
  if (json.contains("allowBrandSelector")) brand->allowBrandSelector = json.at("allowBrandSelector").get<bool>();
  const Json& themes = json.at("themes");
  if (!themes.is_object()) throw Json::type_error::create(302, "\"themes\" must be an object, but is " + std::string(themes.type_name()), &themes);
  brand->themes = themes;
  if (json.contains("apiHosts")) {
    const Json& hosts = json.at("apiHosts");
    if (!hosts.is_array()) throw Json::type_error::create(302, "\"apiHosts\" must be a list, but is " + std::string(hosts.type_name()), &hosts);
    brand->apiHosts = hosts;
  }
  if (json.contains("login")) {
    const Json& v = json.at("login");
    if (!v.is_object()) throw Json::type_error::create(302, "\"login\" must be an object, but is " + std::string(v.type_name()), &v);
    brand->login = v;
  }
  if (json.contains("dashboard")) {
    const Json& v = json.at("dashboard");
    if (!v.is_object()) throw Json::type_error::create(302, "\"dashboard\" must be an object, but is " + std::string(v.type_name()), &v);
    brand->dashboard = v;
  }
  return brand;
}

Json Brand::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["healthSystemName"] = healthSystemName.toStdString();
  j["productName"] = productName.toStdString();
  j["enabled"] = enabled;
  j["sortOrder"] = sortOrder;
  Json domains = Json::array();
  for (const QString& d : domainNames) domains.push_back(d.toStdString());
  j["domainNames"] = domains;
  j["allowBrandSelector"] = allowBrandSelector;
  j["themes"] = themes;
  if (apiHosts) j["apiHosts"] = *apiHosts;
  if (login) j["login"] = *login;
  return j;
}

QStringList Brand::apiHostList() const {
  QStringList hosts;
  if (apiHosts) {
    for (const Json& h : *apiHosts) hosts << qs(h);
  }
  return hosts;
}

const Json& Brand::currentTheme() const { return themes.at("day"); }
const Json& Brand::currentColors() const { return currentTheme().at("colors"); }
const Json& Brand::currentAssets() const { return currentTheme().at("assets"); }
QColor Brand::primaryColor() const { return _parseColor(qs(currentColors().at("primaryColor"))); }
QColor Brand::linkColor() const { return _parseColor(qs(currentColors().at("linkColor"))); }

QString Brand::logoAssetPath() const {
  const Json& assets = currentAssets();
  if (assets.contains("logo") && assets.at("logo").contains("assetPath")) return qs(assets.at("logo").at("assetPath"));
  return "assets/svg/" + id + "/logo.svg";
}

QString Brand::logoTextAssetPath() const {
  const Json& assets = currentAssets();
  if (assets.contains("logoText") && assets.at("logoText").contains("assetPath")) {
    return qs(assets.at("logoText").at("assetPath"));
  }
  return "assets/svg/" + id + "/logo-text-day.svg";
}

const Json* Brand::loginValue(const char* key) const {
  if (!login || !login->contains(key)) return nullptr;
  return &login->at(key);
}

const Json* Brand::dashboardValue(const char* key) const {
  if (!dashboard || !dashboard->contains(key)) return nullptr;
  return &dashboard->at(key);
}

bool Brand::supportsBiometric() const {
  const Json* v = loginValue("biometric");
  return v ? v->get<bool>() : false;
}

Json Brand::slideshow() const {
  const Json* v = loginValue("slideshow");
  if (!v) {
    printLine("No slideshow data found for brand " + id);
    return Json::array();
  }
  if (!v->is_array()) throw Json::type_error::create(302, "\"slideshow\" must be a list", v);
  printLine(QString("Found %1 slides for brand %2").arg(v->size()).arg(id));
  return *v;
}

QString Brand::defaultEmail() const {
  const Json* d = loginValue("defaults");
  return d && d->contains("email") ? qs(d->at("email")) : QString();
}

QString Brand::defaultPassword() const {
  const Json* d = loginValue("defaults");
  return d && d->contains("password") ? qs(d->at("password")) : QString();
}

QString Brand::techSupportHours() const {
  const Json* v = loginValue("techSupportHours");
  return v ? qs(*v) : QString("Available during business hours");
}

QString Brand::techSupportText() const {
  const Json* v = loginValue("techSupportText");
  return v ? qs(*v) : QString("Call technical support");
}

bool Brand::supportsRegistration() const {
  const Json* v = loginValue("registration");
  return v ? v->get<bool>() : false;
}

std::optional<Json> Brand::healthPlanSection() const {
  const Json* v = dashboardValue("healthPlanSection");
  return v ? std::optional<Json>(*v) : std::nullopt;
}

bool Brand::hasHealthPlan() const {
  const auto section = healthPlanSection();
  if (!section || !section->is_object() || !section->contains("enabled")) return false;
  const Json& e = section->at("enabled");
  return e.is_boolean() && e.get<bool>();
}

std::optional<Json> Brand::discoverSection() const {
  const Json* v = dashboardValue("discoverSection");
  return v ? std::optional<Json>(*v) : std::nullopt;
}

bool Brand::hasDiscoverSection() const { return discoverSection().has_value(); }

std::optional<Json> Brand::quickActions() const {
  const Json* v = dashboardValue("quickActions");
  return v ? std::optional<Json>(*v) : std::nullopt;
}

QStringList Brand::primaryQuickActions() const {
  const auto actions = quickActions();
  if (!actions || !actions->contains("primary")) return {"get-care", "test-results", "bill-pay"};
  QStringList list;
  for (const Json& a : actions->at("primary")) list << qs(a);
  return list;
}

Json Brand::whatsNewCards() const {
  const Json* v = dashboardValue("whatsNewCards");
  if (!v) return Json::array();
  if (!v->is_array()) throw Json::type_error::create(302, "\"whatsNewCards\" must be a list", v);
  return *v;
}

bool Brand::showWeatherWidget() const {
  const Json* v = dashboardValue("showWeatherWidget");
  return v ? v->get<bool>() : true;
}

QCoro::Task<QString> Brand::currentEnvironment() {
  if (environmentKey) co_return *environmentKey;
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    if (const auto stored = prefs->getString("brand_environment_" + id)) {
      environmentKey = *stored;
      co_return *stored;
    }
  } catch (const std::exception& e) {
    printLine("Error loading environment for brand " + id + ": " + errorText(e));
  }
  co_return QStringLiteral("dev");
}

QCoro::Task<void> Brand::setCurrentEnvironment(QString key) {
  environmentKey = key;
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    co_await prefs->setString("brand_environment_" + id, key);
  } catch (const std::exception& e) {
    printLine("Error saving environment for brand " + id + ": " + errorText(e));
  }
}

QColor Brand::_parseColor(const QString& text) {
  QString hex = text;
  hex.remove('#');
  hex.prepend("FF");
  bool ok = false;
  const qulonglong value = hex.toULongLong(&ok, 16);
  if (!ok || hex.size() > 16) throw std::invalid_argument(("Invalid radix-16 number: " + text).toStdString());
  const auto argb = static_cast<quint32>(value & 0xFFFFFFFFu);
  return QColor::fromRgba(argb);
}

// ---------------------------------------------------------------- asset sync

std::optional<QString> Brand::getAssetUrl(const QString& key) const {
  const Json& assets = currentAssets();
  const std::string k = key.toStdString();
  if (!assets.contains(k) || !assets.at(k).contains("url")) return std::nullopt;
  return qs(assets.at(k).at("url"));
}

QString Brand::_getFileNameForAssetType(const QString& key) {
  if (key == "logoOnly") return "logo.svg";
  if (key == "logoTextDay") return "logo-text-day.svg";
  if (key == "logoTextNight") return "logo-text-night.svg";
  return key + ".svg";
}

QCoro::Task<bool> Brand::needsAssetUpdate(QString key) {
  const Json& assets = currentAssets();
  const std::string k = key.toStdString();
  if (!assets.contains(k)) co_return false;
  const QString modifiedText = qs(assets.at(k).at("lastModified"));
  const QDateTime lastModified = QDateTime::fromString(modifiedText, Qt::ISODateWithMs);
  if (!lastModified.isValid()) throw std::runtime_error(("Invalid date format: " + modifiedText).toStdString());
  PreferenceStore* prefs = co_await PreferenceStore::getInstance();
  if (const auto metadata = prefs->getString("asset_metadata")) {
    const Json doc = parseJsonChecked(*metadata);
    if (!doc.is_object()) throw std::runtime_error("asset_metadata is not a JSON object");
    const std::string recordKey = (id + "_" + key).toStdString();
    if (doc.contains(recordKey) && doc.at(recordKey).is_string()) {
      const QDateTime downloaded = QDateTime::fromString(qs(doc.at(recordKey)), Qt::ISODateWithMs);
      co_return lastModified > downloaded;
    }
  }
  co_return true;
}

QCoro::Task<void> Brand::downloadAsset(QString key, QString cdnOrigin) {
  const auto assetUrl = getAssetUrl(key);
  if (!assetUrl) co_return;
  QString url = *assetUrl;
  if (!url.startsWith("http")) url = cdnOrigin + url;
  try {
    HttpClient client;
    applyReplyLimit(client, ReplyKind::brandAsset);
    client.throwOnErrorStatus = false;
    client.timeoutMs = std::min(client.timeoutMs, 10000);
    const HttpResponse response = co_await client.get(url);
    if (response.statusCode == 200) {
      // The download time is recorded only for a file that was written whole.
      bool saved = false;
      try {
        co_await _saveAssetToFile(key, response.body);
        saved = true;
      } catch (const std::exception&) {
        // printed by _saveAssetToFile
      }
      if (saved) co_await _updateAssetMetadata(key);
    }
  } catch (const HttpException& e) {
    printLine("Error downloading asset " + key + " for brand " + id + ": " + errorText(e));
    if (e.kind() == HttpException::Kind::connection || e.kind() == HttpException::Kind::timeout) throw;
  } catch (const std::exception& e) {
    printLine("Error downloading asset " + key + " for brand " + id + ": " + errorText(e));
  }
}

QCoro::Task<void> Brand::_saveAssetToFile(QString key, QByteArray bytes) {
  try {
    if (!isSafePathComponent(id) || !isSafePathComponent(key)) {
      throw std::runtime_error("brand id or asset key is not a plain name");
    }
    const QString documents = co_await PathProvider::applicationDocumentsDirectory();
    const QString folder = documents + "/dyn-assets/svg/" + id;
    if (!QDir().mkpath(folder)) throw std::runtime_error(("cannot create " + folder).toStdString());
    QSaveFile file(folder + "/" + _getFileNameForAssetType(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
      throw std::runtime_error(file.errorString().toStdString());
    }
  } catch (const std::exception& e) {
    printLine("Error saving asset to file: " + errorText(e));
    throw;
  }
}

QCoro::Task<void> Brand::_updateAssetMetadata(QString key) {
  PreferenceStore* prefs = co_await PreferenceStore::getInstance();
  Json doc = Json::object();
  if (const auto stored = prefs->getString("asset_metadata")) {
    doc = parseJsonChecked(*stored);
    if (!doc.is_object()) throw std::runtime_error("asset_metadata is not a JSON object");
  }
  doc[(id + "_" + key).toStdString()] = localNowIso().toStdString();
  co_await prefs->setString("asset_metadata", QString::fromStdString(doc.dump()));
}

QCoro::Task<void> Brand::syncBrandAssets(QString cdnOrigin) {
  QStringList keys;
  try {
    for (const auto& [k, v] : currentAssets().items()) keys << QString::fromStdString(k);
  } catch (const std::exception& e) {
    printLine("Error syncing assets for brand " + id + ": " + errorText(e));
  }
  std::exception_ptr unreachable;
  for (const QString& key : keys) {
    try {
      if (co_await needsAssetUpdate(key)) co_await downloadAsset(key, cdnOrigin);
    } catch (const HttpException&) {
      // The content endpoint cannot be reached: stop asking it during this start.
      unreachable = std::current_exception();
      break;
    } catch (const std::exception& e) {
      printLine("Error checking asset " + key + " for brand " + id + ": " + errorText(e));
    }
  }
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    co_await prefs->setString("last_asset_sync_" + id, localNowIso());
  } catch (const std::exception& e) {
    printLine("Error recording asset sync for brand " + id + ": " + errorText(e));
  }
  if (unreachable) std::rethrow_exception(unreachable);
}

// ---------------------------------------------------------------- Brands

BrandPtr Brands::defaultBrand() const { return findById(kDefaultBrandId); }

BrandPtr Brands::currentBrand() const { return currentBrand_ ? currentBrand_ : defaultBrand(); }

void Brands::setCurrentBrand(BrandPtr brand) {
  currentBrand_ = brand;
  if (brand) _saveCurrentBrandId(brand->id);
}

BrandPtr Brands::findById(const QString& id) const {
  const QString wanted = id.toLower();
  for (const BrandPtr& b : brandList) {
    if (b->id.toLower() == wanted) return b;
  }
  return nullptr;
}

std::vector<BrandPtr> Brands::enabled() const {
  std::vector<BrandPtr> list;
  for (const BrandPtr& b : brandList) {
    if (b->enabled) list.push_back(b);
  }
  return list;
}

std::vector<BrandPtr> Brands::sorted() const {
  std::vector<BrandPtr> list = enabled();
  std::stable_sort(list.begin(), list.end(), [](const BrandPtr& a, const BrandPtr& b) { return a->sortOrder < b->sortOrder; });
  return list;
}

QCoro::Task<QString> Brands::environment() {
  BrandPtr brand = currentBrand();
  if (!brand) co_return QStringLiteral("dev");
  co_return co_await brand->currentEnvironment();
}

bool Brands::shouldShowBrandSelector() const {
  if (BrandPtr d = defaultBrand()) return d->allowBrandSelector;
  if (BrandPtr c = currentBrand()) return c->allowBrandSelector;
  return false;
}

QStringList Brands::getEffectiveSupportedEnvironments() const { return {"dev", "prod"}; }

QCoro::Task<void> Brands::updateEnvironment(QString key) {
  BrandPtr brand = currentBrand();
  if (!brand) throw std::logic_error("No current brand selected");
  co_await brand->setCurrentEnvironment(key);
}

QCoro::Task<void> Brands::_saveCurrentBrandId(QString id) {
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    co_await prefs->setString("currentBrandId", id);
  } catch (const std::exception& e) {
    printLine("Error saving current brand: " + errorText(e));
  }
}

void Brands::loadFromJsonBytes(const QByteArray& bytes) {
  try {
    ParsedDocument parsed = parseDocument(parseJsonChecked(bytes));
    brandList = std::move(parsed.brands);
    cdnHost = std::move(parsed.cdnHost);
  } catch (const std::exception& e) {
    throw std::runtime_error("Failed to parse brands JSON: " + std::string(e.what()));
  }
}

void Brands::loadFromJson(const QString& text) { loadFromJsonBytes(text.toUtf8()); }

QCoro::Task<void> Brands::loadFromFile() {
  try {
    QFile file(":/assets/config/brands.json");
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("Unable to load asset: \"assets/config/brands.json\"");
    }
    loadFromJson(QString::fromUtf8(file.readAll()));
  } catch (const std::exception& e) {
    throw std::runtime_error("Failed to load brands from file: " + std::string(e.what()));
  }
  co_return;
}

QCoro::Task<void> Brands::loadWithFallback() {
  PreferenceStore* prefs = co_await PreferenceStore::getInstance();
  if (const auto cached = prefs->getString("brands_json_cache")) {
    bool loaded = false;
    // A copy larger than any document the refresh accepts (cached before there was a
    // cap) is dropped rather than read at every start.
    const bool oversized = cached->size() > replyLimit(ReplyKind::brandDocument).maxBodyBytes;
    try {
      if (oversized) throw std::runtime_error("the cached copy is larger than a brand document may be");
      loadFromJson(*cached);
      loaded = true;
    } catch (const std::exception& e) {
      printLine("Error loading cached brands, falling back to asset: " + errorText(e));
    }
    if (oversized) {
      auto drop = prefs->remove(QStringLiteral("brands_json_cache"));
      co_await std::move(drop);
    }
    if (loaded) {
      co_await loadCurrentBrandFromStorage();
      startRefresh();
      co_return;
    }
  }
  co_await loadFromFile();
  co_await loadCurrentBrandFromStorage();
  startRefresh();
}

namespace {
QCoro::Task<void> refreshDetached(std::shared_ptr<Brands> brands) { co_await brands->updateFromWeb(); }
}  // namespace

void Brands::startRefresh() {
  if (std::shared_ptr<Brands> self = weak_from_this().lock()) refreshDetached(std::move(self));
  else updateFromWeb();
}

QString Brands::brandsDocumentUrl() { return contentEndpoint + "/config/brands.json"; }

QCoro::Task<bool> Brands::updateFromWeb() {
  try {
    HttpClient client;
    applyReplyLimit(client, ReplyKind::brandDocument);
    client.throwOnErrorStatus = false;
    const HttpResponse response = co_await client.get(brandsDocumentUrl());
    if (response.statusCode != 200) co_return false;
    const QString text = response.text();
    // Only a document that reads whole is applied and cached.
    Brands fresh;
    fresh.loadFromJson(text);
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    co_await prefs->setString("brands_json_cache", text);
    co_await prefs->setString("brands_last_modified", response.header("last-modified"));
    co_await prefs->setString("brands_etag", response.header("etag"));
    co_await prefs->setString("brands_cache_time", localNowIso());
    brandList = std::move(fresh.brandList);
    cdnHost = std::move(fresh.cdnHost);
    co_await loadCurrentBrandFromStorage();
    co_return true;
  } catch (const std::exception& e) {
    printLine("Error updating brands from web: " + errorText(e));
    co_return false;
  }
}

QCoro::Task<void> Brands::loadCurrentBrandFromStorage() {
  try {
    PreferenceStore* prefs = co_await PreferenceStore::getInstance();
    if (const auto id = prefs->getString("currentBrandId")) {
      currentBrand_ = findById(*id);
      printLine("loadCurrentBrandFromStorage: Loaded brand " + (currentBrand_ ? currentBrand_->id : QString("null")) +
                " from storage");
    }
  } catch (const std::exception& e) {
    printLine("Error loading current brand: " + errorText(e));
  }
}

QCoro::Task<void> Brands::syncAllBrands() {
  // Walk a copy: a refresh may replace the list while a download is awaited.
  const std::vector<BrandPtr> brands = brandList;
  const QString origin = cdnHost ? *cdnHost : contentEndpoint;
  for (const BrandPtr& brand : brands) {
    try {
      co_await brand->syncBrandAssets(origin);
    } catch (const std::exception& e) {
      printLine("Asset sync stopped, the content endpoint cannot be reached: " + errorText(e));
      co_return;
    }
  }
}

}  // namespace corvane
