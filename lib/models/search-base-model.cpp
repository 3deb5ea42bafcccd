/*
 * Gives directory records their shared behaviour: reading and writing the JSON keys they have in
 * common, ordering their text lists, and choosing an avatar or brand logo. The default pictures
 * live in one process-wide set that has to be loaded before records ask for them; until then an
 * avatar without a usable photo URL falls back to a fixed asset path. Loading logs its failures
 * instead of passing them on, so a missing picture shows up only when a record looks for it. The
 * contact and reservation records are mapped to JSON through key tables.
 */
#include "search-base-model.h"

#include "utilities/app-log.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace corvane {

QString toString(ProfileImageType type) {
  return type == ProfileImageType::square ? "ProfileImageType.square" : "ProfileImageType.circle";
}

QString toString(SearchObjectType type) { return "SearchObjectType." + memberName(type); }

QString memberName(SearchObjectType type) {
  switch (type) {
    case SearchObjectType::unknown:
      return "unknown";
    case SearchObjectType::doctor:
      return "doctor";
    case SearchObjectType::location:
      return "location";
  }
  // Reached only by a value outside the enumerators; with no default label above, the compiler can
  // warn when a new kind is not handled.
  return "unknown";
}

QString DefaultProfileImage::assetPath() const {
  const QString shape = profileImageType == ProfileImageType::square ? "square" : "circle";
  return "assets/svg/profile-" + shape + "-" + memberName(objectType) + ".svg";
}

// Nothing in here suspends, so the whole load is done by the time the call returns its task.
QCoro::Task<void> DefaultProfileImage::loadSvgContent() {
  try {
    QFile file(":/" + assetPath());
    // The bytes are read only to prove that the resource exists and is not empty; the picture
    // itself is made from the path.
    if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty()) {
      throw std::runtime_error(("Unable to load asset: \"" + assetPath() + "\"").toStdString());
    }
    svgImage = ImageSource::svgAsset(assetPath(), QSize(297, 297));
  } catch (const std::exception& e) {
    // After a failed first load svgImage stays empty, which is what defaultProfileSvg tests for.
    clog.error("Error loading SVG content for " + toString(objectType) + ": " + errorText(e), StackTrace::current());
  }
  // Makes the function a coroutine; without it the body has no coroutine keyword and could not
  // return a Task.
  co_return;
}

QCoro::Task<void> DefaultProfileImages::loadDefaultProfileImages() {
  try {
    clog.info("Loading default profile images...");
    // Each load catches its own errors, so one missing asset does not keep the other three from
    // loading.
    auto a = squareDoctor.loadSvgContent();
    auto b = squareLocation.loadSvgContent();
    auto c = circularDoctor.loadSvgContent();
    auto d = circularLocation.loadSvgContent();
    co_await a;
    co_await b;
    co_await c;
    co_await d;
    clog.info("Default profile images loaded successfully.");
  } catch (const std::exception& e) {
    clog.error("Error loading default profile images: " + errorText(e), StackTrace::current());
  }
}

// The exception thrown for an unsupported kind is caught by this method's own handler, logged a
// second time and replaced, so callers see a std::runtime_error and not the std::invalid_argument.
// The reference returned points into this object.
DefaultProfileImage& DefaultProfileImages::getDefaultProfileImage(SearchObjectType kind) {
  try {
    if (kind == SearchObjectType::doctor) return squareDoctor;
    if (kind == SearchObjectType::location) return squareLocation;
    const QString message = "Unknown SearchObjectType: " + toString(kind);
    clog.error(message);
    throw std::invalid_argument(message.toStdString());
  } catch (const std::exception& e) {
    clog.error("Error in DefaultProfileImage.getDefaultProfileImage: " + errorText(e), StackTrace::current());
    throw std::runtime_error(("Error DefaultProfileImage.getDefaultProfileImage for " + toString(kind) + " with " +
                              toString(ProfileImageType::square) + " type: " + errorText(e))
                                 .toStdString());
  }
}

DefaultProfileImages& defaultProfileImages() {
  // Built on the first call and shared from then on, so pictures loaded through one caller are
  // seen by all the others.
  static DefaultProfileImages images;
  return images;
}

// ---------------------------------------------------------------------------
// Contact and reservation records
// ---------------------------------------------------------------------------

namespace {

// One table serves both fromJson and toJson, so a key added here is read and written alike.
constexpr auto locationReserveMySpotKeys = std::tuple(recordKey("hold_my_place", &LocationReserveMySpot::holdMyPlace),
                                                      recordKey("clockwise_id", &LocationReserveMySpot::clockwiseId));
constexpr auto locationContactInfoKeys =
    std::tuple(recordKey("phone_number", &LocationContactInfo::phoneNumber),
               recordKey("location_phone_number", &LocationContactInfo::locationPhoneNumber),
               recordKey("office_phone_number", &LocationContactInfo::officePhoneNumber),
               recordKey("appt_phone_number", &LocationContactInfo::apptPhoneNumber),
               recordKey("fax_number", &LocationContactInfo::faxNumber),
               recordKey("email_address", &LocationContactInfo::emailAddress));

}  // namespace

LocationReserveMySpot LocationReserveMySpot::fromJson(const Json& json) {
  return readRecord(json, "LocationReserveMySpot", locationReserveMySpotKeys);
}

Json LocationReserveMySpot::toJson() const { return writeRecord(*this, locationReserveMySpotKeys); }

LocationContactInfo LocationContactInfo::fromJson(const Json& json) {
  return readRecord(json, "LocationContactInfo", locationContactInfoKeys);
}

Json LocationContactInfo::toJson() const { return writeRecord(*this, locationContactInfoKeys); }

// ---------------------------------------------------------------------------
// SearchBase
// ---------------------------------------------------------------------------

void SearchBase::readCommonKeys(const JsonFields& f, std::optional<QString> keyword) {
  // Must be set before the specialties are sorted below, since the sort takes its keyword from
  // this member.
  searchKeyword = std::move(keyword);
  npi = f.optString("npi");
  distanceMiles = f.optReal("distance").value_or(0.0);
  urls = f.optObject("urls", ProviderURLs::fromJson).value_or(ProviderURLs{});
  // A missing rating becomes a default StarRating, so after reading the optional always holds a
  // value.
  rating = f.optObject("rating", StarRating::fromJson).value_or(StarRating{});
  languages = f.stringList("languages");
  insurances = f.stringList("insurances");
  specialties = f.stringList("specialties");
  if (!specialties.isEmpty()) sortByKeyword(specialties, searchKeyword);
  // Plain QString order compares code units, so capitals sort ahead of small letters: "German"
  // comes before "english".
  std::sort(languages.begin(), languages.end());
  std::sort(insurances.begin(), insurances.end());
}

// Pure virtual yet defined, so a derived writer calls it by its qualified name and adds its own
// keys. The search keyword is not written.
Json SearchBase::toJson() const {
  Json j = Json::object();
  j["npi"] = toJsonValue(npi);
  j["distance"] = distanceMiles;
  j["urls"] = urls.toJson();
  j["specialties"] = toJsonValue(specialties);
  j["languages"] = toJsonValue(languages);
  j["insurances"] = toJsonValue(insurances);
  j["rating"] = rating ? rating->toJson() : Json(nullptr);
  return j;
}

// With the keyword "card", "Cardiology" gets 10 - 100 = -90, "Pediatric Cardiology" 20 - 100 = -80
// and "Dermatology" 11, which gives that order. A match stays ahead of another text as long as it
// is less than 100 units longer.
void SearchBase::sortByKeyword(QStringList& texts, const std::optional<QString>& keyword) {
  const QString key = keyword ? keyword->toLower() : QString();
  auto sortLength = [&](const QString& text) {
    qsizetype length = text.size();
    if (keyword && text.toLower().contains(key)) length -= 100;
    return length;
  };
  // Each text's sort length is worked out once.
  std::vector<std::pair<qsizetype, QString>> keyed;
  keyed.reserve(static_cast<size_t>(texts.size()));
  for (const QString& t : texts) keyed.emplace_back(sortLength(t), t);
  // Stable, so texts with equal sort lengths keep the order they came in.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (qsizetype i = 0; i < texts.size(); ++i) texts[i] = std::move(keyed[static_cast<size_t>(i)].second);
}

bool SearchBase::isFetchableImageUrl(const QString& url) {
  const QString trimmed = url.trimmed();
  if (trimmed.isEmpty()) return false;
  // Strict mode rejects a malformed URL instead of repairing it.
  const QUrl parsed(trimmed, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return false;
  const QString scheme = parsed.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

ImageSource SearchBase::profileImage() const {
  const QString url = urls.proxyPhotoProfileURL();
  // Trimmed again because the check ignores surrounding spaces but leaves the string unchanged.
  if (isFetchableImageUrl(url)) return ImageSource::network(url.trimmed(), 1.0);
  return defaultProfileSvg();
}

ImageSource SearchBase::defaultProfileSvg() const {
  try {
    // A kind without a picture throws here and ends in the same fallback as a picture that was not
    // loaded.
    const DefaultProfileImage& picture = defaultProfileImages().getDefaultProfileImage(objectType_);
    if (!picture.svgImage) {
      throw std::runtime_error(("No image loaded for " + picture.assetPath()).toStdString());
    }
    return *picture.svgImage;
  } catch (const std::exception& e) {
    clog.error("Error SearchBase.defaultProfileSvg - shape: " + toString(defaultProfileImages().profileImageType) +
                   "  error: " + errorText(e),
               StackTrace::current());
    return ImageSource::svgAsset(QStringLiteral("assets/svg/tab-doctor.svg"));
  }
}

ImageSource SearchBase::healthSystemInNetworkSvg(const Brands& brands) const {
  BrandPtr brand = brands.currentBrand();
  if (!brand) brand = brands.findById(kDefaultBrandId);
  if (brand) return ImageSource::svgAsset(brand->logoAssetPath());
  // Last resort, when no brand is current and the default one is not found either.
  return ImageSource::svgAsset(QStringLiteral("assets/svg/health-logo-light.svg"));
}

}  // namespace corvane
