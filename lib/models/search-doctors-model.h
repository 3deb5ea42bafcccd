#pragma once

#include "models/common-models.h"
#include "models/json-reading.h"
#include "models/search-base-model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class SearchOptionsForType;

// A provider's name in parts.
class DoctorName {
 public:
  std::optional<QString> wholeName;
  std::optional<QString> firstName;
  std::optional<QString> middleName;
  std::optional<QString> lastName;
  std::optional<QString> suffix;
  std::optional<QString> credentialsAbbr;

  static DoctorName fromJson(const Json& json);
  Json toJson() const;

  // Last, first and middle names (each only when both have it), then the whole names.
  int compareTo(const DoctorName& other) const;

  bool operator==(const DoctorName&) const = default;
};

// A provider's biography and other attributes (detail form).
class DoctorAttributes {
 public:
  std::optional<QString> bioHtml;  // an HTML fragment
  std::optional<QString> areasOfInterest;
  std::optional<QString> gender;
  std::optional<QString> medicareNumber;
  std::optional<QString> medicaidNumber;
  std::optional<QString> phoneNumber;
  std::optional<QString> city;

  static DoctorAttributes fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const DoctorAttributes&) const = default;
};

// A provider's phone numbers and e-mail address.
class DoctorContactInfo {
 public:
  std::optional<QString> phoneNumber;
  std::optional<QString> phoneNumberAlt;
  std::optional<QString> phoneNumberAltType;  // the label of the alternate number
  std::optional<QString> providerPhoneNumber;
  std::optional<QString> faxNumber;
  std::optional<QString> emailAddress;

  static DoctorContactInfo fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const DoctorContactInfo&) const = default;
};

// One education entry of a provider.
class DoctorEducation {
 public:
  std::optional<QString> educationType;
  std::optional<QString> schoolName;
  std::optional<int> yearGraduated;

  static DoctorEducation fromJson(const Json& json);
  Json toJson() const;

  // Icon name (Material ligature): "health_and_safety" for a residency,
  // "medical_services" for a fellowship, "school" otherwise.
  QString icon() const;

  bool operator==(const DoctorEducation&) const = default;
};

// Flags of a provider or of one of its practising locations.
class DoctorLocationFlags {
 public:
  std::optional<bool> acceptNewPatients;
  std::optional<bool> openScheduling;
  std::optional<bool> directScheduling;
  std::optional<bool> videoVisits;
  std::optional<bool> tytocareVisits;
  std::optional<bool> isPcp;
  std::optional<bool> isSpecialist;
  std::optional<bool> usesHealthSystemsEmr;
  std::optional<bool> hasVideoProfile;
  std::optional<bool> acceptWalkIns;
  std::optional<bool> onsiteImaging;
  std::optional<bool> onsiteLabDraws;
  std::optional<bool> seesNewborns;
  std::optional<bool> seesInfantsToddlers;
  std::optional<bool> seesChildren;
  std::optional<bool> seesAdolescents;
  std::optional<bool> seesAdults;
  std::optional<bool> seesGeriatrics;

  static DoctorLocationFlags fromJson(const Json& json);
  Json toJson() const;

  // Any of the six age flags is true.
  bool hasAgesTreated() const;

  bool operator==(const DoctorLocationFlags&) const = default;
};

// Service hours at a practising location.
class DoctorLocationServiceHours {
 public:
  std::optional<QString> serviceTypeName;
  std::optional<bool> isOpenHours;
  std::optional<QString> description;

  static DoctorLocationServiceHours fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const DoctorLocationServiceHours&) const = default;
};

// A doctor's practising location as the directory lists it.
class DoctorLocation : public SearchBase {
 public:
  DoctorLocation() : SearchBase(SearchObjectType::location) {}

  std::optional<QString> locationId;
  std::optional<QString> epicDepartmentId;  // the department's ID in the medical-record system
  Address address;
  LocationContactInfo contactInfo;
  LocationCoordinates coordinates;
  DoctorLocationFlags flags;
  LocationReserveMySpot reserveMySpot;
  QStringList serviceNames;
  QStringList locationTypeNames;
  std::optional<MongoGeoLocation> geoLocation;
  QList<DoctorLocationServiceHours> serviceHours;

  static DoctorLocation fromJson(const Json& json);
  Json toJson() const override;

  QString locationName() const { return address.locationName.value_or(QString()); }
  bool hasLocationName() const { return address.locationName && !address.locationName->isEmpty(); }
  bool hasAddress() const { return address.hasData(); }
  bool hasLocationNameAndAddress() const { return hasLocationName() && hasAddress(); }
  QString toString() const;
};

// One provider of the directory, in its list form (search results, the patient's
// care team and appointments) or its detail form (the detail service).
class Doctor : public SearchBase {
 public:
  // An empty doctor (used when an appointment has none). Its `location` is unset.
  Doctor();

  QString providerId;
  QString wholeName;  // the display name ("" when the back end sends none)
  bool onMyCareteam = false;
  std::optional<QDateTime> soonestNewPatient;
  std::optional<Address> address;
  DoctorContactInfo contactInfo;
  bool acceptNewPatients = false;
  bool openScheduling = false;
  bool videoVisits = false;
  bool isPCP = false;
  bool isSpecialist = false;
  bool usesHealthSystemsEmr = false;
  // The primary practising location (the first of `locations`).
  LateField<std::optional<DoctorLocation>> location{"Doctor.location"};
  // Detail form only: the list form leaves these unset.
  LateField<QList<DoctorLocation>> locations{"Doctor.locations"};
  LateField<DoctorLocationFlags> flags{"Doctor.flags"};
  std::optional<QString> epicProviderId;
  std::optional<DoctorName> name;  // detail form
  LateField<std::optional<DoctorAttributes>> attributes{"Doctor.attributes"};
  LateField<QList<DoctorEducation>> education{"Doctor.education"};

  // List form; `keyword` orders the specialties. Fails with JsonReadError on a
  // missing required key or a key of the wrong JSON type, and on a soonest time that
  // is not a date-time.
  static Doctor fromJson(const std::optional<QString>& keyword, const Json& json);
  // Detail form.
  static Doctor fromDetailJson(const Json& json);
  Json toJson() const override;

  // Orders two doctors by name; on a tie the farther one first.
  int nameCompareTo(const Doctor& other) const;
  // The practising location with the ID (the last one when several have it), or none.
  std::optional<DoctorLocation> findLocation(const QString& locationId) const;
  // The positions of the practising locations by ID (the last of a repeated ID, as
  // findLocation finds it); empty when the list is not set.
  QHash<QString, qsizetype> locationPositions() const;
  // The soonest time as the app shows times (in PST) as "EEEE M/d h:mm a", without a
  // zone name ("" when unknown).
  QString soonestAvailable(const QString& zone) const;
  QString soonestPST() const { return soonestAvailable(QStringLiteral("PST")); }
  // Descriptions of the age groups treated, from the doctors' search options.
  QStringList agesTreated(const SearchOptionsForType& options) const;
  bool hasAgesTreated() const { return flags().hasAgesTreated(); }
  bool hasChips() const { return acceptNewPatients || openScheduling || videoVisits || usesHealthSystemsEmr; }
  bool offerScheduling() const { return openScheduling ? true : acceptNewPatients; }
  bool hasEducation() const { return !education().isEmpty(); }
  bool hasLocations() const { return !locations().isEmpty(); }
  bool hasSoonestAvailable() const { return soonestNewPatient.has_value(); }
  // The whole name of the name record, or the display name for a record without one.
  QString nameToShow() const { return name && name->wholeName ? *name->wholeName : wholeName; }
  // The doctor's contacts together with the primary location's.
  Contacts contacts() const;
  QString toString() const;
};

// A date-time key of a directory record: absent or null gives none; a text that is not
// an ISO 8601 date-time fails the reader naming the key.
std::optional<QDateTime> readDirectoryDateTime(const JsonFields& fields, std::string_view key);
// A date-time as JSON: ISO 8601 text (a UTC time ends in "Z"), or null.
Json directoryDateTimeToJson(const std::optional<QDateTime>& time);

}  // namespace corvane
