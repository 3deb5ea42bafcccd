#include "common-models.h"

#include "search-base-model.h"
#include "search-doctors-model.h"

#include <climits>

namespace corvane {

// ---------------------------------------------------------------------------
// Reading JSON records
// ---------------------------------------------------------------------------

namespace {

// `head` followed by the key path `tail`: "Doctor" + "urls.website_url" gives
// "Doctor.urls.website_url", "languages" + "[1]" gives "languages[1]".
std::string joinPath(std::string head, const std::string& tail) {
  if (!tail.empty()) {
    if (tail.front() != '[') head += '.';
    head += tail;
  }
  return head;
}

std::string composeMessage(const std::string& record, const std::string& path, const std::string& detail) {
  return joinPath(record, path) + ": " + detail;
}

// nlohmann's name of the value's type; a real where an integer is expected is
// called a real number, since both are "number" to nlohmann.
std::string typeName(const Json& value, std::string_view expected = {}) {
  if (expected == "integer" && value.is_number_float()) return "real number";
  return value.type_name();
}

}  // namespace

JsonReadError::JsonReadError(std::string record, std::string path, std::string detail)
    : std::runtime_error(composeMessage(record, path, detail)),
      record_(std::move(record)),
      path_(std::move(path)),
      detail_(std::move(detail)) {}

JsonReadError::JsonReadError(std::string record, std::string path, std::string detail, std::string value)
    : std::runtime_error(composeMessage(record, path, detail + ": " + value)),
      record_(std::move(record)),
      path_(std::move(path)),
      detail_(std::move(detail)),
      value_(std::move(value)) {}

JsonReadError JsonReadError::within(const char* outerRecord, const std::string& step) const {
  if (value_) return JsonReadError(outerRecord, joinPath(step, path_), detail_, *value_);
  return JsonReadError(outerRecord, joinPath(step, path_), detail_);
}

JsonReadError JsonReadError::withoutValue() const { return JsonReadError(record_, path_, detail_); }

UnsetFieldError::UnsetFieldError(const char* field)
    : std::logic_error(std::string("Field '") + field + "' has not been initialized.") {}

JsonFields::JsonFields(const Json& json, const char* record) : json_(&json), object_(nullptr), record_(record) {
  if (!json.is_object()) {
    throw JsonReadError(record, {}, std::string("type must be object, but is ") + typeName(json));
  }
  object_ = &json.get_ref<const Json::object_t&>();
}

const Json* JsonFields::value(std::string_view key) const {
  const auto items = object_->begin();
  const size_t n = object_->size();
  if (n > Json::object_t::kScanLimit) {
    // A large object: the next key in order, else the object's own index.
    if (cursor_ < n && items[cursor_].first == key) return &items[cursor_++].second;
    const auto found = object_->find(key);
    if (found == object_->end()) return nullptr;
    cursor_ = static_cast<size_t>(found - items) + 1;
    return &found->second;
  }
  for (size_t i = cursor_; i < n; ++i) {
    if (items[i].first == key) {
      cursor_ = i + 1;
      return &items[i].second;
    }
  }
  for (size_t i = 0; i < cursor_ && i < n; ++i) {
    if (items[i].first == key) {
      cursor_ = i + 1;
      return &items[i].second;
    }
  }
  return nullptr;
}

const Json* JsonFields::present(std::string_view key) const {
  const Json* v = value(key);
  return v && !v->is_null() ? v : nullptr;
}

void JsonFields::fail(std::string_view key, const std::string& detail) const {
  throw JsonReadError(record_, std::string(key), detail);
}

void JsonFields::fail(std::string_view key, const std::string& detail, const std::string& value) const {
  throw JsonReadError(record_, std::string(key), detail, value);
}

void JsonFields::typeError(std::string_view key, const char* expected, const Json& actual) const {
  fail(key, std::string("type must be ") + expected + ", but is " + typeName(actual, expected));
}

std::string JsonFields::indexed(std::string_view key, size_t index) {
  std::string s(key);
  s += '[';
  s += std::to_string(index);
  s += ']';
  return s;
}

const Json& JsonFields::required(std::string_view key) const {
  const Json* v = value(key);
  if (!v) fail(key, "required key is missing");
  return *v;
}

namespace {

// Readers of one kind of value: each checks the JSON type of `v`, the value under
// `key`, and converts it.

QString textOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_string()) f.typeError(key, "string", v);
  return jsonText(v);
}

bool boolOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_boolean()) f.typeError(key, "boolean", v);
  return v.get<bool>();
}

double realOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_number()) f.typeError(key, "number", v);
  return v.get<double>();
}

int intOf(const JsonFields& f, std::string_view key, const Json& v) {
  if (!v.is_number_integer()) f.typeError(key, "integer", v);
  if (v.is_number_unsigned()) {
    const auto u = v.get<Json::number_unsigned_t>();
    if (u <= static_cast<Json::number_unsigned_t>(INT_MAX)) return static_cast<int>(u);
  } else {
    const auto i = v.get<Json::number_integer_t>();
    if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
  }
  f.fail(key, "integer out of range", v.dump());
}

template <typename T>
using ValueReader = T (*)(const JsonFields&, std::string_view, const Json&);

// The value under `key` read by `read`; none when the key is absent or null.
template <typename T>
std::optional<T> ifPresent(const JsonFields& f, std::string_view key, ValueReader<T> read) {
  const Json* v = f.present(key);
  if (!v) return std::nullopt;
  return read(f, key, *v);
}

}  // namespace

std::optional<QString> JsonFields::optString(std::string_view key) const { return ifPresent(*this, key, textOf); }
QString JsonFields::string(std::string_view key) const { return textOf(*this, key, required(key)); }

std::optional<bool> JsonFields::optBool(std::string_view key) const { return ifPresent(*this, key, boolOf); }
bool JsonFields::boolean(std::string_view key) const { return boolOf(*this, key, required(key)); }

std::optional<double> JsonFields::optReal(std::string_view key) const { return ifPresent(*this, key, realOf); }
double JsonFields::real(std::string_view key) const { return realOf(*this, key, required(key)); }

std::optional<int> JsonFields::optInt(std::string_view key) const { return ifPresent(*this, key, intOf); }
int JsonFields::integer(std::string_view key) const { return intOf(*this, key, required(key)); }

QStringList JsonFields::stringList(std::string_view key) const {
  QStringList out;
  const Json* v = present(key);
  if (!v) return out;
  if (!v->is_array()) typeError(key, "array", *v);
  const auto& items = v->get_ref<const Json::array_t&>();
  out.reserve(static_cast<qsizetype>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_string()) typeError(indexed(key, i), "string", items[i]);
    out.push_back(jsonText(items[i]));
  }
  return out;
}

std::optional<QList<double>> JsonFields::optRealList(std::string_view key) const {
  const Json* v = present(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) typeError(key, "array", *v);
  const auto& items = v->get_ref<const Json::array_t&>();
  QList<double> out;
  out.reserve(static_cast<qsizetype>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_number()) typeError(indexed(key, i), "number", items[i]);
    out.push_back(items[i].get<double>());
  }
  return out;
}

Json toJsonValue(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }
Json toJsonValue(const QString& value) { return Json(value.toStdString()); }
Json toJsonValue(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }
Json toJsonValue(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }
Json toJsonValue(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }
Json toJsonValue(const QStringList& values) {
  Json out = Json::array();
  for (const QString& v : values) out.push_back(v.toStdString());
  return out;
}
Json toJsonValue(const std::optional<QList<double>>& values) {
  if (!values) return Json(nullptr);
  Json out = Json::array();
  for (double v : *values) out.push_back(v);
  return out;
}

QString jsonTextForm(const Json& value) {
  if (value.is_string()) return jsonText(value);
  return QString::fromStdString(value.dump());
}

// ---------------------------------------------------------------------------
// Address
// ---------------------------------------------------------------------------

Address Address::fromJson(const Json& json) {
  JsonFields f(json, "Address");
  Address a;
  a.locationName = f.optString("location_name");
  if (!a.locationName) a.locationName = f.optString("name");
  a.address = f.optString("address");
  a.addressLine1 = f.optString("address_line1");
  a.addressLine2 = f.optString("address_line2");
  a.city = f.optString("city");
  a.stateCode = f.optString("state_code");
  a.zipCode = f.optString("zip_code");
  a.locationDirections = f.optString("location_directions");
  a.locationId = f.optString("location_id");
  a.totalLocationCount = f.optInt("total_location_count");
  return a;
}

Json Address::toJson() const {
  Json j = Json::object();
  j["location_name"] = toJsonValue(locationName);
  j["address"] = toJsonValue(address);
  j["address_line1"] = toJsonValue(addressLine1);
  j["address_line2"] = toJsonValue(addressLine2);
  j["city"] = toJsonValue(city);
  j["state_code"] = toJsonValue(stateCode);
  j["zip_code"] = toJsonValue(zipCode);
  j["location_directions"] = toJsonValue(locationDirections);
  if (locationId) {
    j["location_id"] = toJsonValue(locationId);
    j["total_location_count"] = toJsonValue(totalLocationCount);
  }
  return j;
}

namespace {
bool nonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }
}  // namespace

bool Address::hasData() const {
  return nonEmpty(address) || nonEmpty(addressLine1) || nonEmpty(city) || nonEmpty(stateCode) || nonEmpty(zipCode) ||
         nonEmpty(locationDirections);
}

QString Address::toStringMultiline(bool includeLocationName) const {
  QString text = includeLocationName && nonEmpty(locationName) ? *locationName : QString();
  for (const auto* part : {&addressLine1, &addressLine2, &city}) {
    if (!nonEmpty(*part)) continue;
    if (!text.isEmpty()) text += '\n';
    text += **part;
  }
  if (nonEmpty(stateCode)) {
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += *stateCode;
  }
  if (nonEmpty(zipCode)) {
    if (!text.isEmpty()) text += ' ';
    text += *zipCode;
  }
  return text;
}

QString Address::toString() const {
  QString text;
  auto append = [&text](const std::optional<QString>& part, const QString& separator) {
    if (!nonEmpty(part)) return;
    if (!text.isEmpty()) text += separator;
    text += *part;
  };
  append(addressLine1, QStringLiteral(", "));
  append(addressLine2, QStringLiteral(", "));
  append(city, QStringLiteral(", "));
  append(stateCode, QStringLiteral(", "));
  append(zipCode, QStringLiteral(" "));
  return text;
}

// ---------------------------------------------------------------------------
// Small records
// ---------------------------------------------------------------------------

namespace {

constexpr auto starRatingKeys =
    std::tuple(recordKey("average", &StarRating::average), recordKey("count", &StarRating::count));

constexpr auto providerUrlKeys = std::tuple(
    recordKey("website_url", &ProviderURLs::websiteUrl), recordKey("photo_profile_url", &ProviderURLs::photoProfileUrl),
    recordKey("video_profile_url", &ProviderURLs::videoProfileUrl), recordKey("page_url", &ProviderURLs::pageUrl));

constexpr auto geoLocationKeys =
    std::tuple(recordKey("type", &MongoGeoLocation::type), recordKey("coordinates", &MongoGeoLocation::coordinates));

constexpr auto coordinateKeys = std::tuple(recordKey("longitude", &LocationCoordinates::longitude),
                                           recordKey("latitude", &LocationCoordinates::latitude));

constexpr auto locationPointerKeys = std::tuple(
    recordKey("location_id", &LocationPointer::locationId), recordKey("location_name", &LocationPointer::locationName),
    recordKey("website_url", &LocationPointer::websiteUrl), recordKey("address", &LocationPointer::address),
    recordKey("geo_location", &LocationPointer::geoLocation));

constexpr auto servicePointerKeys =
    std::tuple(recordKey("service_id", &ServicePointer::serviceId),
               recordKey("service_type_code", &ServicePointer::serviceTypeCode),
               recordKey("name", &ServicePointer::name), recordKey("website_url", &ServicePointer::websiteUrl));

constexpr auto externalIdKeys = std::tuple(recordKey("external_id_type", &ExternalId::externalIdType),
                                           recordKey("external_id", &ExternalId::externalId));

}  // namespace

StarRating StarRating::fromJson(const Json& json) { return readRecord(json, "StarRating", starRatingKeys); }
Json StarRating::toJson() const { return writeRecord(*this, starRatingKeys); }

ProviderURLs ProviderURLs::fromJson(const Json& json) { return readRecord(json, "ProviderURLs", providerUrlKeys); }
Json ProviderURLs::toJson() const { return writeRecord(*this, providerUrlKeys); }

MongoGeoLocation MongoGeoLocation::fromJson(const Json& json) {
  return readRecord(json, "MongoGeoLocation", geoLocationKeys);
}
Json MongoGeoLocation::toJson() const { return writeRecord(*this, geoLocationKeys); }

LocationCoordinates LocationCoordinates::fromJson(const Json& json) {
  return readRecord(json, "LocationCoordinates", coordinateKeys);
}
Json LocationCoordinates::toJson() const { return writeRecord(*this, coordinateKeys); }

LocationPointer LocationPointer::fromJson(const Json& json) {
  return readRecord(json, "LocationPointer", locationPointerKeys);
}
Json LocationPointer::toJson() const { return writeRecord(*this, locationPointerKeys); }

ServicePointer ServicePointer::fromJson(const Json& json) {
  return readRecord(json, "ServicePointer", servicePointerKeys);
}
Json ServicePointer::toJson() const { return writeRecord(*this, servicePointerKeys); }

ExternalId ExternalId::fromJson(const Json& json) { return readRecord(json, "ExternalId", externalIdKeys); }
Json ExternalId::toJson() const { return writeRecord(*this, externalIdKeys); }

// ---------------------------------------------------------------------------
// Contacts
// ---------------------------------------------------------------------------

Contact::Contact(std::optional<QString> phoneNumber_, std::optional<QString> numberType_,
                 std::optional<QString> emailAddress_, std::optional<QString> emailType_)
    : type(phoneNumber_ ? ContactType::phone : ContactType::email),
      phoneNumber(std::move(phoneNumber_)),
      numberType(std::move(numberType_)),
      emailAddress(std::move(emailAddress_)),
      emailType(std::move(emailType_)) {
  if (!phoneNumber && !emailAddress) throw std::invalid_argument("Invalid contact");
}

Contacts::Contacts(const DoctorContactInfo* doctor, const LocationContactInfo* location, int maxDisplayContacts_)
    : maxDisplayContacts(maxDisplayContacts_) {
  if (doctor) {
    addPhoneContact(doctor->phoneNumber, QStringLiteral("Primary"));
    addPhoneContact(doctor->phoneNumberAlt, doctor->phoneNumberAltType);
    addPhoneContact(doctor->providerPhoneNumber, QStringLiteral("Doctor Office"));
    addPhoneContact(doctor->faxNumber, QStringLiteral("Fax"));
  }
  if (location) {
    addPhoneContact(location->phoneNumber, QStringLiteral("Primary"));
    addPhoneContact(location->locationPhoneNumber, QStringLiteral("Location"));
    addPhoneContact(location->officePhoneNumber, QStringLiteral("Office"));
    addPhoneContact(location->faxNumber, QStringLiteral("Fax"));
    addEmailContact(location->emailAddress);
  }
}

bool Contacts::addPhoneContact(const std::optional<QString>& number, const std::optional<QString>& label) {
  if (!number || !label) return false;
  Contact contact(number, label);
  if (contactExists(contact)) return false;
  contacts.push_back(std::move(contact));
  return true;
}

bool Contacts::addEmailContact(const std::optional<QString>& address) {
  if (!address) return false;
  Contact contact(std::nullopt, std::nullopt, address, QStringLiteral("E-Mail"));
  if (contactExists(contact)) return false;
  contacts.push_back(std::move(contact));
  return true;
}

bool Contacts::contactExists(const Contact& contact) const {
  for (const Contact& c : contacts) {
    if (c.type == ContactType::phone && contact.type == ContactType::phone && c.phoneNumber == contact.phoneNumber)
      return true;
    if (c.type == ContactType::email && contact.type == ContactType::email && c.emailAddress == contact.emailAddress)
      return true;
  }
  return false;
}

QList<Contact> Contacts::displayContacts() const {
  if (contacts.size() <= maxDisplayContacts) return contacts;
  QList<Contact> shown;
  for (const Contact& c : contacts) {
    if (shown.size() >= maxDisplayContacts) break;
    if (!c.isFax()) shown.push_back(c);
  }
  return shown;
}

}  // namespace corvane
