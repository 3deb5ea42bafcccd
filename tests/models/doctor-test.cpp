/*
 * Tests how a doctor is read from JSON, written back, ordered, looked up and shown. Two readers
 * feed the same model: fromJson takes the short list form with a search keyword, and
 * fromDetailJson takes the detail form with its practising locations, from which the primary
 * location and the address follow. Most error tests start from a fixture record, change or drop
 * one key by its JSON pointer path, and compare the whole message. Later tests build doctors by
 * hand to pin down sorting, labels, contacts, phone formatting and the soonest time in PST. The
 * last test changes the TZ variable of the process, so a scoped guard sets it and puts it back.
 */
#include "directory-support.h"

#include "models/search-doctors-model.h"
#include "models/search-options-model.h"
#include "utilities/phone-formatter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The smallest list-form doctor the reader takes.
Json minimalListDoctor() {
  // Holds just the seven keys that MissingRequiredKeysFailNamingTheKey proves to be required.
  // Tests add one optional key to it, so what they observe comes from that key alone. A newly
  // required key must be added here too, or the tests built on this record fail while reading.
  return Json::parse(R"({"provider_id": "P1", "name": "Pat Doe, MD", "accept_new_patients": true,
                         "open_scheduling": false, "video_visits": false, "is_pcp": true, "is_specialist": false})");
}

// Runs the read and hands back the text of the UnsetFieldError it throws. A read that throws
// nothing falls through to the last return, which cannot equal the messages the tests expect, so a
// field that is unexpectedly set shows up as a failed comparison. Other exception types pass
// through to the test.
std::string unsetError(const std::function<void()>& read) {
  try {
    read();
  } catch (const UnsetFieldError& e) {
    // The std::string return type copies the text here, before the exception that owns the what()
    // buffer is destroyed.
    return e.what();
  }
  return "";
}

}  // namespace

// --- List form -------------------------------------------------------------

TEST(DoctorList, ReadsEveryFixtureDoctor) {
  const Json doctors = directoryJson("doctors.json");
  // A fatal check, because a loop over an empty or shortened fixture would otherwise pass while
  // testing little or nothing.
  ASSERT_EQ(doctors.size(), 12u);
  for (const Json& json : doctors) {
    const Doctor d = Doctor::fromJson(QString("cardio"), json);
    EXPECT_EQ(d.providerId.toStdString(), json["provider_id"].get<std::string>());
    EXPECT_FALSE(d.wholeName.isEmpty());
    EXPECT_GT(d.distanceMiles, 0.0);
    // Must be fatal: the next line dereferences the address.
    ASSERT_TRUE(d.address);
    EXPECT_TRUE(d.address->hasData());
    // The list form gives the name as one string, which lands in wholeName, so the structured name
    // stays empty. Only the detail form fills it.
    EXPECT_FALSE(d.name);
  }
}

TEST(DoctorList, ReadsTheFieldsOfTheListForm) {
  // The keyword is not part of the record. The caller passes it in, and it comes back unchanged as
  // searchKeyword below.
  const Doctor d = Doctor::fromJson(QString("geriatric"), fixtureRecord("doctors.json", "provider_id", "P2001"));
  EXPECT_EQ(d.objectType(), SearchObjectType::doctor);
  EXPECT_EQ(d.searchKeyword, "geriatric");
  EXPECT_EQ(d.npi, "1679512345");
  EXPECT_EQ(d.providerId, "P2001");
  EXPECT_EQ(d.epicProviderId, "E50001");
  EXPECT_EQ(d.wholeName, "Maya R. Okafor, MD");
  EXPECT_DOUBLE_EQ(d.distanceMiles, 3.2);
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments.
  EXPECT_EQ(d.specialties, (QStringList{"Geriatric Medicine", "Internal Medicine"}));
  EXPECT_EQ(d.languages, (QStringList{"English", "Igbo"}));
  EXPECT_EQ(d.rating->count, 128);
  EXPECT_DOUBLE_EQ(*d.rating->average, 4.9);
  EXPECT_EQ(d.urls.photoProfileUrl, "https://photos.corvane.example/providers/P2001.jpg");
  EXPECT_EQ(d.address->locationName, "Tallowmere Medical Group - Bixby Knolls");
  EXPECT_EQ(d.address->city, "Long Beach");
  EXPECT_TRUE(d.onMyCareteam);
  ASSERT_TRUE(d.soonestNewPatient);
  // The expected value is built in UTC. DoctorWriter.WritesItsKeysInOrder reads the same record
  // and expects this instant back as 2025-06-03T16:30:00.000Z.
  EXPECT_EQ(*d.soonestNewPatient, QDateTime(QDate(2025, 6, 3), QTime(16, 30), Qt::UTC));
  EXPECT_EQ(d.contactInfo.phoneNumber, "+1 (562) 555-0142");
  EXPECT_EQ(d.contactInfo.phoneNumberAltType, "Cell");
  EXPECT_TRUE(d.acceptNewPatients);
  EXPECT_TRUE(d.openScheduling);
  EXPECT_TRUE(d.videoVisits);
  EXPECT_TRUE(d.isPCP);
  EXPECT_FALSE(d.isSpecialist);
  EXPECT_TRUE(d.usesHealthSystemsEmr);
  EXPECT_TRUE(d.hasChips());
  EXPECT_TRUE(d.offerScheduling());
  EXPECT_TRUE(d.hasSoonestAvailable());
  // The list form has no practising location, and leaves the detail fields unset.
  ASSERT_TRUE(d.location.isSet());
  // There are two layers here: isSet() says the field was assigned, and calling it returns an
  // optional that is empty. The list reader therefore sets the field to "no location", and reading
  // it does not throw, unlike the fields below.
  EXPECT_FALSE(d.location());
  // The cast to void drops the result, since only the exception matters.
  EXPECT_EQ(unsetError([&] { (void)d.locations(); }), "Field 'Doctor.locations' has not been initialized.");
  EXPECT_EQ(unsetError([&] { (void)d.flags(); }), "Field 'Doctor.flags' has not been initialized.");
  EXPECT_EQ(unsetError([&] { (void)d.attributes(); }), "Field 'Doctor.attributes' has not been initialized.");
  EXPECT_EQ(unsetError([&] { (void)d.education(); }), "Field 'Doctor.education' has not been initialized.");
  // hasLocations() reads the locations field, so the message names that field. Callers cannot use
  // it to ask whether the field was set at all.
  EXPECT_EQ(unsetError([&] { (void)d.hasLocations(); }), "Field 'Doctor.locations' has not been initialized.");
}

// The mark is compared as a number: 1 and 1.0 count, while 0, 2, true and the string "1" do not.
// Unlike most keys, a value of the wrong type is no error here but simply means false.
TEST(DoctorList, CareTeamMarkIsTheNumberOne) {
  struct Case {
    const char* value;  // JSON text, or nullptr for no key
    bool expected;
  };
  const Case cases[] = {{"1", true},     {"1.0", true},    {"0", false},    {"2", false},
                        {"true", false}, {"\"1\"", false}, {"null", false}, {nullptr, false}};
  for (const Case& c : cases) {
    Json json = minimalListDoctor();
    // A nullptr leaves the key out altogether, which tests absence separately from the JSON value
    // null.
    if (c.value) json["on_my_careteam"] = Json::parse(c.value);
    // The parentheses around the conditional are needed because << binds more tightly than ?:
    // does.
    EXPECT_EQ(Doctor::fromJson(std::nullopt, json).onMyCareteam, c.expected) << (c.value ? c.value : "(absent)");
  }
}

TEST(DoctorList, HealthRecordFlagIsOptional) {
  EXPECT_FALSE(Doctor::fromJson(std::nullopt, minimalListDoctor()).usesHealthSystemsEmr);
  EXPECT_TRUE(Doctor::fromJson(std::nullopt, withValue(minimalListDoctor(), "/uses_health_systems_emr", true))
                  .usesHealthSystemsEmr);
  const Doctor d = Doctor::fromJson(std::nullopt, minimalListDoctor());
  // With no "address" key the optional stays empty. A doctor from the plain constructor differs:
  // it holds an address that is present but blank, as DoctorDefaults checks.
  EXPECT_FALSE(d.address);
  EXPECT_FALSE(d.soonestNewPatient);
  EXPECT_EQ(d.contactInfo, DoctorContactInfo{});
}

// A required key fails in two distinct ways. For "name", dropping the key gives "Doctor.name:
// required key is missing", while a null gives "Doctor.name: type must be string, but is null".
// Null is thus not treated as absent for these keys.
TEST(DoctorList, MissingRequiredKeysFailNamingTheKey) {
  const Json full = fixtureRecord("doctors.json", "provider_id", "P2002");
  const char* required[][2] = {
      {"provider_id", "string"},      {"name", "string"},          {"accept_new_patients", "boolean"},
      {"open_scheduling", "boolean"}, {"video_visits", "boolean"}, {"is_pcp", "boolean"},
      {"is_specialist", "boolean"},
  };
  for (const auto& [key, type] : required) {
    // One operand must be a std::string, because two character pointers cannot be added. For
    // "name" the path becomes "/name".
    EXPECT_EQ(readError([&] { Doctor::fromJson(std::nullopt, withoutKey(full, std::string("/") + key)); }),
              std::string("Doctor.") + key + ": required key is missing");
    EXPECT_EQ(readError([&] { Doctor::fromJson(std::nullopt, withValue(full, std::string("/") + key, nullptr)); }),
              std::string("Doctor.") + key + ": type must be " + type + ", but is null");
  }
}

// The path to change is a JSON pointer, while the error spells the same place with dots and
// brackets: "/insurances/1" is reported as "Doctor.insurances[1]". Nested objects pass their path
// down, so a bad value inside "rating" is reported as "Doctor.rating.count" and not just "count".
TEST(DoctorList, KeysOfTheWrongTypeFailNamingTheKey) {
  const Json full = fixtureRecord("doctors.json", "provider_id", "P2002");
  struct Case {
    const char* path;
    const char* value;
    std::string error;
  };
  // The types are strict and nothing is converted: 342.0 is refused as a count because it is a
  // real number, and 0 or 1 is refused as a boolean. A time can fail twice over, first for not
  // being a string and then for a string that is no date, and the second message quotes the text.
  const Case cases[] = {
      {"/npi", "1548723456", "Doctor.npi: type must be string, but is number"},
      {"/distance", "\"1.9\"", "Doctor.distance: type must be number, but is string"},
      {"/urls", "[]", "Doctor.urls: type must be object, but is array"},
      {"/urls/website_url", "1", "Doctor.urls.website_url: type must be string, but is number"},
      {"/rating", "\"4.7\"", "Doctor.rating: type must be object, but is string"},
      {"/rating/count", "342.0", "Doctor.rating.count: type must be integer, but is real number"},
      {"/rating/average", "\"high\"", "Doctor.rating.average: type must be number, but is string"},
      {"/languages", "\"English\"", "Doctor.languages: type must be array, but is string"},
      {"/insurances/1", "7", "Doctor.insurances[1]: type must be string, but is number"},
      {"/specialties", "{}", "Doctor.specialties: type must be array, but is object"},
      {"/provider_id", "2002", "Doctor.provider_id: type must be string, but is number"},
      {"/epic_provider_id", "50002", "Doctor.epic_provider_id: type must be string, but is number"},
      {"/name", "{\"whole_name\": \"Daniel Nguyen\"}", "Doctor.name: type must be string, but is object"},
      {"/address", "\"2801 Atlantic Ave\"", "Doctor.address: type must be object, but is string"},
      {"/address/zip_code", "90806", "Doctor.address.zip_code: type must be string, but is number"},
      {"/calculated_soonest", "\"2025-06-10\"", "Doctor.calculated_soonest: type must be object, but is string"},
      {"/calculated_soonest/soonest_new_patient", "1749567600",
       "Doctor.calculated_soonest.soonest_new_patient: type must be string, but is number"},
      {"/calculated_soonest/soonest_new_patient", "\"next Tuesday\"",
       "Doctor.calculated_soonest.soonest_new_patient: Invalid date format: next Tuesday"},
      {"/contact_info", "\"562.555.0178\"", "Doctor.contact_info: type must be object, but is string"},
      {"/contact_info/phone_number", "5625550178",
       "Doctor.contact_info.phone_number: type must be string, but is number"},
      {"/accept_new_patients", "\"yes\"", "Doctor.accept_new_patients: type must be boolean, but is string"},
      {"/open_scheduling", "0", "Doctor.open_scheduling: type must be boolean, but is number"},
      {"/video_visits", "[]", "Doctor.video_visits: type must be boolean, but is array"},
      {"/is_pcp", "1", "Doctor.is_pcp: type must be boolean, but is number"},
      {"/is_specialist", "\"true\"", "Doctor.is_specialist: type must be boolean, but is string"},
      {"/uses_health_systems_emr", "1", "Doctor.uses_health_systems_emr: type must be boolean, but is number"},
  };
  for (const Case& c : cases) {
    // The shared record is const, so the cases cannot affect one another. The value is parsed from
    // JSON text, which is why string values in the table carry their own escaped quotes.
    EXPECT_EQ(readError([&] { Doctor::fromJson(std::nullopt, withValue(full, c.path, Json::parse(c.value))); }),
              c.error);
  }
  // The type of the record itself is checked before its keys, so the message has the bare prefix
  // "Doctor" with no key after it.
  EXPECT_EQ(readError([] { Doctor::fromJson(std::nullopt, Json::array()); }),
            "Doctor: type must be object, but is array");
}

TEST(DoctorList, SoonestTimesInTheirForms) {
  struct Case {
    const char* text;
    QDateTime expected;
  };
  // The first four forms name an instant: 14:30 at offset -08:00 is 22:30 UTC, a fraction of .250
  // gives 250 milliseconds, and a space may stand in for the T. The last has no zone, and its
  // expected value is also built as local time, so the case holds whatever zone the machine is in.
  const Case cases[] = {
      {"2024-03-05T22:30:00Z", QDateTime(QDate(2024, 3, 5), QTime(22, 30), Qt::UTC)},
      {"2024-03-05T22:30:00.250Z", QDateTime(QDate(2024, 3, 5), QTime(22, 30, 0, 250), Qt::UTC)},
      {"2024-03-05T14:30:00-08:00", QDateTime(QDate(2024, 3, 5), QTime(22, 30), Qt::UTC)},
      {"2024-03-05 22:30:00Z", QDateTime(QDate(2024, 3, 5), QTime(22, 30), Qt::UTC)},
      {"2024-03-05T22:30:00", QDateTime(QDate(2024, 3, 5), QTime(22, 30))},  // local time
  };
  for (const Case& c : cases) {
    const Json json = withValue(minimalListDoctor(), "/calculated_soonest", {{"soonest_new_patient", c.text}});
    const Doctor d = Doctor::fromJson(std::nullopt, json);
    ASSERT_TRUE(d.soonestNewPatient) << c.text;
    // Comparing milliseconds since the epoch tests the instant alone, so the result does not
    // depend on which time zone the parsed value carries.
    EXPECT_EQ(d.soonestNewPatient->toMSecsSinceEpoch(), c.expected.toMSecsSinceEpoch()) << c.text;
  }
  // An empty "calculated_soonest" object gives no time.
  EXPECT_FALSE(Doctor::fromJson(std::nullopt, withValue(minimalListDoctor(), "/calculated_soonest", Json::object()))
                   .soonestNewPatient);
}

// --- Detail form -------------------------------------------------------------

TEST(DoctorDetail, ReadsEveryFixtureDoctor) {
  const Json doctors = directoryJson("doctor-details.json");
  ASSERT_EQ(doctors.size(), 12u);
  const Json list = directoryJson("doctors.json");
  for (size_t i = 0; i < doctors.size(); ++i) {
    const Doctor d = Doctor::fromDetailJson(doctors[i]);
    // The two fixtures are paired by index, so they must keep the doctors in the same order. If a
    // record is added or moved in one file only, the provider ID check fails first.
    const Doctor listed = Doctor::fromJson(std::nullopt, list[i]);
    EXPECT_EQ(d.providerId, listed.providerId);
    EXPECT_EQ(d.wholeName, listed.wholeName);
    EXPECT_TRUE(d.hasLocations());
    EXPECT_TRUE(d.hasEducation());
    // The detail form takes the address from the primary location, while the list form reads its
    // own "address" key. This ties the two together for the fixtures.
    EXPECT_EQ(d.address, listed.address);
    EXPECT_EQ(d.acceptNewPatients, listed.acceptNewPatients);
    EXPECT_EQ(d.isPCP, listed.isPCP);
    // The two forms keep this time in different places: the list form nests it in
    // "calculated_soonest", the detail form has it at the top level.
    EXPECT_EQ(d.soonestNewPatient, listed.soonestNewPatient);
  }
}

TEST(DoctorDetail, ReadsTheFieldsOfTheDetailForm) {
  const Doctor d = Doctor::fromDetailJson(fixtureRecord("doctor-details.json", "provider_id", "P2002"));
  EXPECT_FALSE(d.searchKeyword);
  ASSERT_TRUE(d.name);
  EXPECT_EQ(d.name->firstName, "Daniel");
  EXPECT_EQ(d.name->lastName, "Nguyen");
  EXPECT_FALSE(d.name->middleName);
  EXPECT_EQ(d.name->credentialsAbbr, "MD, FACC");
  EXPECT_EQ(d.wholeName, "Daniel Nguyen, MD, FACC");
  ASSERT_EQ(d.locations().size(), 2);
  ASSERT_TRUE(d.location());
  // The primary location is the first entry of the list. With two locations, L1007 is at index 0
  // and L1001 at index 1, and the address checked below is that of L1007.
  EXPECT_EQ(d.location()->locationId, "L1007");
  EXPECT_EQ(d.locations()[1].locationId, "L1001");
  EXPECT_EQ(d.address->locationName, "Tallowmere Cardiology Institute");
  const DoctorLocation& primary = *d.location();
  EXPECT_EQ(primary.objectType(), SearchObjectType::location);
  EXPECT_EQ(primary.epicDepartmentId, "D10070");
  EXPECT_DOUBLE_EQ(*primary.coordinates.longitude, -118.1855);
  EXPECT_EQ(primary.geoLocation->type, "Point");
  EXPECT_EQ(primary.serviceHours.size(), 2);
  EXPECT_EQ(primary.serviceHours[1].serviceTypeName, "Cardiac Rehab");
  EXPECT_TRUE(primary.flags.onsiteImaging.value_or(false));
  EXPECT_EQ(primary.locationName(), "Tallowmere Cardiology Institute");
  EXPECT_TRUE(primary.hasLocationNameAndAddress());
  // Comparing the optional with true also proves that the flag is present, since an empty optional
  // is not equal to true. The plain isSpecialist checked next is filled from the flags.
  EXPECT_EQ(d.flags().isSpecialist, true);
  EXPECT_TRUE(d.isSpecialist);
  EXPECT_FALSE(d.isPCP);
  EXPECT_FALSE(d.openScheduling);
  EXPECT_TRUE(d.acceptNewPatients);
  EXPECT_TRUE(d.offerScheduling());  // accepts new patients
  ASSERT_TRUE(d.attributes());
  EXPECT_EQ(d.attributes()->gender, "Male");
  EXPECT_TRUE(d.attributes()->bioHtml->startsWith("<p>"));
  ASSERT_EQ(d.education().size(), 3);
  EXPECT_EQ(d.education()[2].yearGraduated, 2011);
  EXPECT_EQ(d.education()[2].icon(), "medical_services");
  EXPECT_EQ(d.urls.videoProfileUrl, "https://videos.corvane.example/providers/P2002.mp4");
}

TEST(DoctorDetail, LocationsDecideThePrimaryLocationAndAddress) {
  const Json base = fixtureRecord("doctor-details.json", "provider_id", "P2002");
  // An empty list is valid and means there is no primary location, and so no address. A list that
  // is missing or null is an error, as the end of this test shows.
  const Doctor none = Doctor::fromDetailJson(withValue(base, "/locations", Json::array()));
  EXPECT_FALSE(none.location());
  EXPECT_FALSE(none.address);
  EXPECT_FALSE(none.hasLocations());
  // Without a primary location the contacts are the doctor's own.
  EXPECT_EQ(none.contacts().contacts.size(), Contacts(&none.contactInfo, nullptr).contacts.size());

  EXPECT_EQ(readError([&] { Doctor::fromDetailJson(withoutKey(base, "/locations")); }),
            "Doctor.locations: required key is missing");
  EXPECT_EQ(readError([&] { Doctor::fromDetailJson(withValue(base, "/locations", nullptr)); }),
            "Doctor.locations: type must be array, but is null");
}

TEST(DoctorDetail, NameAndFlagsAreOptional) {
  const Json base = fixtureRecord("doctor-details.json", "provider_id", "P2001");
  const Doctor noName = Doctor::fromDetailJson(withoutKey(base, "/name"));
  EXPECT_EQ(noName.wholeName, "");
  EXPECT_FALSE(noName.name);
  // wholeName comes from "name.whole_name", so dropping that one key leaves it empty, just as
  // dropping the whole name object does.
  EXPECT_EQ(Doctor::fromDetailJson(withoutKey(base, "/name/whole_name")).wholeName, "");

  const Doctor noVideo = Doctor::fromDetailJson(withoutKey(base, "/flags/video_visits"));
  EXPECT_FALSE(noVideo.videoVisits);
  // Testing an optional asks whether it holds a value. The flags thus keep "not given" apart from
  // false, while the doctor's own videoVisits turns both into false.
  EXPECT_FALSE(noVideo.flags().videoVisits);

  // The detail form needs only these two keys. The boolean fields it shares with the list form
  // come from the flags here and default to false, where the list reader would refuse the record.
  const Doctor bare = Doctor::fromDetailJson(Json::parse(R"({"provider_id": "P9", "locations": []})"));
  EXPECT_EQ(bare.flags(), DoctorLocationFlags{});
  EXPECT_EQ(bare.attributes(), DoctorAttributes{});  // present and empty
  EXPECT_TRUE(bare.education().isEmpty());
  EXPECT_EQ(bare.contactInfo, DoctorContactInfo{});
  EXPECT_FALSE(bare.acceptNewPatients);
  EXPECT_FALSE(bare.hasChips());
  EXPECT_FALSE(bare.offerScheduling());
}

TEST(DoctorDetail, KeysOfTheWrongTypeFailNamingTheKey) {
  const Json full = fixtureRecord("doctor-details.json", "provider_id", "P2002");
  struct Case {
    const char* path;
    const char* value;
    std::string error;
  };
  // As in the list form, but with paths through arrays:
  // "/locations/1/service_hours/0/is_open_hours" is reported with both indexes, so the message
  // tells which location and which entry is wrong.
  const Case cases[] = {
      {"/provider_id", "null", "Doctor.provider_id: type must be string, but is null"},
      {"/name", "\"Daniel Nguyen\"", "Doctor.name: type must be object, but is string"},
      {"/name/last_name", "1", "Doctor.name.last_name: type must be string, but is number"},
      {"/soonest_new_patient", "{}", "Doctor.soonest_new_patient: type must be string, but is object"},
      {"/soonest_new_patient", "\"June 10\"", "Doctor.soonest_new_patient: Invalid date format: June 10"},
      {"/locations", "{}", "Doctor.locations: type must be array, but is object"},
      {"/locations/0/location_id", "1007", "Doctor.locations[0].location_id: type must be string, but is number"},
      {"/locations/0/coordinates", "[1, 2]", "Doctor.locations[0].coordinates: type must be object, but is array"},
      {"/locations/0/coordinates/latitude", "\"33.8\"",
       "Doctor.locations[0].coordinates.latitude: type must be number, but is string"},
      {"/locations/0/reserve_my_spot/hold_my_place", "\"no\"",
       "Doctor.locations[0].reserve_my_spot.hold_my_place: type must be boolean, but is string"},
      {"/locations/0/service_names", "\"MRI\"", "Doctor.locations[0].service_names: type must be array, but is string"},
      {"/locations/0/geo_location/coordinates/0", "\"x\"",
       "Doctor.locations[0].geo_location.coordinates[0]: type must be number, but is string"},
      {"/locations/1/service_hours/0/is_open_hours", "1",
       "Doctor.locations[1].service_hours[0].is_open_hours: type must be boolean, but is number"},
      {"/locations/0/contact_info/fax_number", "5625550164",
       "Doctor.locations[0].contact_info.fax_number: type must be string, but is number"},
      {"/flags", "true", "Doctor.flags: type must be object, but is boolean"},
      {"/flags/sees_adults", "\"yes\"", "Doctor.flags.sees_adults: type must be boolean, but is string"},
      {"/attributes/bio_html", "[]", "Doctor.attributes.bio_html: type must be string, but is array"},
      {"/education", "{}", "Doctor.education: type must be array, but is object"},
      {"/education/0", "\"Stanford\"", "Doctor.education[0]: type must be object, but is string"},
      {"/education/0/year_graduated", "\"2005\"",
       "Doctor.education[0].year_graduated: type must be integer, but is string"},
      {"/contact_info/email_address", "false",
       "Doctor.contact_info.email_address: type must be string, but is boolean"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readError([&] { Doctor::fromDetailJson(withValue(full, c.path, Json::parse(c.value))); }), c.error);
  }
}

// --- Writer ----------------------------------------------------------------

TEST(DoctorWriter, WritesItsKeysInOrder) {
  const Doctor listed = Doctor::fromJson(std::nullopt, fixtureRecord("doctors.json", "provider_id", "P2001"));
  const Json j = listed.toJson();
  // The order is part of what is tested, and it is not alphabetical, so Json has to keep keys in
  // the order they were inserted. The list is exact: the address, the Epic provider ID and the
  // health record flag are not written.
  EXPECT_EQ(keysOf(j),
            (std::vector<std::string>{"npi", "distance", "urls", "specialties", "languages", "insurances", "rating",
                                      "provider_id", "whole_name", "on_my_careteam", "soonest_new_patient", "location",
                                      "contact_info", "accept_new_patients", "open_scheduling", "video_visits",
                                      "is_pcp", "is_specialist", "attributes"}));
  EXPECT_EQ(j["whole_name"], "Maya R. Okafor, MD");
  // Written as a boolean, whereas the list reader counts only the number one as a mark.
  EXPECT_EQ(j["on_my_careteam"], true);
  EXPECT_EQ(j["soonest_new_patient"], "2025-06-03T16:30:00.000Z");
  // An empty location or attributes field is written as null and not left out, so the set of keys
  // is the same for listed and detailed doctors.
  EXPECT_TRUE(j["location"].is_null());
  EXPECT_TRUE(j["attributes"].is_null());
  EXPECT_EQ(j["contact_info"]["phone_number_alt_type"], "Cell");
  // Not the list reader's inverse: the written doctor has no "name".
  EXPECT_EQ(readError([&] { Doctor::fromJson(std::nullopt, j); }), "Doctor.name: required key is missing");

  // On a plainly constructed doctor, reading location() throws, as DoctorDefaults shows. The
  // writer must handle the unset field itself and write null, not let the exception escape.
  const Json plain = Doctor().toJson();
  EXPECT_TRUE(plain["location"].is_null());
  EXPECT_TRUE(plain["attributes"].is_null());
  EXPECT_EQ(plain["provider_id"], "");

  const Doctor detailed = Doctor::fromDetailJson(fixtureRecord("doctor-details.json", "provider_id", "P2002"));
  const Json d = detailed.toJson();
  EXPECT_EQ(d["location"]["location_id"], "L1007");
  EXPECT_EQ(d["attributes"]["gender"], "Male");
  // Only the primary location is written, under "location". The full list and the education are
  // dropped, so the output cannot be fed back to the detail reader, which requires "locations".
  EXPECT_FALSE(d.contains("locations"));
  EXPECT_FALSE(d.contains("education"));
}

TEST(DoctorWriter, PractisingLocationRoundTrips) {
  const Json source = fixtureRecord("doctor-details.json", "provider_id", "P2002")["locations"][0];
  const DoctorLocation l = DoctorLocation::fromJson(source);
  const Json written = l.toJson();
  EXPECT_EQ(keysOf(written),
            (std::vector<std::string>{"npi", "distance", "urls", "specialties", "languages", "insurances", "rating",
                                      "location_id", "epic_department_id", "address", "contact_info", "coordinates",
                                      "flags", "reserve_my_spot", "service_names", "location_type_names",
                                      "geo_location", "service_hours"}));
  // Compares the output of a second trip with that of the first, not with the fixture. It proves
  // that the reader takes back what the writer produces without loss.
  EXPECT_EQ(DoctorLocation::fromJson(written).toJson(), written);
  EXPECT_EQ(written["service_names"], source["service_names"]);
  EXPECT_EQ(written["location_type_names"], source["location_type_names"]);  // order kept, not cleaned
  const DoctorLocation noGeo = DoctorLocation::fromJson(withoutKey(source, "/geo_location"));
  EXPECT_TRUE(noGeo.toJson()["geo_location"].is_null());
}

TEST(DoctorWriter, PartsRoundTrip) {
  const Json detail = fixtureRecord("doctor-details.json", "provider_id", "P2001");
  const DoctorName name = DoctorName::fromJson(detail["name"]);
  EXPECT_EQ(DoctorName::fromJson(name.toJson()), name);
  EXPECT_EQ(keysOf(name.toJson()), (std::vector<std::string>{"whole_name", "first_name", "middle_name", "last_name",
                                                             "suffix", "credentials_abbr"}));
  const DoctorAttributes attributes = DoctorAttributes::fromJson(detail["attributes"]);
  EXPECT_EQ(DoctorAttributes::fromJson(attributes.toJson()), attributes);
  const DoctorContactInfo contact = DoctorContactInfo::fromJson(detail["contact_info"]);
  EXPECT_EQ(DoctorContactInfo::fromJson(contact.toJson()), contact);
  // Compared with the fixture itself, which is stricter than a round trip: the writer may neither
  // add nor omit a key. The fixture must therefore list each key the writer emits.
  EXPECT_EQ(contact.toJson(), detail["contact_info"]);
  const DoctorLocationFlags flags = DoctorLocationFlags::fromJson(detail["flags"]);
  EXPECT_EQ(flags.toJson(), detail["flags"]);
  EXPECT_EQ(flags.toJson().size(), 18u);
  const DoctorEducation education = DoctorEducation::fromJson(detail["education"][1]);
  EXPECT_EQ(education.toJson(), detail["education"][1]);
  // A flag that was never given is written as null and not as false, so the difference survives a
  // round trip.
  EXPECT_TRUE(DoctorLocationFlags{}.toJson()["sees_geriatrics"].is_null());
}

// --- Ordering and lookups ----------------------------------------------------

namespace {

// Sets only what nameCompareTo looks at in the cases below. Leaving out the name gives a doctor
// like those of the list form, with a whole name only.
Doctor doctorNamed(const QString& wholeName, double distance, std::optional<DoctorName> name = std::nullopt) {
  Doctor d;
  d.wholeName = wholeName;
  d.distanceMiles = distance;
  d.name = std::move(name);
  return d;
}

// The arguments follow the order in which compareTo uses them: last, first, middle, then whole
// name.
DoctorName nameOf(std::optional<QString> last, std::optional<QString> first, std::optional<QString> middle,
                  std::optional<QString> whole) {
  DoctorName n;
  n.lastName = std::move(last);
  n.firstName = std::move(first);
  n.middleName = std::move(middle);
  n.wholeName = std::move(whole);
  return n;
}

}  // namespace

// Structured names are compared only when both doctors have one, otherwise the whole names are. On
// a tie the farther doctor sorts first: "Pat Doe" at 12.5 miles against "Pat Doe" at 3.0 gives -1.
// Letter case counts, so "adams" comes after "Baker", because a is 97 and B is 66.
TEST(DoctorOrder, NameCompareTo) {
  struct Case {
    Doctor a;
    Doctor b;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      {doctorNamed("Ann Lee", 1.0), doctorNamed("Bob Lee", 1.0), -1, "whole names"},
      {doctorNamed("Bob Lee", 1.0), doctorNamed("Ann Lee", 1.0), 1, "whole names, reversed"},
      {doctorNamed("adams", 1.0), doctorNamed("Baker", 1.0), 1, "case-sensitive code units"},
      {doctorNamed("Pat Doe", 12.5), doctorNamed("Pat Doe", 3.0), -1, "tie: the farther first"},
      {doctorNamed("Pat Doe", 3.0), doctorNamed("Pat Doe", 12.5), 1, "tie: the nearer second"},
      {doctorNamed("Pat Doe", 3.0), doctorNamed("Pat Doe", 3.0), 0, "equal"},
      {doctorNamed("Zed", 1.0, nameOf("Adams", "Zed", std::nullopt, "Zed Adams")),
       doctorNamed("Amy", 1.0, nameOf("Baker", "Amy", std::nullopt, "Amy Baker")), -1, "structured: last names first"},
      {doctorNamed("Zed", 1.0, nameOf("Adams", "Zed", std::nullopt, "Zed Adams")), doctorNamed("Amy Baker", 1.0), 1,
       "only one structured name: whole names"},
      {doctorNamed("x", 2.0, nameOf("Lee", "Ann", std::nullopt, std::nullopt)),
       doctorNamed("y", 5.0, nameOf("Lee", "Ann", std::nullopt, "Ann Lee")), 1, "structured tie: distance"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.nameCompareTo(c.b), c.expected) << c.why;
}

// A part decides only if both names have it and they differ, otherwise the comparison moves on. In
// the first case the last names tie, Ann has no counterpart, and middle name A sorts before B,
// giving -1 even though the whole name Zed would sort after Abe.
TEST(DoctorOrder, DoctorNameCompareTo) {
  struct Case {
    DoctorName a;
    DoctorName b;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      {nameOf("Lee", std::nullopt, "A", "Zed"), nameOf("Lee", "Ann", "B", "Abe"), -1,
       "first name absent on one side: middle names decide"},
      {nameOf("Lee", "Ann", std::nullopt, "Zed"), nameOf("Lee", "Ann", "B", "Abe"), 1,
       "middle name absent on one side: whole names decide"},
      {nameOf("Lee", "Ann", std::nullopt, std::nullopt), nameOf("Lee", "Ann", std::nullopt, "Abe"), 0,
       "no whole name: equal"},
      {nameOf(std::nullopt, std::nullopt, std::nullopt, "Ann"), nameOf("Lee", std::nullopt, std::nullopt, "Bob"), -1,
       "last name absent on one side: whole names decide"},
      {nameOf("Lee", "Bob", std::nullopt, "A"), nameOf("Lee", "Ann", std::nullopt, "Z"), 1, "first names"},
      {nameOf("Kim", std::nullopt, std::nullopt, "Z"), nameOf("Lee", std::nullopt, std::nullopt, "A"), -1,
       "last names"},
      {DoctorName{}, DoctorName{}, 0, "empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.compareTo(c.b), c.expected) << c.why;
}

TEST(DoctorLookup, FindLocationTakesTheLastMatch) {
  Json detail = fixtureRecord("doctor-details.json", "provider_id", "P2002");
  // L1007 is already the ID of the first location, so the search now has two candidates, and the
  // zip code below tells which one was returned.
  detail["locations"][1]["location_id"] = "L1007";  // two locations with the same ID
  const Doctor d = Doctor::fromDetailJson(detail);
  const auto found = d.findLocation("L1007");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->address.city, "Long Beach");
  EXPECT_EQ(found->address.zipCode, "90807");  // the second one (Bixby Knolls)

  // The capture has to exist before the lookup, because the message is logged during that call. A
  // miss gives an empty result and a log entry, not an exception.
  LogCapture capture;
  EXPECT_FALSE(d.findLocation("L9999"));
  EXPECT_TRUE(capture.logged("Location not found: L9999"));
}

TEST(DoctorLookup, AgesTreatedUseTheOptionsLabels) {
  const SearchOptionsForType options = SearchOptionsForType::fromJson(directoryJson("doctors-options.json"));
  Doctor d = Doctor::fromDetailJson(fixtureRecord("doctor-details.json", "provider_id", "P2001"));
  EXPECT_TRUE(d.hasAgesTreated());
  // The labels come from the options and not from the doctor, which holds only flags. The expected
  // lists also fix the order, from youngest to oldest.
  EXPECT_EQ(d.agesTreated(options), (QStringList{"Adults", "Geriatrics"}));

  d = Doctor::fromDetailJson(fixtureRecord("doctor-details.json", "provider_id", "P2003"));
  EXPECT_EQ(d.agesTreated(options), (QStringList{"Newborns", "Infants & Toddlers", "Children", "Adolescents"}));
  // A flag without a mapping in the options has nothing to show.
  EXPECT_EQ(d.agesTreated(SearchOptionsForType{}), QStringList{});

  Doctor none;
  EXPECT_FALSE(none.hasAgesTreated());
  EXPECT_TRUE(none.agesTreated(options).isEmpty());
}

TEST(DoctorLookup, SmallGetters) {
  struct EducationCase {
    std::optional<QString> type;
    QString icon;
  };
  // The type is searched for the word and letter case is ignored, so "Pediatric RESIDENCY" gets
  // the residency icon. A missing type falls back to the school icon.
  const EducationCase educations[] = {{"Residency", "health_and_safety"},
                                      {"Pediatric RESIDENCY", "health_and_safety"},
                                      {"Fellowship", "medical_services"},
                                      {"Medical School", "school"},
                                      {std::nullopt, "school"}};
  for (const auto& c : educations) {
    DoctorEducation e;
    e.educationType = c.type;
    EXPECT_EQ(e.icon(), c.icon);
  }

  struct ChipCase {
    bool accept, open, video, emr;
    bool chips, offer;
  };
  // The columns are accept, open, video, emr, then the expected chips and offer. Any one of the
  // four flags is enough for chips, but only the first two offer scheduling: video visits alone
  // give chips and no offer.
  const ChipCase chips[] = {{false, false, false, false, false, false},
                            {true, false, false, false, true, true},
                            {false, true, false, false, true, true},
                            {false, false, true, false, true, false},
                            {false, false, false, true, true, false}};
  for (const auto& c : chips) {
    Doctor d;
    d.acceptNewPatients = c.accept;
    d.openScheduling = c.open;
    d.videoVisits = c.video;
    d.usesHealthSystemsEmr = c.emr;
    EXPECT_EQ(d.hasChips(), c.chips);
    EXPECT_EQ(d.offerScheduling(), c.offer);
  }

  Doctor d;
  d.providerId = "42";
  d.wholeName = "Pat Doe";
  // The ID is padded on the left to five characters, so "42" gets three spaces in addition to the
  // one after the colon. An empty ID, as for the location below, leaves five blanks.
  EXPECT_EQ(d.toString(), "id:    42, name: Pat Doe");
  DoctorLocation l;
  EXPECT_EQ(l.toString(), "id:      , name: ");
  EXPECT_FALSE(l.hasLocationName());
}

TEST(DoctorDefaults, PlainConstructor) {
  const Doctor d;
  EXPECT_EQ(d.providerId, "");
  EXPECT_EQ(d.wholeName, "");
  EXPECT_FALSE(d.onMyCareteam || d.acceptNewPatients || d.openScheduling || d.videoVisits || d.isPCP ||
               d.isSpecialist || d.usesHealthSystemsEmr);
  // Present but blank, in contrast to a doctor read without an address. Code that asks only
  // whether the optional is filled sees the two differently.
  ASSERT_TRUE(d.address);
  EXPECT_EQ(*d.address, Address{});
  EXPECT_TRUE(d.locations().isEmpty());
  EXPECT_TRUE(d.education().isEmpty());
  EXPECT_EQ(d.flags(), DoctorLocationFlags{});
  // Empty here, whereas the detail reader gives attributes that are present and blank even when
  // the key is missing.
  EXPECT_FALSE(d.attributes());
  EXPECT_FALSE(d.name);
  EXPECT_FALSE(d.epicProviderId);
  EXPECT_FALSE(d.rating);
  EXPECT_FALSE(d.soonestNewPatient);
  EXPECT_EQ(d.distanceMiles, 0.0);
  // A plain doctor has an empty locations list that can be read, but its location field was never
  // assigned. The contacts() call below still works, so it does not depend on that field being
  // set.
  EXPECT_EQ(unsetError([&] { (void)d.location(); }), "Field 'Doctor.location' has not been initialized.");
  // The contacts of a doctor without a primary location are its own.
  EXPECT_TRUE(d.contacts().isEmpty());
}

TEST(DoctorContacts, DoctorAndPrimaryLocation) {
  const Doctor d = Doctor::fromDetailJson(fixtureRecord("doctor-details.json", "provider_id", "P2001"));
  const Contacts contacts = d.contacts();
  QStringList labels;
  // A contact is labelled by its number type, or by its email type if it has no number type. This
  // flattens the contacts into a list whose order and length can be checked at once.
  for (const Contact& c : contacts.contacts) labels << c.numberType.value_or(c.emailType.value_or(""));
  // The location's fax is the doctor's fax: listed once.
  EXPECT_EQ(labels,
            (QStringList{"Primary", "Cell", "Doctor Office", "Fax", "Primary", "Location", "Office", "E-Mail"}));
}

// --- Formatting ----------------------------------------------------------------

TEST(PhoneFormatter, FormatsNumbersAndLeavesShortTextAlone) {
  struct Case {
    QString text;
    QString expected;
  };
  // A leading +1 and whatever is not a digit are dropped, then the digits are split into three,
  // three and the rest. "1-555-010-0142" keeps its 1, so 15550100142 becomes 155-501-00142.
  // Extension digits join the last group, and exactly six digits leave that group empty, hence
  // "555-010-". In "+1 555" only three digits remain, so the original text is returned, prefix
  // included.
  const Case cases[] = {
      {"+1 (555) 010-0142", "555-010-0142"},
      {"555.010.0142", "555-010-0142"},
      {"1-555-010-0142", "155-501-00142"},  // a leading 1 without the plus stays
      {"(562) 555-0142 ext. 12", "562-555-014212"},
      {"+15625550142", "562-555-0142"},
      {"555010", "555-010-"},
      // Fewer than six digits: shown as it came.
      {"", ""},
      {"555", "555"},
      {"+1 555", "+1 555"},
      {"12345", "12345"},
      {"call us", "call us"},
      {"+1+1+1", "+1+1+1"},
  };
  for (const Case& c : cases) EXPECT_EQ(PhoneFormatter::formatPhoneNumber(c.text), c.expected) << c.text.toStdString();
}

TEST(SoonestTime, ShownInPacificStandardTime) {
  struct Case {
    const char* soonest;
    QString shown;
  };
  // PST is a fixed eight hours behind UTC: 22:30 becomes 2:30 PM, and 07:05 on July 1 becomes
  // 11:05 PM on June 30, which changes the weekday and the date as well.
  const Case cases[] = {
      {"2024-03-05T22:30:00Z", "Tuesday 3/5 2:30 PM"},
      {"2024-07-01T07:05:00Z", "Sunday 6/30 11:05 PM"},  // PST all year: no daylight saving
      {"2024-03-05T14:30:00-08:00", "Tuesday 3/5 2:30 PM"},
  };
  for (const Case& c : cases) {
    const Doctor d = Doctor::fromDetailJson(
        Json{{"provider_id", "P1"}, {"locations", Json::array()}, {"soonest_new_patient", c.soonest}});
    // The zone passed in does not change the text: even with "UTC" the result is PST and equals
    // that of soonestPST().
    EXPECT_EQ(d.soonestAvailable("UTC"), c.shown) << c.soonest;
    EXPECT_EQ(d.soonestPST(), c.shown) << c.soonest;
  }
  EXPECT_EQ(Doctor().soonestPST(), "");
}

namespace {
// Runs with the machine's time zone set to a POSIX TZ value, restored afterwards.
class MachineTimeZone {
 public:
  // Saves the old value, then switches. TZ belongs to the whole process, so other threads must not
  // work with local time while a guard is alive, and nested guards must end in reverse order.
  explicit MachineTimeZone(const char* tz) {
    // The value is copied into a std::string first, because the pointer from getenv may no longer
    // be valid once setenv has run.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again. Without it, functions such as localtime_r may go on using
    // the previous zone.
    tzset();
  }
  // Runs also when a fatal assertion leaves the test early, so a failure does not carry the
  // changed zone into later tests.
  ~MachineTimeZone() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty if TZ was not set at all, in which case the destructor removes the variable. An unset TZ
  // and an empty one are not the same to the C library.
  std::optional<std::string> previous_;
};
}  // namespace

// A soonest time written without a zone is the machine's local time: it is converted to
// PST like one with a zone, never shown with its own fields.
TEST(SoonestTime, WithoutAZoneIsConvertedFromTheMachinesZone) {
  struct Case {
    const char* tz;
    const char* soonest;
    QString shown;
  };
  // In a POSIX TZ value the number is what must be added to local time to reach UTC. EST5 at 17:30
  // is thus 22:30 UTC and 2:30 PM in PST, and JST-9 at 07:30 on March 6 is 22:30 UTC on March 5.
  // EST5 at 03:00 is 08:00 UTC, exactly midnight in PST.
  const Case cases[] = {
      {"EST5", "2024-03-05T17:30:00", "Tuesday 3/5 2:30 PM"},  // 22:30 UTC
      {"UTC0", "2024-03-05T22:30:00", "Tuesday 3/5 2:30 PM"},
      {"EST5", "2024-03-06T03:00:00", "Wednesday 3/6 12:00 AM"},  // across midnight in PST
      {"JST-9", "2024-03-06T07:30:00", "Tuesday 3/5 2:30 PM"},    // ahead of UTC: the day before
      {"PST8", "2024-03-05T14:30:00", "Tuesday 3/5 2:30 PM"},     // already PST: unchanged
  };
  for (const Case& c : cases) {
    // Created before the doctor is read and kept to the end of the pass, so parsing and formatting
    // both see the same zone. It is restored before the next case sets its own.
    MachineTimeZone zone(c.tz);
    const Doctor d = Doctor::fromDetailJson(
        Json{{"provider_id", "P1"}, {"locations", Json::array()}, {"soonest_new_patient", c.soonest}});
    ASSERT_TRUE(d.soonestNewPatient);
    // Confirms that text without a zone was taken as local time. Had it been read as UTC, the UTC0
    // case would still pass and hide the mistake.
    ASSERT_EQ(d.soonestNewPatient->timeSpec(), Qt::LocalTime) << c.soonest;
    // Some locale data puts a narrow no-break space, U+202F, before AM or PM. It is replaced by a
    // plain space so that the expected texts match either way.
    EXPECT_EQ(d.soonestPST().replace(QChar(0x202F), ' '), c.shown) << c.tz << " " << c.soonest;
  }
}
