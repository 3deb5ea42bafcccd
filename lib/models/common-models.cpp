/*
 * Converts directory and scheduling records between JSON and C++, and builds the address texts and
 * contact list shown for a provider. Address is read and written by hand because it has a fallback
 * key and two conditional ones; the smaller records share one key table each for both directions.
 * Reading goes through JsonFields, whose JsonReadError passes out of each fromJson. Contacts
 * gathers entries in its constructor through its add methods, which refuse repeats, and
 * displayContacts later cuts that list to the display limit.
 */
#include "common-models.h"

#include "json-reading.h"
#include "search-base-model.h"
#include "search-doctors-model.h"

#include <climits>

namespace corvane {

// ---------------------------------------------------------------------------
// Address
// ---------------------------------------------------------------------------

Address Address::fromJson(const Json& json) {
  JsonFields f(json, "Address");
  Address a;
  a.locationName = f.optString("location_name");
  // Only an absent or null "location_name" falls back to "name"; an empty one is kept as it is.
  // toJson writes the result under "location_name" in both cases.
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
  // Unlike the keys above, which are written as null when absent, these two are left out
  // altogether without a location id. A count held without an id is therefore not written.
  if (locationId) {
    j["location_id"] = toJsonValue(locationId);
    j["total_location_count"] = toJsonValue(totalLocationCount);
  }
  return j;
}

namespace {
// Treats an absent text and an empty one alike, so the joins below skip both without leaving a
// stray separator.
bool nonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }
}  // namespace

// A location name or a second address line alone does not count as data.
bool Address::hasData() const {
  return nonEmpty(address) || nonEmpty(addressLine1) || nonEmpty(city) || nonEmpty(stateCode) || nonEmpty(zipCode) ||
         nonEmpty(locationDirections);
}

QString Address::toStringMultiline(bool includeLocationName) const {
  QString text = includeLocationName && nonEmpty(locationName) ? *locationName : QString();
  // The list holds pointers to the members, so no text is copied; hence the double dereference
  // below, first to the optional and then to its text.
  for (const auto* part : {&addressLine1, &addressLine2, &city}) {
    if (!nonEmpty(*part)) continue;
    if (!text.isEmpty()) text += '\n';
    text += **part;
  }
  // State and zip continue the last line instead of starting a new one. With "12 Main St",
  // "Salem", "OR" and "97301" the result is "12 Main St", a line break, then "Salem, OR 97301";
  // without a city it is the single line "12 Main St, OR 97301".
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

// Joins the parts on one line and leaves out the location name, for example "12 Main St, Suite 4,
// Salem, OR 97301".
QString Address::toString() const {
  QString text;
  // The separator belongs to the part being added and is used only when some text precedes it, so
  // a zip code on its own comes out without a leading space.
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

// The tables below drive both readRecord and writeRecord, so a key added to one is read and
// written alike, and the order of entries is the order of the written keys. A member's type needs
// a matching readKey and toJsonValue overload.
constexpr auto starRatingKeys =
    std::tuple(recordKey("average", &StarRating::average), recordKey("count", &StarRating::count));

constexpr auto providerUrlKeys = std::tuple(
    recordKey("website_url", &ProviderURLs::websiteUrl), recordKey("photo_profile_url", &ProviderURLs::photoProfileUrl),
    recordKey("video_profile_url", &ProviderURLs::videoProfileUrl), recordKey("page_url", &ProviderURLs::pageUrl));

constexpr auto geoLocationKeys =
    std::tuple(recordKey("type", &MongoGeoLocation::type), recordKey("coordinates", &MongoGeoLocation::coordinates));

constexpr auto coordinateKeys = std::tuple(recordKey("longitude", &LocationCoordinates::longitude),
                                           recordKey("latitude", &LocationCoordinates::latitude));

// The geo_location entry is a nested record: readKey calls MongoGeoLocation::fromJson for it, and
// a fault inside is reported with a path such as "LocationPointer.geo_location.type".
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
  // With both a number and an e-mail address the contact counts as a phone contact, and
  // contactExists then compares the number only.
  if (!phoneNumber && !emailAddress) throw std::invalid_argument("Invalid contact");
}

Contacts::Contacts(const DoctorContactInfo* doctor, const LocationContactInfo* location, int maxDisplayContacts_)
    : maxDisplayContacts(maxDisplayContacts_) {
  // The order of these calls matters: the first entry with a given number keeps its label. If a
  // location's office number equals the doctor's main number, only the doctor's "Primary" entry
  // remains.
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
    // The e-mail address comes last, so displayContacts drops it when enough phone numbers that
    // are not faxes come before it.
    addEmailContact(location->emailAddress);
  }
}

bool Contacts::addPhoneContact(const std::optional<QString>& number, const std::optional<QString>& label) {
  // Returning here keeps an absent number from reaching the Contact constructor, which would
  // throw. A number without a label is skipped too, as happens to an alternate number that has no
  // type.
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

// Labels play no part in the comparison, and numbers are compared as exact text: "555-0100" and
// "5550100" are two different contacts.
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
  // Faxes are hidden only when the list is too long. With a limit of 3, two phones and a fax are
  // all shown, while three phones and a fax lose the fax. Two phones and two faxes give just the
  // two phones, fewer than the limit.
  if (contacts.size() <= maxDisplayContacts) return contacts;
  QList<Contact> shown;
  for (const Contact& c : contacts) {
    if (shown.size() >= maxDisplayContacts) break;
    if (!c.isFax()) shown.push_back(c);
  }
  return shown;
}

}  // namespace corvane
