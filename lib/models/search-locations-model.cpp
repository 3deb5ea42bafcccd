/*
 * Reads and writes the directory's locations and the parts they are made of, and decides what is
 * shown about them, such as chips, icons and cleaned type names. Small parts go through key tables
 * shared by both directions, and providers reuse the doctor model's name record and date-time
 * reader. Both public readers of a location end in one shared method whose detail switch controls
 * the filtering of hours and whether a providers list exists. Type names are cleaned and sorted as
 * the last step of reading, so later users get them ready to show.
 */
#include "search-locations-model.h"

#include "utilities/extensions.h"

namespace corvane {

// ---------------------------------------------------------------------------
// Parts of a location
// ---------------------------------------------------------------------------

namespace {

// As each table drives reading and writing alike, renaming a key here changes what is accepted and
// what is produced at once. A member and its key may be spelled differently, as with todayBefore8
// and today_before_8, so the pairing has to be checked by hand.
constexpr auto locationOpenWhenKeys = std::tuple(
    recordKey("hours", &LocationOpenWhen::hours), recordKey("now", &LocationOpenWhen::now),
    recordKey("today_before_8", &LocationOpenWhen::todayBefore8),
    recordKey("today_after_5", &LocationOpenWhen::todayAfter5), recordKey("before_8", &LocationOpenWhen::before8),
    recordKey("after_5", &LocationOpenWhen::after5), recordKey("weekends", &LocationOpenWhen::weekends));
constexpr auto locationFlagsKeys =
    std::tuple(recordKey("has_video_profile", &LocationFlags::hasVideoProfile),
               recordKey("accept_walk_ins", &LocationFlags::acceptWalkIns),
               recordKey("onsite_imaging", &LocationFlags::onsiteImaging),
               recordKey("onsite_lab_draws", &LocationFlags::onsiteLabDraws),
               recordKey("uses_health_systems_emr", &LocationFlags::usesHealthSystemsEMR),
               recordKey("disabled", &LocationFlags::disabled));
constexpr auto locationLinkKeys = std::tuple(
    recordKey("name", &LocationLink::name), recordKey("website_url", &LocationLink::websiteUrl),
    recordKey("link_type", &LocationLink::linkType), recordKey("link_types", &LocationLink::linkTypes),
    recordKey("link_provider_id", &LocationLink::linkProviderId),
    recordKey("link_location_id", &LocationLink::linkLocationId),
    recordKey("link_service_id", &LocationLink::linkServiceId), recordKey("sequence", &LocationLink::sequence));
constexpr auto locationTypeKeys =
    std::tuple(recordKey("location_type_id", &LocationType::locationTypeId), recordKey("name", &LocationType::name),
               recordKey("location_medical_group", &LocationType::locationMedicalGroup),
               recordKey("category", &LocationType::category), recordKey("cache_name", &LocationType::cacheName));
constexpr auto locationAttributesKeys = std::tuple(
    recordKey("bio_html", &LocationAttributes::bioHtml), recordKey("content_type", &LocationAttributes::contentType),
    recordKey("location_or_pharmacy", &LocationAttributes::locationOrPharmacy));
// These hours carry an open_now key on top of the three keys that a doctor's service hours have,
// which is why they have a record of their own.
constexpr auto locationProviderLocationHoursKeys =
    std::tuple(recordKey("service_type_name", &LocationProviderLocationHours::serviceTypeName),
               recordKey("is_open_hours", &LocationProviderLocationHours::isOpenHours),
               recordKey("description", &LocationProviderLocationHours::description),
               recordKey("open_now", &LocationProviderLocationHours::openNow));

}  // namespace

LocationOpenWhen LocationOpenWhen::fromJson(const Json& json) {
  return readRecord(json, "LocationOpenWhen", locationOpenWhenKeys);
}

Json LocationOpenWhen::toJson() const { return writeRecord(*this, locationOpenWhenKeys); }

LocationFlags LocationFlags::fromJson(const Json& json) { return readRecord(json, "LocationFlags", locationFlagsKeys); }

Json LocationFlags::toJson() const { return writeRecord(*this, locationFlagsKeys); }

LocationLink LocationLink::fromJson(const Json& json) { return readRecord(json, "LocationLink", locationLinkKeys); }

Json LocationLink::toJson() const { return writeRecord(*this, locationLinkKeys); }

LocationType LocationType::fromJson(const Json& json) { return readRecord(json, "LocationType", locationTypeKeys); }

Json LocationType::toJson() const { return writeRecord(*this, locationTypeKeys); }

LocationAttributes LocationAttributes::fromJson(const Json& json) {
  return readRecord(json, "LocationAttributes", locationAttributesKeys);
}

Json LocationAttributes::toJson() const { return writeRecord(*this, locationAttributesKeys); }

LocationProviderLocationHours LocationProviderLocationHours::fromJson(const Json& json) {
  return readRecord(json, "LocationProviderLocationHours", locationProviderLocationHoursKeys);
}

Json LocationProviderLocationHours::toJson() const { return writeRecord(*this, locationProviderLocationHoursKeys); }

const QColor& LocationProviderLocationHours::openColor() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers. The hex parts are red 102, green 187 and blue 106, a soft green.
  static const QColor color(0x66, 0xBB, 0x6A);
  return color;
}

const QColor& LocationProviderLocationHours::closedColor() {
  // Shared in the same way as the open colour. Red 239 with green and blue at 154 gives a pale
  // red.
  static const QColor color(0xEF, 0x9A, 0x9A);
  return color;
}

QString LocationProviderLocationHours::openIcon() const {
  // An unknown state is shown like a closed one: only an openNow that is present and true gets the
  // check mark.
  return openNow.value_or(false) ? QStringLiteral("check_circle") : QStringLiteral("cancel");
}

// ---------------------------------------------------------------------------
// LocationProvider
// ---------------------------------------------------------------------------

LocationProvider LocationProvider::fromJson(const Json& json) {
  JsonFields f(json, "LocationProvider");
  LocationProvider p;
  // A provider within a location is not matched against a search, so no keyword is passed on.
  p.readCommonKeys(f, std::nullopt);
  p.providerId = f.optString("provider_id");
  // A missing name becomes an empty record, so toJson and toString can use it without a test. In a
  // doctor's detail form the name stays optional instead.
  p.name = f.optObject("name", DoctorName::fromJson).value_or(DoctorName{});
  // An absent time gives none, but a text that is no date-time makes the reader fail, and with it
  // the reading of the location that holds this provider.
  p.soonestNewPatient = readDirectoryDateTime(f, "soonest_new_patient");
  return p;
}

Json LocationProvider::toJson() const {
  Json j = SearchBase::toJson();
  j["provider_id"] = toJsonValue(providerId);
  j["name"] = name.toJson();
  j["soonest_new_patient"] = directoryDateTimeToJson(soonestNewPatient);
  return j;
}

QString LocationProvider::toString() const {
  // The ID is padded to five characters so that short IDs line up in a log, and missing values
  // show as empty text.
  return "id: " + providerId.value_or(QString()).rightJustified(5, QLatin1Char(' ')) +
         ", name: " + name.wholeName.value_or(QString()) + ", npi: " + npi.value_or(QString());
}

// ---------------------------------------------------------------------------
// Location
// ---------------------------------------------------------------------------

Location::Location() : SearchBase(SearchObjectType::location) {
  // Gives both late fields a value, so an empty location can be read and written without a test.
  // The reader below replaces the ID and sets or resets the providers.
  providerLocationHoursId = QString();
  providers = QList<LocationProvider>{};
}

Location Location::fromJson(const std::optional<QString>& keyword, const Json& json) {
  // The list form is the one that comes from a search, hence the keyword. The detail form is
  // fetched for one location and passes none.
  return read(keyword, json, false);
}

Location Location::fromDetailJson(const Json& json) { return read(std::nullopt, json, true); }

Location Location::read(const std::optional<QString>& keyword, const Json& json, bool detail) {
  // Failures raised through this reader are reported under the name Location in both forms.
  JsonFields f(json, "Location");
  Location l;
  l.readCommonKeys(f, keyword);
  l.locationId = f.string("location_id");
  l.name = f.string("name");
  // Parts read with object are stored as plain values and have no fallback here, while those read
  // with optObject may be absent and are tested before use.
  l.address = f.object("address", Address::fromJson);
  l.coordinates = f.optObject("coordinates", LocationCoordinates::fromJson);
  l.contactInfo = f.object("contact_info", LocationContactInfo::fromJson);
  l.reserveMySpot = f.object("reserve_my_spot", LocationReserveMySpot::fromJson);
  l.attributes = f.optObject("attributes", LocationAttributes::fromJson);
  l.flags = f.object("flags", LocationFlags::fromJson);
  l.locationIds = f.objectList("location_ids", ExternalId::fromJson);
  l.openWhen = f.object("open_when", LocationOpenWhen::fromJson);
  l.providerLocationHoursId = f.optString("provider_location_hours_id");
  l.providerLocationHours = f.objectList("provider_location_hours", LocationProviderLocationHours::fromJson);
  if (detail) {
    // The detail form drops hours entries that do not count as valid, so its list can be shorter
    // than the one sent. The list form keeps them all.
    l.providerLocationHours.removeIf([](const LocationProviderLocationHours& h) { return !h.valid(); });
  }
  l.ailmentsTreated = f.stringList("ailments_treated");
  l.services = f.objectList("services", ServicePointer::fromJson);
  l.serviceNames = f.stringList("service_names");
  l.locationTypes = f.objectList("location_types", LocationType::fromJson);
  l.locationTypeNames = f.stringList("location_type_names");
  l.associatedLocations = f.objectList("associated_locations", LocationPointer::fromJson);
  l.links = f.objectList("links", LocationLink::fromJson);
  if (detail) {
    l.providers = f.objectList("providers", LocationProvider::fromJson);
  } else {
    // Resets the empty list set by the constructor. An unset field says that this form carries no
    // providers, whereas an empty list says that the location has none.
    l.providers.reset();
  }
  l.geoLocation = f.optObject("geo_location", MongoGeoLocation::fromJson);
  l.providerCount = f.integer("provider_count");
  // Has to follow the reading of the type names, which it changes in place, and of the common
  // keys, since it uses the location's own search keyword.
  cleanLocationTypeNames(l.locationTypeNames, l.searchKeyword);
  return l;
}

Json Location::toJson() const {
  Json j = SearchBase::toJson();
  j["location_id"] = toJsonValue(locationId);
  j["name"] = toJsonValue(name);
  j["address"] = address.toJson();
  j["coordinates"] = coordinates ? coordinates->toJson() : Json(nullptr);
  j["contact_info"] = contactInfo.toJson();
  j["reserve_my_spot"] = reserveMySpot.toJson();
  j["flags"] = flags.toJson();
  j["location_ids"] = arrayOf(locationIds);
  j["open_when"] = openWhen.toJson();
  // Read directly, without an isSet test, because both the constructor and the reader give this
  // field a value. A change that leaves it unset would need a test here, as for the providers.
  j["provider_location_hours_id"] = toJsonValue(providerLocationHoursId);
  j["provider_location_hours"] = arrayOf(providerLocationHours);
  j["ailments_treated"] = toJsonValue(ailmentsTreated);
  j["services"] = arrayOf(services);
  j["service_names"] = toJsonValue(serviceNames);
  j["location_types"] = arrayOf(locationTypes);
  j["location_type_names"] = toJsonValue(locationTypeNames);
  j["associated_locations"] = arrayOf(associatedLocations);
  j["links"] = arrayOf(links);
  // A list-form location has no providers list.
  j["providers"] = providers.isSet() ? arrayOf(providers.get()) : Json(nullptr);
  j["geo_location"] = geoLocation ? geoLocation->toJson() : Json(nullptr);
  j["provider_count"] = providerCount;
  return j;
}

bool Location::hasReservations() const {
  // Either sign is enough: a hold-my-place flag that is true, or a clockwiseId that is present and
  // not empty. An ID sent as empty text does not count.
  return reserveMySpot.holdMyPlace.value_or(false) ||
         (reserveMySpot.clockwiseId && !reserveMySpot.clockwiseId->isEmpty());
}

bool Location::hasChips() const {
  // Missing flags count as false, so a location that sends none of them and takes no reservations
  // has no chips.
  return openWhen.now.value_or(false) || flags.acceptWalkIns.value_or(false) || flags.onsiteImaging.value_or(false) ||
         flags.onsiteLabDraws.value_or(false) || hasReservations();
}

QString Location::locationNameWrapped() const { return StringExtensions::cleanAddress(name); }

void Location::cleanLocationTypeNames(QStringList& names, const std::optional<QString>& keyword) {
  // Nothing to drop or sort, so an empty list is left as it is.
  if (names.isEmpty()) return;
  static const QString medicalGroup = QStringLiteral("Tallowmere Medical Group");
  // The group's own name says little beside a more specific type, so it is dropped, but only when
  // another entry remains. Two names with the group among them leave one, while the group alone
  // stays, so the list never becomes empty here. The match is exact and removes the first
  // occurrence.
  if (names.size() > 1) {
    const qsizetype at = names.indexOf(medicalGroup);
    if (at >= 0) names.removeAt(at);
  }
  // Sorting comes after the removal, so the dropped name has no influence on the order.
  sortByKeyword(names, keyword);
}

}  // namespace corvane
