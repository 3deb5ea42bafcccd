#pragma once

#include "models/common-models.h"
#include "models/json-reading.h"
#include "models/search-base-model.h"
#include "models/search-doctors-model.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Opening flags of a location, computed by the back end.
class LocationOpenWhen {
 public:
  std::optional<QString> hours;
  std::optional<bool> now;
  std::optional<bool> todayBefore8;
  std::optional<bool> todayAfter5;
  std::optional<bool> before8;
  std::optional<bool> after5;
  std::optional<bool> weekends;

  static LocationOpenWhen fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationOpenWhen&) const = default;
};

// Site flags of a location.
class LocationFlags {
 public:
  std::optional<bool> hasVideoProfile;
  std::optional<bool> acceptWalkIns;
  std::optional<bool> onsiteImaging;
  std::optional<bool> onsiteLabDraws;
  std::optional<bool> usesHealthSystemsEMR;
  std::optional<bool> disabled;

  static LocationFlags fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationFlags&) const = default;
};

// A link of a location.
class LocationLink {
 public:
  std::optional<QString> name;
  std::optional<QString> websiteUrl;
  std::optional<QString> linkType;
  std::optional<QString> linkTypes;
  std::optional<QString> linkProviderId;
  std::optional<QString> linkLocationId;
  std::optional<QString> linkServiceId;
  std::optional<int> sequence;

  static LocationLink fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationLink&) const = default;
};

// A type record of a location.
class LocationType {
 public:
  std::optional<QString> locationTypeId;
  std::optional<QString> name;
  std::optional<QString> locationMedicalGroup;
  std::optional<QString> category;
  std::optional<QString> cacheName;

  static LocationType fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationType&) const = default;
};

// Description and content kind of a location.
class LocationAttributes {
 public:
  std::optional<QString> bioHtml;  // an HTML fragment
  std::optional<QString> contentType;
  std::optional<QString> locationOrPharmacy;

  static LocationAttributes fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationAttributes&) const = default;
};

// One opening-hours entry of a location, by service.
class LocationProviderLocationHours {
 public:
  std::optional<QString> serviceTypeName;
  std::optional<bool> isOpenHours;
  std::optional<QString> description;  // the hours as shown
  std::optional<bool> openNow;

  static LocationProviderLocationHours fromJson(const Json& json);
  Json toJson() const;

  // Opaque green (#66BB6A) and light red (#EF9A9A).
  static const QColor& openColor();
  static const QColor& closedColor();

  bool valid() const { return description && !description->isEmpty(); }
  QString serviceType() const { return serviceTypeName.value_or(QStringLiteral("Hours")); }
  QColor openStateColor() const { return openNow.value_or(false) ? openColor() : closedColor(); }
  // Icon name (Material ligature): "check_circle" when open now, "cancel" otherwise.
  QString openIcon() const;

  bool operator==(const LocationProviderLocationHours&) const = default;
};

// A provider practising at a location, as the location's detail lists it.
class LocationProvider : public SearchBase {
 public:
  LocationProvider() : SearchBase(SearchObjectType::doctor) {}

  std::optional<QString> providerId;
  DoctorName name;
  std::optional<QDateTime> soonestNewPatient;

  static LocationProvider fromJson(const Json& json);
  Json toJson() const override;

  QString toString() const;
};

// One site of the directory, in its list form (search results, appointments) or its
// detail form (the detail service, with the providers who practise there).
class Location : public SearchBase {
 public:
  Location();

  QString locationId;
  QString name;
  Address address;
  LocationContactInfo contactInfo;
  LocationReserveMySpot reserveMySpot;
  LocationFlags flags;
  LocationOpenWhen openWhen;
  QList<LocationProviderLocationHours> providerLocationHours;
  QStringList locationTypeNames;  // cleaned and sorted
  int providerCount = 0;
  QList<ExternalId> locationIds;
  std::optional<QString> providerLocationHoursId;
  std::optional<LocationCoordinates> coordinates;
  std::optional<LocationAttributes> attributes;
  QStringList ailmentsTreated;
  QList<ServicePointer> services;
  QStringList serviceNames;
  QList<LocationType> locationTypes;
  QList<LocationPointer> associatedLocations;
  QList<LocationLink> links;
  // Detail form only: the list form leaves it unset.
  LateField<QList<LocationProvider>> providers{"Location.providers"};
  std::optional<MongoGeoLocation> geoLocation;

  // List form; `keyword` orders the specialties and type names. Fails with
  // JsonReadError on a missing required key or a key of the wrong JSON type.
  static Location fromJson(const std::optional<QString>& keyword, const Json& json);
  // Detail form: also reads the providers, and keeps only hours entries with a description.
  static Location fromDetailJson(const Json& json);
  Json toJson() const override;

  bool hasChips() const;
  bool hasReservations() const;
  bool hasHours() const { return !providerLocationHours.isEmpty(); }
  bool hasServices() const { return !services.isEmpty(); }
  bool hasProviders() const { return !providers().isEmpty(); }
  Contacts contacts() const { return Contacts(nullptr, &contactInfo); }
  // The name with line breaks at " - ", " – " and "/n".
  QString locationNameWrapped() const;

  // Drops "Tallowmere Medical Group" when other type names are present, then sorts
  // by the keyword rule.
  static void cleanLocationTypeNames(QStringList& names, const std::optional<QString>& keyword);

 private:
  static Location read(const std::optional<QString>& keyword, const Json& json, bool detail);
};

}  // namespace corvane
