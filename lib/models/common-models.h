#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "utilities/ordered-json.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace corvane {

// ---------------------------------------------------------------------------
// Common records of the directory and scheduling payloads
// ---------------------------------------------------------------------------

// A postal address of a doctor, location or scheduling department.
class Address {
 public:
  std::optional<QString> locationName;
  std::optional<QString> address;  // the address on one line, as the back end sends it
  std::optional<QString> addressLine1;
  std::optional<QString> addressLine2;
  std::optional<QString> city;
  std::optional<QString> stateCode;
  std::optional<QString> zipCode;
  std::optional<QString> locationDirections;  // a link that opens directions to the place
  std::optional<QString> locationId;
  std::optional<int> totalLocationCount;

  static Address fromJson(const Json& json);
  Json toJson() const;

  bool hasData() const;
  QString toStringMultiline(bool includeLocationName) const;
  QString toString() const;

  bool operator==(const Address&) const = default;
};

// A provider's star rating.
class StarRating {
 public:
  std::optional<double> average;
  std::optional<int> count;

  static StarRating fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const StarRating&) const = default;
};

// A provider record's links.
class ProviderURLs {
 public:
  std::optional<QString> websiteUrl;
  std::optional<QString> photoProfileUrl;
  std::optional<QString> videoProfileUrl;
  std::optional<QString> pageUrl;

  static ProviderURLs fromJson(const Json& json);
  Json toJson() const;

  // The photo URL, or "" when there is none.
  QString proxyPhotoProfileURL() const { return photoProfileUrl.value_or(QString()); }

  bool operator==(const ProviderURLs&) const = default;
};

// A geo point as the back end stores it.
class MongoGeoLocation {
 public:
  std::optional<QString> type;
  std::optional<QList<double>> coordinates;

  static MongoGeoLocation fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const MongoGeoLocation&) const = default;
};

// A location's coordinates.
class LocationCoordinates {
 public:
  std::optional<double> longitude;
  std::optional<double> latitude;

  static LocationCoordinates fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationCoordinates&) const = default;
};

// A reference to an associated location.
class LocationPointer {
 public:
  std::optional<QString> locationId;
  std::optional<QString> locationName;
  std::optional<QString> websiteUrl;
  std::optional<QString> address;
  std::optional<MongoGeoLocation> geoLocation;

  static LocationPointer fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationPointer&) const = default;
};

// A service offered at a location.
class ServicePointer {
 public:
  std::optional<QString> serviceId;
  std::optional<QString> serviceTypeCode;
  std::optional<QString> name;
  std::optional<QString> websiteUrl;

  static ServicePointer fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const ServicePointer&) const = default;
};

// An identifier of a location in another system.
class ExternalId {
 public:
  std::optional<QString> externalIdType;
  std::optional<QString> externalId;

  static ExternalId fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const ExternalId&) const = default;
};

// ---------------------------------------------------------------------------
// Contacts: the display list of a provider's phone numbers and e-mail address
// ---------------------------------------------------------------------------

class DoctorContactInfo;
class LocationContactInfo;

enum class ContactType { phone, email };

// One entry of a contact list.
class Contact {
 public:
  // Throws std::invalid_argument("Invalid contact") without a phone number and an e-mail address.
  explicit Contact(std::optional<QString> phoneNumber = std::nullopt, std::optional<QString> numberType = std::nullopt,
                   std::optional<QString> emailAddress = std::nullopt, std::optional<QString> emailType = std::nullopt);

  ContactType type;
  std::optional<QString> phoneNumber;
  std::optional<QString> numberType;
  std::optional<QString> emailAddress;
  std::optional<QString> emailType;

  bool isFax() const { return type == ContactType::phone && numberType == QStringLiteral("Fax"); }
  bool operator==(const Contact&) const = default;
};

// The de-duplicated contact list of a doctor and/or a location (either may be absent).
class Contacts {
 public:
  explicit Contacts(const DoctorContactInfo* doctor = nullptr, const LocationContactInfo* location = nullptr,
                    int maxDisplayContacts = 3);

  QList<Contact> contacts;
  int maxDisplayContacts = 3;

  bool addPhoneContact(const std::optional<QString>& number, const std::optional<QString>& label);
  bool addEmailContact(const std::optional<QString>& address);
  bool contactExists(const Contact& contact) const;
  QList<Contact> displayContacts() const;
  bool isEmpty() const { return contacts.isEmpty(); }
};

}  // namespace corvane
