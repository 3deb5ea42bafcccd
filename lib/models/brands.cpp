/*
 * Turns the bytes of a brands document into Brand objects and answers questions about them.
 * loadFromJsonBytes runs readDocument, which builds each brand with Brand::fromJson and then
 * passes it to checkBrandValues; those that succeed reach brandList in document order. fromJson
 * checks the outer shape only: themes, login and dashboard stay raw JSON that the accessors read
 * anew on each call, which is why many of them can throw. Brands searches, filters and sorts that
 * list, and falls back to the default brand while none has been chosen.
 */
#include "brands.h"

#include "models/brand-checks.h"
#include "utilities/app-log.h"
#include "utilities/json-limits.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace corvane {

namespace {

// Throws a type_error for anything but a JSON string, numbers and null included; the readers below
// rely on this to refuse wrong types.
QString qs(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

// Works on the raw element and does not throw for a missing or non-text id, so it can also judge
// brands that fail to parse. Only the document's id is lowercased, so kDefaultBrandId has to be
// lower case itself.
bool namesDefaultBrand(const Json& element) {
  if (!element.is_object()) return false;
  const auto id = element.find("id");
  return id != element.end() && id->is_string() && qs(*id).toLower() == kDefaultBrandId;
}

}  // namespace

BrandsDocument Brands::readDocument(const QByteArray& bytes) {
  const Json doc = parseJsonChecked(bytes);
  if (!doc.is_object())
    throw Json::type_error::create(302, "type must be object, but is " + std::string(doc.type_name()), &doc);
  BrandsDocument parsed;
  const Json& list = doc.at("brands");
  if (!list.is_array())
    throw Json::type_error::create(302, "\"brands\" must be a list, but is " + std::string(list.type_name()), &list);
  // Takes a Json predicate as a member pointer. An absent key passes, but a key that is present
  // with null is refused, since null is not of the wanted kind.
  auto check = [&](const char* key, bool (Json::*ok)() const noexcept, const char* kind) {
    const auto it = doc.find(key);
    if (it != doc.end() && !((*it).*ok)()) {
      throw Json::type_error::create(
          302, std::string("\"") + key + "\" must be " + kind + ", but is " + it->type_name(), &*it);
    }
  };
  // Of these four keys only cdnHost is stored in the result; the others are just checked for their
  // kind.
  check("metadata", &Json::is_object, "an object");
  check("timeout", &Json::is_number_integer, "an integer");
  check("cdnHost", &Json::is_string, "a text");
  check("brandEnvironmentConfigURL", &Json::is_string, "a text");
  if (doc.contains("cdnHost")) parsed.cdnHost = qs(doc.at("cdnHost"));

  // Two kinds of failure differ here. With the list default, A, broken, C, the result holds
  // default and A, stoppedBy is set and C is not read. With A, broken, default, the whole reading
  // throws. If A parses but has a bad value, only A is dropped and the loop goes on.
  for (auto element = list.begin(); element != list.end(); ++element) {
    // Decided before parsing, because the catch blocks need the answer even when no Brand object
    // came into being.
    const bool isDefault = namesDefaultBrand(*element);
    BrandPtr brand;
    try {
      if (!element->is_object()) {
        throw Json::type_error::create(302, "a brand must be an object, but is " + std::string(element->type_name()),
                                       &*element);
      }
      brand = Brand::fromJson(*element);
    } catch (const std::exception& e) {
      // A brand that does not read ends the reading: the brands before it are kept,
      // unless the default brand is this one or comes later.
      if (isDefault || std::any_of(std::next(element), list.end(), namesDefaultBrand)) throw;
      parsed.stoppedBy = e.what();
      break;
    }
    try {
      checkBrandValues(*brand);
    } catch (const std::exception& e) {
      // A brand with a value that does not read is left out; the default brand cannot be.
      if (isDefault) throw;
      printLine("Brand left out of the configuration: " + QString::fromUtf8(e.what()));
      continue;
    }
    printLine("Loaded brand " + brand->id + " with apiHosts: " +
              (brand->apiHosts ? QString::fromStdString(brand->apiHosts->dump()) : QString("null")));
    parsed.brands.push_back(std::move(brand));
  }
  return parsed;
}

// Dots and slashes are outside the accepted set, so ".." and "a/b" give false, and so does an
// empty text.
bool isSafePathComponent(const QString& text) {
  static const QRegularExpression safe("^[A-Za-z0-9_-]{1,64}$");
  return safe.match(text).hasMatch();
}

// ---------------------------------------------------------------- Brand

std::shared_ptr<Brand> Brand::fromJson(const Json& json) {
  // Keys read with at() alone are required and throw when missing; those guarded by contains()
  // keep the member's default when absent. An optional key set to null counts as present and is
  // refused for its type.
  auto brand = std::make_shared<Brand>();
  brand->id = qs(json.at("id"));
  brand->healthSystemName = qs(json.at("healthSystemName"));
  brand->productName = qs(json.at("productName"));
  if (json.contains("enabled")) brand->enabled = json.at("enabled").get<bool>();
  if (json.contains("sortOrder")) {
    const Json& v = json.at("sortOrder");
    // get<int>() alone would accept a fraction and cut 1.5 down to 1, so the kind is tested first.
    if (!v.is_number_integer())
      throw Json::type_error::create(302, "\"sortOrder\" must be an integer, but is " + std::string(v.type_name()), &v);
    brand->sortOrder = v.get<int>();
  }
  if (json.contains("domainNames")) {
    // get_ref throws unless the value is an array. Plain iteration would take a lone text as a
    // list of one.
    for (const Json& d : json.at("domainNames").get_ref<const Json::array_t&>()) brand->domainNames << qs(d);
  }
  if (json.contains("allowBrandSelector")) brand->allowBrandSelector = json.at("allowBrandSelector").get<bool>();
  const Json& themes = json.at("themes");
  if (!themes.is_object())
    throw Json::type_error::create(302, "\"themes\" must be an object, but is " + std::string(themes.type_name()),
                                   &themes);
  brand->themes = themes;
  if (json.contains("apiHosts")) {
    const Json& hosts = json.at("apiHosts");
    if (!hosts.is_array())
      throw Json::type_error::create(302, "\"apiHosts\" must be a list, but is " + std::string(hosts.type_name()),
                                     &hosts);
    brand->apiHosts = hosts;
  }
  if (json.contains("login")) {
    const Json& v = json.at("login");
    if (!v.is_object())
      throw Json::type_error::create(302, "\"login\" must be an object, but is " + std::string(v.type_name()), &v);
    brand->login = v;
  }
  if (json.contains("dashboard")) {
    const Json& v = json.at("dashboard");
    if (!v.is_object())
      throw Json::type_error::create(302, "\"dashboard\" must be an object, but is " + std::string(v.type_name()), &v);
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

// This and the two accessors below return references into themes, valid only while the brand lives
// and themes is unchanged. A missing key throws.
const Json& Brand::currentTheme() const { return themes.at("day"); }
const Json& Brand::currentColors() const { return currentTheme().at("colors"); }
const Json& Brand::currentAssets() const { return currentTheme().at("assets"); }
QColor Brand::primaryColor() const { return _parseColor(qs(currentColors().at("primaryColor"))); }
// For callers that must not fail over a colour: a missing, non-text or unparsable value yields the
// fallback instead of an exception.
QColor Brand::primaryColorOr(const QColor& fallback) const {
  try {
    return primaryColor();
  } catch (const std::exception&) {
    return fallback;
  }
}
QColor Brand::linkColor() const { return _parseColor(qs(currentColors().at("linkColor"))); }

// contains() is false on a value that is not an object, so a malformed "logo" entry falls through
// to the path built from the id, such as assets/svg/acme/logo.svg. An assetPath that is present
// but not text still throws.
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

// Returns a pointer into the brand's own JSON, or nullptr when the section or key is absent. A key
// holding null gives a valid pointer, so the caller's typed read then throws instead of using its
// default.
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

// An absent slideshow is an empty list, while one of another type throws. The result is a copy, so
// it may outlive the brand.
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

// More lenient than the other switches: a section of the wrong type or an "enabled" that is not a
// boolean, such as the text "true", reads as false and does not throw.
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

// The built-in three apply only when "primary" is absent; an empty list in the document stays
// empty and gives no actions.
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

// Unlike the login switches, this one is on when the document does not mention it.
bool Brand::showWeatherWidget() const {
  const Json* v = dashboardValue("showWeatherWidget");
  return v ? v->get<bool>() : true;
}

// Putting FF in front makes six digits opaque: "#2196F3" becomes 0xFF2196F3. With eight digits the
// mask drops that FF again, so "#802196F3" ends as 0x802196F3 and keeps its own alpha of 0x80.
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
  // No entry or no "url" in it gives nullopt, whereas a "url" that is not text throws.
  const Json& assets = currentAssets();
  const std::string k = key.toStdString();
  if (!assets.contains(k) || !assets.at(k).contains("url")) return std::nullopt;
  return qs(assets.at(k).at("url"));
}

// Three keys have fixed file names; another key is used as it is, so "icon" gives icon.svg.
QString Brand::_getFileNameForAssetType(const QString& key) {
  if (key == "logoOnly") return "logo.svg";
  if (key == "logoTextDay") return "logo-text-day.svg";
  if (key == "logoTextNight") return "logo-text-night.svg";
  return key + ".svg";
}

// ---------------------------------------------------------------- Brands

BrandPtr Brands::defaultBrand() const { return findById(kDefaultBrandId); }

// Can still be null, when nothing was chosen and the list has no default brand.
BrandPtr Brands::currentBrand() const { return currentBrand_ ? currentBrand_ : defaultBrand(); }

void Brands::setCurrentBrand(BrandPtr brand) { currentBrand_ = std::move(brand); }

// Ignores case on both sides and returns the first match in document order, so a later brand with
// the same id is not found.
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
  // The stable sort keeps brands with equal sortOrder in document order.
  std::stable_sort(list.begin(), list.end(),
                   [](const BrandPtr& a, const BrandPtr& b) { return a->sortOrder < b->sortOrder; });
  return list;
}

bool Brands::shouldShowBrandSelector() const {
  // The default brand's setting wins over the chosen brand's. The next test matters only when no
  // default brand is loaded.
  if (BrandPtr d = defaultBrand()) return d->allowBrandSelector;
  if (BrandPtr c = currentBrand()) return c->allowBrandSelector;
  return false;
}

QStringList Brands::getEffectiveSupportedEnvironments() const { return {"dev", "prod"}; }

void Brands::loadFromJsonBytes(const QByteArray& bytes) {
  BrandsDocument parsed;
  try {
    parsed = readDocument(bytes);
  } catch (const std::exception& e) {
    throw std::runtime_error("Failed to parse brands JSON: " + std::string(e.what()));
  }
  // If readDocument threw, brandList and cdnHost are still as before. If it stopped early, the
  // brands read so far replace the list first and the exception follows, so a caller that catches
  // it can use them while cdnHost keeps its old value. currentBrand_ is not touched, so a brand
  // chosen earlier stays current even when the new list lacks it.
  brandList = std::move(parsed.brands);
  if (parsed.stoppedBy) throw std::runtime_error("Failed to parse brands JSON: " + *parsed.stoppedBy);
  cdnHost = std::move(parsed.cdnHost);
}

void Brands::loadFromJson(const QString& text) { loadFromJsonBytes(text.toUtf8()); }

}  // namespace corvane
