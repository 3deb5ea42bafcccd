/*
 * Checks how a location is read from JSON, queried through its getters and written back. Records
 * come from two fixture files or from a small hand-written object, go through Location::fromJson
 * (list form, with an optional search keyword) or Location::fromDetailJson (detail form), and the
 * result is compared field by field or as rewritten JSON. The two readers share their required
 * keys and error texts but differ on purpose: the list form leaves providers unset and keeps hours
 * entries without text, while the detail form fills providers and drops such entries. Error tests
 * change one key of a good record and compare the whole message.
 */
#include "directory-support.h"

#include "models/search-locations-model.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The smallest list-form location the reader takes.
Json minimalLocation() {
  // These eight keys are the ones whose absence makes both readers fail. The nested objects can
  // stay empty because nothing inside them is required, so a test can add just the part it is
  // about.
  return Json::parse(R"({"location_id": "L1", "name": "Clinic", "address": {}, "contact_info": {},
                         "reserve_my_spot": {}, "flags": {}, "open_when": {}, "provider_count": 0})");
}

// An entry whose description is absent shows up as "(none)", so the result keeps its place in the
// list and can be told apart from an entry that has a description.
QStringList hoursDescriptions(const Location& l) {
  QStringList out;
  for (const auto& h : l.providerLocationHours) out << h.description.value_or("(none)");
  return out;
}

}  // namespace

// --- List form -------------------------------------------------------------

TEST(LocationList, ReadsEveryFixtureLocation) {
  const Json locations = directoryJson("locations.json");
  // The count is asserted before the loop, since an empty array would otherwise let the test pass
  // without checking a single record.
  ASSERT_EQ(locations.size(), 12u);
  for (const Json& json : locations) {
    const Location l = Location::fromJson(QString("urgent"), json);
    EXPECT_EQ(l.locationId.toStdString(), json["location_id"].get<std::string>());
    EXPECT_FALSE(l.name.isEmpty());
    EXPECT_TRUE(l.address.hasData());
    // The list form must yield coordinates for these records although the key is optional to the
    // reader; a location built without it is still accepted.
    ASSERT_TRUE(l.coordinates);
    EXPECT_GT(l.distanceMiles, 0.0);
    // isSet() asks about the field without reading it. Reading it through providers() while it is
    // unset throws instead of giving an empty list.
    EXPECT_FALSE(l.providers.isSet());
  }
}

// Follows one record through the list reader. The keyword "urgent" matters only for the order of
// the location type names checked further down.
TEST(LocationList, ReadsTheFieldsOfTheListForm) {
  const Location l = Location::fromJson(QString("urgent"), fixtureRecord("locations.json", "location_id", "L1002"));
  EXPECT_EQ(l.objectType(), SearchObjectType::location);
  EXPECT_EQ(l.name, "Tallowmere Urgent Care - Downtown Long Beach");
  EXPECT_DOUBLE_EQ(l.distanceMiles, 1.0);
  EXPECT_EQ(l.address.zipCode, "90802");
  EXPECT_EQ(l.contactInfo.phoneNumber, "562.555.0111");
  EXPECT_EQ(l.reserveMySpot.clockwiseId, "cw-4410");
  EXPECT_TRUE(l.flags.acceptWalkIns.value_or(false));
  EXPECT_EQ(l.openWhen.hours, "Daily 8:00 AM - 8:00 PM");
  EXPECT_TRUE(l.openWhen.now.value_or(false));
  EXPECT_EQ(l.providerLocationHoursId, "H1002");
  // The list form keeps every hours entry, the one without hours too.
  EXPECT_EQ(hoursDescriptions(l), (QStringList{"Daily 8:00 AM - 8:00 PM", ""}));
  EXPECT_EQ(l.ailmentsTreated.size(), 3);
  EXPECT_EQ(l.serviceNames, (QStringList{"X-Ray", "Stitches", "Flu Shots"}));
  // "Tallowmere Medical Group" dropped, the keyword's names first.
  EXPECT_EQ(l.locationTypeNames, (QStringList{"Urgent Care", "Walk-In Clinic"}));
  // The count is read from its own key, so it is 1 here even though the provider list itself was
  // not read.
  EXPECT_EQ(l.providerCount, 1);
  // Longitude comes first in this pair, unlike the usual spoken order of latitude and longitude.
  EXPECT_EQ(l.geoLocation->coordinates, (QList<double>{-118.188, 33.7677}));
  EXPECT_TRUE(l.hasChips());
  EXPECT_TRUE(l.hasReservations());
  EXPECT_TRUE(l.hasHours());
  EXPECT_EQ(l.locationNameWrapped(), "Tallowmere Urgent Care\nDowntown Long Beach");
  // hasProviders() has to read the unset field, so it throws rather than answering false. The
  // message names both class and field, which is why the full text is compared; FAIL() is reached
  // only when nothing was thrown.
  try {
    (void)l.hasProviders();
    FAIL() << "no error";
  } catch (const UnsetFieldError& e) {
    EXPECT_STREQ(e.what(), "Field 'Location.providers' has not been initialized.");
  }
}

// Removes and then nulls each required key in turn, for both readers. A missing key and a null one
// are different errors: for "name" the first gives "Location.name: required key is missing", the
// second "Location.name: type must be string, but is null".
TEST(LocationList, MissingRequiredKeysFailNamingTheKey) {
  const Json full = fixtureRecord("locations.json", "location_id", "L1001");
  const char* required[][2] = {
      {"location_id", "string"},     {"name", "string"},  {"address", "object"},   {"contact_info", "object"},
      {"reserve_my_spot", "object"}, {"flags", "object"}, {"open_when", "object"}, {"provider_count", "integer"},
  };
  for (const auto& [key, type] : required) {
    for (bool detail : {false, true}) {
      // Hides which reader is in use, so that both are held to the same message for the same
      // broken input.
      auto read = [&](const Json& json) {
        if (detail)
          Location::fromDetailJson(json);
        else
          Location::fromJson(std::nullopt, json);
      };
      EXPECT_EQ(readError([&] { read(withoutKey(full, std::string("/") + key)); }),
                std::string("Location.") + key + ": required key is missing");
      EXPECT_EQ(readError([&] { read(withValue(full, std::string("/") + key, nullptr)); }),
                std::string("Location.") + key + ": type must be " + type + ", but is null");
    }
  }
}

// Uses a detail record because the provider cases need entries under "providers", which the list
// reader skips.
TEST(LocationList, KeysOfTheWrongTypeFailNamingTheKey) {
  const Json full = fixtureRecord("location-details.json", "location_id", "L1007");
  struct Case {
    const char* path;
    // Holds JSON text that is parsed before use, so a string value needs its own inner quotes:
    // "\"2\"" is a string, while "2.0" is a number.
    const char* value;
    std::string error;
  };
  // The path is a JSON pointer, while the expected error spells the same place with dots and
  // brackets: "/services/2/name" becomes "Location.services[2].name". Integer fields refuse any
  // real number, even 2.0. The date case differs from the others: "soon" has the right type and
  // fails only when it is parsed as a date, hence the other wording.
  const Case cases[] = {
      {"/location_id", "1007", "Location.location_id: type must be string, but is number"},
      {"/name", "[]", "Location.name: type must be string, but is array"},
      {"/address", "\"2801 Atlantic Ave\"", "Location.address: type must be object, but is string"},
      {"/coordinates", "[-118.1, 33.8]", "Location.coordinates: type must be object, but is array"},
      {"/coordinates/longitude", "\"-118.1\"", "Location.coordinates.longitude: type must be number, but is string"},
      {"/contact_info/phone_number", "5625550161",
       "Location.contact_info.phone_number: type must be string, but is number"},
      {"/reserve_my_spot/clockwise_id", "4410",
       "Location.reserve_my_spot.clockwise_id: type must be string, but is number"},
      {"/attributes", "\"about\"", "Location.attributes: type must be object, but is string"},
      {"/attributes/bio_html", "false", "Location.attributes.bio_html: type must be string, but is boolean"},
      {"/flags/disabled", "\"no\"", "Location.flags.disabled: type must be boolean, but is string"},
      {"/location_ids", "{}", "Location.location_ids: type must be array, but is object"},
      {"/location_ids/0", "\"D10070\"", "Location.location_ids[0]: type must be object, but is string"},
      {"/open_when/now", "1", "Location.open_when.now: type must be boolean, but is number"},
      {"/open_when/hours", "8", "Location.open_when.hours: type must be string, but is number"},
      {"/provider_location_hours_id", "1007",
       "Location.provider_location_hours_id: type must be string, but is number"},
      {"/provider_location_hours/1/open_now", "\"yes\"",
       "Location.provider_location_hours[1].open_now: type must be boolean, but is string"},
      {"/ailments_treated/0", "{}", "Location.ailments_treated[0]: type must be string, but is object"},
      {"/services/2/name", "3", "Location.services[2].name: type must be string, but is number"},
      {"/service_names", "\"MRI\"", "Location.service_names: type must be array, but is string"},
      {"/location_types/0/category", "[]", "Location.location_types[0].category: type must be string, but is array"},
      {"/location_type_names/1", "null", "Location.location_type_names[1]: type must be string, but is null"},
      {"/associated_locations/0/geo_location", "[]",
       "Location.associated_locations[0].geo_location: type must be object, but is array"},
      {"/links/0/sequence", "1.5", "Location.links[0].sequence: type must be integer, but is real number"},
      {"/providers", "{}", "Location.providers: type must be array, but is object"},
      {"/providers/0/name", "\"Daniel Nguyen\"", "Location.providers[0].name: type must be object, but is string"},
      {"/providers/1/soonest_new_patient", "\"soon\"",
       "Location.providers[1].soonest_new_patient: Invalid date format: soon"},
      {"/providers/0/distance", "\"near\"", "Location.providers[0].distance: type must be number, but is string"},
      {"/geo_location/coordinates/1", "\"33.8\"",
       "Location.geo_location.coordinates[1]: type must be number, but is string"},
      {"/provider_count", "2.0", "Location.provider_count: type must be integer, but is real number"},
      {"/provider_count", "\"2\"", "Location.provider_count: type must be integer, but is string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readError([&] { Location::fromDetailJson(withValue(full, c.path, Json::parse(c.value))); }), c.error);
  }
  // The list form does not read "providers".
  EXPECT_EQ(readError([&] { Location::fromJson(std::nullopt, withValue(full, "/providers", "x")); }), "");
}

// Absent single parts become empty optionals and absent lists become empty lists, so callers must
// test the former before using them.
TEST(LocationList, OptionalPartsMayBeAbsent) {
  const Location l = Location::fromJson(std::nullopt, minimalLocation());
  EXPECT_FALSE(l.coordinates);
  EXPECT_FALSE(l.attributes);
  EXPECT_FALSE(l.geoLocation);
  EXPECT_FALSE(l.providerLocationHoursId);
  EXPECT_TRUE(l.locationIds.isEmpty() && l.services.isEmpty() && l.links.isEmpty() && l.locationTypes.isEmpty());
  // The writer keeps the keys of absent parts and gives them null. Because this object is const,
  // indexing cannot add a missing key, so the checks below depend on the writer having put it
  // there. Unset providers are written as null too, without throwing.
  const Json written = l.toJson();
  EXPECT_TRUE(written["coordinates"].is_null());
  EXPECT_TRUE(written["providers"].is_null());
  EXPECT_TRUE(written["geo_location"].is_null());
  EXPECT_FALSE(l.hasChips());
  EXPECT_FALSE(l.hasHours());
  EXPECT_TRUE(l.contacts().isEmpty());
}

// Guards against filling one list from the other: "Imaging" from the records must not appear among
// the names, nor "Radiology" among the records.
TEST(LocationList, TypeRecordsAndTypeNamesAreSeparate) {
  Json json = minimalLocation();
  json["location_types"] = Json::parse(R"([{"location_type_id": "LT1", "name": "Imaging"}])");
  // The braces make a one-element array, which the reader needs; a bare string under this key is a
  // type error.
  json["location_type_names"] = {"Radiology"};
  const Location l = Location::fromJson(std::nullopt, json);
  ASSERT_EQ(l.locationTypes.size(), 1);
  EXPECT_EQ(l.locationTypes[0].name, "Imaging");
  EXPECT_EQ(l.locationTypeNames, QStringList{"Radiology"});
}

// Covers dropping, merging and ordering of the type names. The group's own name is removed only
// when another name is left, so a list holding nothing else keeps it, and two copies shrink to
// one.
TEST(LocationTypeNames, CleanedAndSorted) {
  struct Case {
    QStringList names;
    std::optional<QString> keyword;
    QStringList expected;
  };
  // Keyword matching ignores case: "CARDIO" lifts "Cardiology" from last to first. When both names
  // match, as with "care", or when there is no keyword, "Urgent Care" still comes before "Primary
  // Care", so the result is neither the input order nor plain alphabetical order.
  const Case cases[] = {
      {{"Urgent Care", "Tallowmere Medical Group", "Primary Care"}, "urgent", {"Urgent Care", "Primary Care"}},
      {{"Urgent Care", "Tallowmere Medical Group", "Primary Care"}, std::nullopt, {"Urgent Care", "Primary Care"}},
      {{"Primary Care", "Urgent Care"}, "care", {"Urgent Care", "Primary Care"}},
      {{"Tallowmere Medical Group"}, std::nullopt, {"Tallowmere Medical Group"}},
      {{"Tallowmere Medical Group", "Tallowmere Medical Group"}, std::nullopt, {"Tallowmere Medical Group"}},
      {{"tallowmere medical group", "Lab"}, std::nullopt, {"Lab", "tallowmere medical group"}},  // exact name only
      {{"Pharmacy", "Specialty Care", "Cardiology"}, "CARDIO", {"Cardiology", "Pharmacy", "Specialty Care"}},
      {{}, "x", {}},
  };
  for (const Case& c : cases) {
    Json json = minimalLocation();
    json["location_type_names"] = toJsonValue(c.names);
    EXPECT_EQ(Location::fromJson(c.keyword, json).locationTypeNames, c.expected) << c.names.join("|").toStdString();
    // The detail reader takes no keyword, so its order may differ from the expected one. Just the
    // size is compared, which still shows that names are dropped and merged in the same way.
    EXPECT_EQ(Location::fromDetailJson(json).locationTypeNames.size(), c.expected.size());
  }
}

// --- Detail form -------------------------------------------------------------

TEST(LocationDetail, ReadsEveryFixtureLocation) {
  const Json locations = directoryJson("location-details.json");
  ASSERT_EQ(locations.size(), 12u);
  int providers = 0;
  for (const Json& json : locations) {
    const Location l = Location::fromDetailJson(json);
    // The provider list and the separately stored count must agree in the detail form.
    EXPECT_EQ(l.providers().size(), l.providerCount) << l.locationId.toStdString();
    providers += static_cast<int>(l.providers().size());
    // Holds because the detail reader has already removed the entries that valid() would reject.
    for (const auto& h : l.providerLocationHours) EXPECT_TRUE(h.valid());
    EXPECT_TRUE(l.attributes);
  }
  // Without a lower bound, the size check in the loop would also pass if each location had zero
  // providers and a count of 0.
  EXPECT_GE(providers, 12);
}

// Reads the same location from both fixtures to show the difference: the detail form gives one
// hours entry, the list form two.
TEST(LocationDetail, ReadsProvidersAndDropsEmptyHours) {
  const Location l = Location::fromDetailJson(fixtureRecord("location-details.json", "location_id", "L1005"));
  EXPECT_FALSE(l.searchKeyword);
  // The nurse line has no hours text: the detail form drops it.
  EXPECT_EQ(hoursDescriptions(l), QStringList{"Mon-Fri 8:30 AM - 5:30 PM"});
  const Location listed = Location::fromJson(std::nullopt, fixtureRecord("locations.json", "location_id", "L1005"));
  EXPECT_EQ(hoursDescriptions(listed), (QStringList{"Mon-Fri 8:30 AM - 5:30 PM", "(none)"}));

  // Must stop the test on failure, because the next line indexes the first provider.
  ASSERT_EQ(l.providers().size(), 1);
  const LocationProvider& p = l.providers()[0];
  EXPECT_EQ(p.objectType(), SearchObjectType::doctor);
  EXPECT_EQ(p.providerId, "P2003");
  EXPECT_EQ(p.name.lastName, "Ramirez");
  EXPECT_EQ(p.name.wholeName, "Sofia Isabel Ramirez, MD");
  EXPECT_EQ(p.soonestNewPatient, QDateTime(QDate(2025, 6, 4), QTime(17, 15), Qt::UTC));
  EXPECT_EQ(p.toString(), "id: P2003, name: Sofia Isabel Ramirez, MD, npi: 1467834567");
  EXPECT_TRUE(l.hasProviders());
  EXPECT_EQ(l.attributes->contentType, "location");
  EXPECT_EQ(l.locationIds.size(), 2);
  EXPECT_EQ(l.links[0].sequence, 1);
  EXPECT_EQ(l.services[0].name, "Well-Child Visits");
}

// Compares written JSON with written JSON, not with the fixture. Reading drops some hours entries
// and writing leaves out the attributes, so the source cannot come back in full; what must hold is
// that a second read and write changes nothing more.
TEST(LocationDetail, RoundTripsThroughItsWriter) {
  for (const Json& json : directoryJson("location-details.json")) {
    const Location l = Location::fromDetailJson(json);
    const Json written = l.toJson();
    // The vector comparison fixes the order of the keys as well as their names, so moving a key in
    // the writer fails here.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"npi",
                                                         "distance",
                                                         "urls",
                                                         "specialties",
                                                         "languages",
                                                         "insurances",
                                                         "rating",
                                                         "location_id",
                                                         "name",
                                                         "address",
                                                         "coordinates",
                                                         "contact_info",
                                                         "reserve_my_spot",
                                                         "flags",
                                                         "location_ids",
                                                         "open_when",
                                                         "provider_location_hours_id",
                                                         "provider_location_hours",
                                                         "ailments_treated",
                                                         "services",
                                                         "service_names",
                                                         "location_types",
                                                         "location_type_names",
                                                         "associated_locations",
                                                         "links",
                                                         "providers",
                                                         "geo_location",
                                                         "provider_count"}));
    EXPECT_FALSE(written.contains("attributes"));
    EXPECT_EQ(Location::fromDetailJson(written).toJson(), written) << l.locationId.toStdString();
    // Number kinds need their own checks, since JSON equality treats 1 and 1.0 as equal. The kind
    // matters on the way back in: the reader would refuse a provider count written as a real
    // number.
    EXPECT_TRUE(written["distance"].is_number_float());
    EXPECT_TRUE(written["provider_count"].is_number_integer());
  }
}

TEST(LocationDetail, ProviderEntries) {
  // The default images are loaded before the first provider is built, as the bare entry below is
  // expected to report one of their paths.
  run(defaultProfileImages().loadDefaultProfileImages());
  // A provider entry has no required keys, so even an empty object is accepted.
  const LocationProvider bare = LocationProvider::fromJson(Json::object());
  EXPECT_EQ(bare.name, DoctorName{});
  EXPECT_FALSE(bare.name.wholeName);
  EXPECT_FALSE(bare.providerId);
  EXPECT_EQ(bare.profileImage().path, "assets/svg/profile-square-doctor.svg");
  // An absent id prints as five blanks, the length of an id such as P2003, while absent name and
  // npi print as nothing.
  EXPECT_EQ(bare.toString(), "id:      , name: , npi: ");
  const Json written = bare.toJson();
  EXPECT_TRUE(written["soonest_new_patient"].is_null());
  // The name is written as an object with all six of its keys even when it was never given.
  EXPECT_EQ(written["name"].size(), 6u);

  const Json source = fixtureRecord("location-details.json", "location_id", "L1007")["providers"][0];
  const LocationProvider p = LocationProvider::fromJson(source);
  EXPECT_EQ(LocationProvider::fromJson(p.toJson()).toJson(), p.toJson());
  // Times are written in UTC with milliseconds and a trailing Z.
  EXPECT_EQ(p.toJson()["soonest_new_patient"], "2025-06-10T15:00:00.000Z");
}

// --- Getters ---------------------------------------------------------------------

TEST(LocationGetters, Chips) {
  struct Case {
    const char* patch;  // JSON merged into the minimal location
    bool chips;
    bool reservations;
  };
  // Either reservation field is enough by itself: a clockwise id of "cw-1" counts although
  // hold_my_place is false. Each row with reservations also has chips.
  const Case cases[] = {
      {R"({})", false, false},
      {R"({"open_when": {"now": true}})", true, false},
      {R"({"open_when": {"now": false, "weekends": true}})", false, false},
      {R"({"flags": {"accept_walk_ins": true}})", true, false},
      {R"({"flags": {"onsite_imaging": true}})", true, false},
      {R"({"flags": {"onsite_lab_draws": true}})", true, false},
      {R"({"flags": {"has_video_profile": true, "disabled": true}})", false, false},
      {R"({"reserve_my_spot": {"hold_my_place": true}})", true, true},
      {R"({"reserve_my_spot": {"hold_my_place": false, "clockwise_id": "cw-1"}})", true, true},
      {R"({"reserve_my_spot": {"clockwise_id": ""}})", false, false},
  };
  for (const Case& c : cases) {
    Json json = minimalLocation();
    // A merge patch changes only the keys it names, nested ones included, so the required keys
    // stay in place and the reader accepts the result.
    json.merge_patch(Json::parse(c.patch));
    const Location l = Location::fromJson(std::nullopt, json);
    EXPECT_EQ(l.hasChips(), c.chips) << c.patch;
    EXPECT_EQ(l.hasReservations(), c.reservations) << c.patch;
  }
}

// An entry is valid only if it has description text. A missing service type name reads as "Hours",
// and a missing open_now is shown as closed, with the same colour and icon as false.
TEST(LocationGetters, HoursEntries) {
  struct Case {
    const char* json;
    bool valid;
    QString serviceType;
    bool open;
  };
  const Case cases[] = {
      {R"({"service_type_name": "Lab", "description": "7-3", "open_now": true})", true, "Lab", true},
      {R"({"description": "7-3", "open_now": false})", true, "Hours", false},
      {R"({"description": ""})", false, "Hours", false},
      {R"({})", false, "Hours", false},
  };
  for (const Case& c : cases) {
    const auto h = LocationProviderLocationHours::fromJson(Json::parse(c.json));
    EXPECT_EQ(h.valid(), c.valid) << c.json;
    EXPECT_EQ(h.serviceType(), c.serviceType) << c.json;
    EXPECT_EQ(h.openStateColor(), c.open ? QColor("#66BB6A") : QColor("#EF9A9A")) << c.json;
    EXPECT_EQ(h.openIcon(), c.open ? "check_circle" : "cancel") << c.json;
    // The writer emits its four keys for each entry, including the one read from an empty object.
    EXPECT_EQ(h.toJson().size(), 4u);
  }
  EXPECT_EQ(LocationProviderLocationHours::openColor().alpha(), 255);
}

// A hyphen or en dash splits the name only with spaces around it, and those spaces go too, which
// is why "Walk-In" stays whole. A slash followed by the letter n also becomes a line break.
TEST(LocationGetters, NameWrapping) {
  struct Case {
    QString name;
    QString wrapped;
  };
  const Case cases[] = {
      {"Tallowmere Medical Group - Bixby Knolls", "Tallowmere Medical Group\nBixby Knolls"},
      {QString::fromUtf8("Tallowmere Pharmacy \u2013 Belmont Shore"), "Tallowmere Pharmacy\nBelmont Shore"},
      {"Suite A/nSuite B", "Suite A\nSuite B"},
      {"Walk-In Clinic", "Walk-In Clinic"},
  };
  for (const Case& c : cases) {
    // A default location with just its name set is enough, because the wrapping needs no other
    // field.
    Location l;
    l.name = c.name;
    EXPECT_EQ(l.locationNameWrapped(), c.wrapped);
  }
}

// A plainly constructed location differs from one read in list form: its providers are set to an
// empty list, so providers() can be called without throwing.
TEST(LocationDefaults, PlainConstructor) {
  const Location l;
  EXPECT_EQ(l.locationId, "");
  EXPECT_EQ(l.name, "");
  EXPECT_EQ(l.providerLocationHoursId, "");
  EXPECT_EQ(l.providerCount, 0);
  EXPECT_TRUE(l.providers().isEmpty());
  EXPECT_EQ(l.address, Address{});
  EXPECT_EQ(l.flags, LocationFlags{});
  EXPECT_EQ(l.openWhen, LocationOpenWhen{});
  EXPECT_FALSE(l.coordinates || l.attributes || l.geoLocation || l.rating);
  EXPECT_EQ(l.distanceMiles, 0.0);
}
