/*
 * Reads directory locations and the records nested in them from JSON, and writes them out again.
 * Location::read serves both entry points: the list form passes the search keyword on, while the
 * detail form has none but also reads the providers and drops invalid hours. Each nested type
 * reads its own object, and SearchBase handles the keys that locations and providers share. The
 * remaining methods derive display facts, such as chips and reservations, from the fields read.
 */
#include "searchLocations-model.h"

#include "utilities/extensions.h"

namespace corvane {

// ---------------------------------------------------------------------------
// Parts of a location
// ---------------------------------------------------------------------------

LocationOpenWhen LocationOpenWhen::fromJson(const Json& json) {
  JsonFields f(json, "LocationOpenWhen");
  LocationOpenWhen o;
  o.hours = f.optString("hours");
  // These flags have three states: true, false and not given. Code that needs a yes or no has to
  // choose what "not given" means; Location::hasChips takes it as no.
  o.now = f.optBool("now");
  o.todayBefore8 = f.optBool("today_before_8");
  o.todayAfter5 = f.optBool("today_after_5");
  o.before8 = f.optBool("before_8");
  o.after5 = f.optBool("after_5");
  o.weekends = f.optBool("weekends");
  return o;
}

Json LocationOpenWhen::toJson() const {
  // The keys must stay spelled as in fromJson, or a written value would not be found when it is
  // read back.
  Json j = Json::object();
  j["hours"] = toJsonValue(hours);
  j["now"] = toJsonValue(now);
  j["today_before_8"] = toJsonValue(todayBefore8);
  j["today_after_5"] = toJsonValue(todayAfter5);
  j["before_8"] = toJsonValue(before8);
  j["after_5"] = toJsonValue(after5);
  j["weekends"] = toJsonValue(weekends);
  return j;
}

LocationFlags LocationFlags::fromJson(const Json& json) {
  JsonFields f(json, "LocationFlags");
  LocationFlags l;
  l.hasVideoProfile = f.optBool("has_video_profile");
  // The walk-in, imaging and lab flags feed Location::hasChips; the other flags in this object do
  // not affect it.
  l.acceptWalkIns = f.optBool("accept_walk_ins");
  l.onsiteImaging = f.optBool("onsite_imaging");
  l.onsiteLabDraws = f.optBool("onsite_lab_draws");
  l.usesHealthSystemsEMR = f.optBool("uses_health_systems_emr");
  l.disabled = f.optBool("disabled");
  return l;
}

Json LocationFlags::toJson() const {
  Json j = Json::object();
  j["has_video_profile"] = toJsonValue(hasVideoProfile);
  j["accept_walk_ins"] = toJsonValue(acceptWalkIns);
  j["onsite_imaging"] = toJsonValue(onsiteImaging);
  j["onsite_lab_draws"] = toJsonValue(onsiteLabDraws);
  j["uses_health_systems_emr"] = toJsonValue(usesHealthSystemsEMR);
  j["disabled"] = toJsonValue(disabled);
  return j;
}

LocationLink LocationLink::fromJson(const Json& json) {
  JsonFields f(json, "LocationLink");
  LocationLink l;
  l.name = f.optString("name");
  l.websiteUrl = f.optString("website_url");
  l.linkType = f.optString("link_type");
  // Despite the plural key, this is read as one optional string and not as a list.
  l.linkTypes = f.optString("link_types");
  l.linkProviderId = f.optString("link_provider_id");
  l.linkLocationId = f.optString("link_location_id");
  l.linkServiceId = f.optString("link_service_id");
  l.sequence = f.optInt("sequence");
  return l;
}

Json LocationLink::toJson() const {
  Json j = Json::object();
  j["name"] = toJsonValue(name);
  j["website_url"] = toJsonValue(websiteUrl);
  j["link_type"] = toJsonValue(linkType);
  j["link_types"] = toJsonValue(linkTypes);
  j["link_provider_id"] = toJsonValue(linkProviderId);
  j["link_location_id"] = toJsonValue(linkLocationId);
  j["link_service_id"] = toJsonValue(linkServiceId);
  j["sequence"] = toJsonValue(sequence);
  return j;
}

LocationType LocationType::fromJson(const Json& json) {
  JsonFields f(json, "LocationType");
  LocationType t;
  t.locationTypeId = f.optString("location_type_id");
  t.name = f.optString("name");
  t.locationMedicalGroup = f.optString("location_medical_group");
  t.category = f.optString("category");
  t.cacheName = f.optString("cache_name");
  return t;
}

Json LocationType::toJson() const {
  Json j = Json::object();
  j["location_type_id"] = toJsonValue(locationTypeId);
  j["name"] = toJsonValue(name);
  j["location_medical_group"] = toJsonValue(locationMedicalGroup);
  j["category"] = toJsonValue(category);
  j["cache_name"] = toJsonValue(cacheName);
  return j;
}

LocationAttributes LocationAttributes::fromJson(const Json& json) {
  JsonFields f(json, "LocationAttributes");
  LocationAttributes a;
  a.bioHtml = f.optString("bio_html");
  a.contentType = f.optString("content_type");
  a.locationOrPharmacy = f.optString("location_or_pharmacy");
  return a;
}

Json LocationAttributes::toJson() const {
  Json j = Json::object();
  j["bio_html"] = toJsonValue(bioHtml);
  j["content_type"] = toJsonValue(contentType);
  j["location_or_pharmacy"] = toJsonValue(locationOrPharmacy);
  return j;
}

LocationProviderLocationHours LocationProviderLocationHours::fromJson(const Json& json) {
  JsonFields f(json, "LocationProviderLocationHours");
  LocationProviderLocationHours h;
  h.serviceTypeName = f.optString("service_type_name");
  // This flag and open_now are separate values: openIcon looks at open_now alone.
  h.isOpenHours = f.optBool("is_open_hours");
  h.description = f.optString("description");
  h.openNow = f.optBool("open_now");
  return h;
}

Json LocationProviderLocationHours::toJson() const {
  Json j = Json::object();
  j["service_type_name"] = toJsonValue(serviceTypeName);
  j["is_open_hours"] = toJsonValue(isOpenHours);
  j["description"] = toJsonValue(description);
  j["open_now"] = toJsonValue(openNow);
  return j;
}

// The colour is built on the first call and shared afterwards, so the returned reference stays
// valid for the rest of the program. closedColor works the same way.
const QColor& LocationProviderLocationHours::openColor() {
  static const QColor color(0x66, 0xBB, 0x6A);
  return color;
}

const QColor& LocationProviderLocationHours::closedColor() {
  static const QColor color(0xEF, 0x9A, 0x9A);
  return color;
}

QString LocationProviderLocationHours::openIcon() const {
  // Unknown counts as closed: an entry without open_now gets the "cancel" icon, just like one
  // where it is false.
  return openNow.value_or(false) ? QStringLiteral("check_circle") : QStringLiteral("cancel");
}

// ---------------------------------------------------------------------------
// LocationProvider
// ---------------------------------------------------------------------------

LocationProvider LocationProvider::fromJson(const Json& json) {
  JsonFields f(json, "LocationProvider");
  LocationProvider p;
  // A provider nested in a location is read without a search keyword, even when the location
  // itself came from a keyword search.
  p.readCommonKeys(f, std::nullopt);
  p.providerId = f.optString("provider_id");
  // A missing name becomes an empty DoctorName, so toJson and toString can use the member without
  // testing for it.
  p.name = f.optObject("name", DoctorName::fromJson).value_or(DoctorName{});
  p.soonestNewPatient = readDirectoryDateTime(f, "soonest_new_patient");
  return p;
}

Json LocationProvider::toJson() const {
  // Starts from the shared keys and adds the provider's own; a key set below would replace a
  // shared one of the same name.
  Json j = SearchBase::toJson();
  j["provider_id"] = toJsonValue(providerId);
  j["name"] = name.toJson();
  j["soonest_new_patient"] = directoryDateTimeToJson(soonestNewPatient);
  return j;
}

QString LocationProvider::toString() const {
  // Pads the id on the left to five characters so that ids line up: "42" becomes three spaces and
  // "42". A longer id is kept whole, and a missing one gives five spaces.
  return "id: " + providerId.value_or(QString()).rightJustified(5, QLatin1Char(' ')) +
         ", name: " + name.wholeName.value_or(QString()) + ", npi: " + npi.value_or(QString());
}

// ---------------------------------------------------------------------------
// Location
// ---------------------------------------------------------------------------

Location::Location() : SearchBase(SearchObjectType::location) {
  providerLocationHoursId = QString();
  // A location made in code starts with a set but empty list. Unset is a different state, which
  // read() uses for the list form and toJson writes as null.
  providers = QList<LocationProvider>{};
}

Location Location::fromJson(const std::optional<QString>& keyword, const Json& json) {
  return read(keyword, json, false);
}

// The detail form belongs to no search, so no keyword is passed for ordering its lists.
Location Location::fromDetailJson(const Json& json) { return read(std::nullopt, json, true); }

// Fills a location in either form; `detail` affects only the hours filter and the providers list.
// An exception from a nested reader is not caught here, so one bad part rejects the whole
// location.
Location Location::read(const std::optional<QString>& keyword, const Json& json, bool detail) {
  JsonFields f(json, "Location");
  Location l;
  l.readCommonKeys(f, keyword);
  // The id and the name are required strings, unlike the optional strings of the nested types.
  l.locationId = f.string("location_id");
  l.name = f.string("name");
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
    // Only the detail form drops hours entries that fail valid(); the list form keeps them as
    // received, so code that handles list records may meet invalid ones.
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
    // The constructor left an empty list here. Resetting it separates "providers not read" from
    // "read, and there are none", so check isSet() before get().
    l.providers.reset();
  }
  l.geoLocation = f.optObject("geo_location", MongoGeoLocation::fromJson);
  // The count comes from its own key, not from the list, so a list-form location still has it
  // while its providers are unset.
  l.providerCount = f.integer("provider_count");
  // Has to follow the reading of location_type_names, which would otherwise overwrite the cleaned
  // and sorted list.
  cleanLocationTypeNames(l.locationTypeNames, l.searchKeyword);
  return l;
}

Json Location::toJson() const {
  Json j = SearchBase::toJson();
  j["location_id"] = toJsonValue(locationId);
  j["name"] = toJsonValue(name);
  j["address"] = address.toJson();
  // Missing coordinates are written as null, so the key is present in the output either way;
  // geo_location below is handled alike.
  j["coordinates"] = coordinates ? coordinates->toJson() : Json(nullptr);
  j["contact_info"] = contactInfo.toJson();
  j["reserve_my_spot"] = reserveMySpot.toJson();
  j["flags"] = flags.toJson();
  j["location_ids"] = arrayOf(locationIds);
  j["open_when"] = openWhen.toJson();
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
  // Either sign is enough: holdMyPlace set to true, or a clockwiseId with text in it. An id that
  // is present but empty counts as none.
  return reserveMySpot.holdMyPlace.value_or(false) ||
         (reserveMySpot.clockwiseId && !reserveMySpot.clockwiseId->isEmpty());
}

bool Location::hasChips() const {
  // One true value suffices, and values not given count as false. A new chip needs its condition
  // added here, or a location with only that chip would report none.
  return openWhen.now.value_or(false) || flags.acceptWalkIns.value_or(false) || flags.onsiteImaging.value_or(false) ||
         flags.onsiteLabDraws.value_or(false) || hasReservations();
}

QString Location::locationNameWrapped() const { return StringExtensions::cleanAddress(name); }

// Changes the list in place: removes the general medical group name when other names are there,
// then sorts by the keyword. A list of that name and "Urgent Care" keeps just "Urgent Care".
void Location::cleanLocationTypeNames(QStringList& names, const std::optional<QString>& keyword) {
  if (names.isEmpty()) return;
  static const QString medicalGroup = QStringLiteral("Tallowmere Medical Group");
  // A lone name is kept even when it is the medical group's, so a list that had a name does not
  // end up empty.
  if (names.size() > 1) {
    const qsizetype at = names.indexOf(medicalGroup);
    // indexOf gives -1 when the name is not in the list, and removeAt must not be called with
    // that. Only the first occurrence is removed.
    if (at >= 0) names.removeAt(at);
  }
  sortByKeyword(names, keyword);
}

}  // namespace corvane
