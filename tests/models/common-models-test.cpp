/*
 * Checks the small records that doctors, locations and services share: how they are read from
 * JSON, written back, compared and turned into text, and which message a faulty document gives.
 * Many tests are tables of input and expected result, with the input printed or the message
 * compared so that a failing row can be told apart. The reading rules are strict and the same for
 * the records tried here: an absent or null optional key gives no value, a wrong type is an error
 * that names its path, and an integer may stand for a real but not the reverse. The last part
 * covers contact lists, which are put together from a doctor's and a location's details without
 * repeating an entry.
 */
#include "directory-support.h"

#include "models/common-models.h"
#include "models/search-base-model.h"
#include "models/search-doctors-model.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;
using namespace corvane::testing;

// --- Address ---------------------------------------------------------------

TEST(Address, LocationNameFallsBackToName) {
  struct Case {
    const char* json;
    std::optional<QString> expected;
  };
  // "location_name" wins when both are there. A null counts as absent, so the third row falls
  // through to "name"; with neither, the field has no value and is not an empty text.
  const Case cases[] = {
      {R"({"location_name": "Bixby Knolls", "name": "Other"})", "Bixby Knolls"},
      {R"({"name": "Naples"})", "Naples"},
      {R"({"location_name": null, "name": "Naples"})", "Naples"},
      {R"({"location_name": null})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    const Address a = Address::fromJson(Json::parse(c.json));
    EXPECT_EQ(a.locationName, c.expected) << c.json;
  }
  // The writer puts the name under "location_name" and writes no "name".
  const Json written = Address::fromJson(Json::parse(R"({"name": "Naples"})")).toJson();
  EXPECT_EQ(written["location_name"], "Naples");
  EXPECT_FALSE(written.contains("name"));
}

TEST(Address, WriterWritesLocationKeysOnlyWithALocationId) {
  // The order is part of the check: it is the order in which the writer puts the keys.
  const std::vector<std::string> eight = {"location_name", "address",    "address_line1", "address_line2",
                                          "city",          "state_code", "zip_code",      "location_directions"};
  // Only the city is set, yet all eight keys are expected: the writer does not skip fields without
  // a value.
  Address plain;
  plain.city = "Long Beach";
  EXPECT_EQ(keysOf(plain.toJson()), eight);

  Address withId = plain;
  withId.locationId = "L1001";
  std::vector<std::string> ten = eight;
  // The two location keys come after the eight others and depend on locationId alone. The count is
  // written even when it is unset, then as null.
  ten.push_back("location_id");
  ten.push_back("total_location_count");
  const Json j = withId.toJson();
  EXPECT_EQ(keysOf(j), ten);
  EXPECT_TRUE(j["total_location_count"].is_null());

  withId.totalLocationCount = 4;
  EXPECT_EQ(withId.toJson()["total_location_count"], 4);
}

TEST(Address, RoundTripsThroughItsWriter) {
  const Json source = fixtureRecord("locations.json", "location_id", "L1001")["address"];
  Address a = Address::fromJson(source);
  // Needed for the round trip: without a location id the writer leaves out the count as well, and
  // the 3 set on the next line would be lost on the way.
  a.locationId = "L1001";
  a.totalLocationCount = 3;
  EXPECT_EQ(Address::fromJson(a.toJson()), a);
  // Also compares the JSON, so writing, reading and writing again must give the same document.
  EXPECT_EQ(a.toJson(), Address::fromJson(a.toJson()).toJson());
}

TEST(Address, MultilineAndOneLineText) {
  struct Case {
    const char* json;
    bool includeName;
    QString multiline;
    QString oneLine;
  };
  // Both texts leave out parts that are absent or empty, together with their separators. The comma
  // stands only between city and state: "Long Beach, CA 90807", but "Long Beach 90807" without a
  // state. The one-line text never has the location name, so an address with only a name gives an
  // empty text there. The keys "address" and "location_directions" are in neither text.
  const Case cases[] = {
      {R"({"location_name": "Clinic", "address_line1": "3800 Atlantic Ave", "address_line2": "Suite 200",
           "city": "Long Beach", "state_code": "CA", "zip_code": "90807"})",
       true, "Clinic\n3800 Atlantic Ave\nSuite 200\nLong Beach, CA 90807",
       "3800 Atlantic Ave, Suite 200, Long Beach, CA 90807"},
      {R"({"location_name": "Clinic", "address_line1": "3800 Atlantic Ave", "city": "Long Beach", "state_code": "CA",
           "zip_code": "90807"})",
       false, "3800 Atlantic Ave\nLong Beach, CA 90807", "3800 Atlantic Ave, Long Beach, CA 90807"},
      {R"({"city": "Long Beach", "zip_code": "90807"})", true, "Long Beach 90807", "Long Beach 90807"},
      {R"({"state_code": "CA"})", true, "CA", "CA"},
      {R"({"zip_code": "90807"})", true, "90807", "90807"},
      {R"({"location_name": "", "address_line1": "", "city": "Long Beach"})", true, "Long Beach", "Long Beach"},
      {R"({"location_name": "Clinic"})", true, "Clinic", ""},
      {R"({"address": "455 E Ocean Blvd", "location_directions": "https://maps.example.com"})", true, "", ""},
      {R"({})", true, "", ""},
  };
  for (const Case& c : cases) {
    const Address a = Address::fromJson(Json::parse(c.json));
    EXPECT_EQ(a.toStringMultiline(c.includeName), c.multiline) << c.json;
    EXPECT_EQ(a.toString(), c.oneLine) << c.json;
  }
}

TEST(Address, HasData) {
  struct Case {
    const char* json;
    bool expected;
  };
  // A name or a second address line alone is not enough, and an empty text does not count as data.
  // "address" and "location_directions" do count although toString uses neither, so an address
  // that has data can still give an empty text.
  const Case cases[] = {
      {R"({"location_name": "Clinic", "address_line2": "Suite 200"})", false},
      {R"({"address": ""})", false},
      {R"({})", false},
      {R"({"address": "455 E Ocean Blvd"})", true},
      {R"({"address_line1": "455 E Ocean Blvd"})", true},
      {R"({"city": "Long Beach"})", true},
      {R"({"state_code": "CA"})", true},
      {R"({"zip_code": "90802"})", true},
      {R"({"location_directions": "https://maps.example.com"})", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Address::fromJson(Json::parse(c.json)).hasData(), c.expected) << c.json;
}

// --- Small records ----------------------------------------------------------

TEST(CommonRecords, WholeNumbersReadAsRealsButRealsNeverAsIntegers) {
  // An integer where a real is read is taken as that real.
  const StarRating rating = StarRating::fromJson(Json::parse(R"({"average": 4, "count": 12})"));
  // Fatal because the next line reads the value out of the optional.
  ASSERT_TRUE(rating.average);
  EXPECT_DOUBLE_EQ(*rating.average, 4.0);
  EXPECT_EQ(rating.count, 12);
  const LocationCoordinates c =
      LocationCoordinates::fromJson(Json::parse(R"({"longitude": -118, "latitude": 33.78091})"));
  EXPECT_DOUBLE_EQ(*c.longitude, -118.0);
  const MongoGeoLocation g =
      MongoGeoLocation::fromJson(Json::parse(R"({"type": "Point", "coordinates": [-118, 33.5]})"));
  // A list may mix both kinds of number; each element is converted on its own, so -118 becomes
  // -118.0.
  EXPECT_EQ(*g.coordinates, (QList<double>{-118.0, 33.5}));

  // A real where an integer is read fails, naming the key.
  struct Case {
    // The read is kept as a function, so that it runs inside readError, which hands back the
    // message of the error it throws.
    std::function<void()> read;
    std::string message;
  };
  // The JSON type decides and not the value: 12.0 is refused for a count just like 4.5, although
  // it is a whole number. 99999999999 has the right type but is larger than a 32-bit integer can
  // hold (2147483647), so it gives a range error and is not cut short.
  const Case cases[] = {
      {[] { StarRating::fromJson(Json::parse(R"({"count": 12.0})")); },
       "StarRating.count: type must be integer, but is real number"},
      {[] { StarRating::fromJson(Json::parse(R"({"count": 4.5})")); },
       "StarRating.count: type must be integer, but is real number"},
      {[] { Address::fromJson(Json::parse(R"({"total_location_count": 2.0})")); },
       "Address.total_location_count: type must be integer, but is real number"},
      {[] { StarRating::fromJson(Json::parse(R"({"count": 99999999999})")); },
       "StarRating.count: integer out of range: 99999999999"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.read), c.message);
}

TEST(CommonRecords, KeysOfTheWrongTypeFailNamingTheKey) {
  struct Case {
    std::function<void()> read;
    std::string message;
  };
  // A message is made of the record, the key, the type wanted and the type found. A position in a
  // list is added in brackets, counted from 0, and a document that is no object at all has no key
  // to name. For a record inside another the path starts at the outer one: a bad coordinate reads
  // "LocationPointer.geo_location.coordinates[1]" and does not mention MongoGeoLocation. Numbers
  // are not turned into text, so a city or an id given as a number is an error.
  const Case cases[] = {
      {[] { Address::fromJson(Json::parse(R"({"city": 90807})")); },
       "Address.city: type must be string, but is number"},
      {[] { Address::fromJson(Json::parse(R"({"location_name": 1})")); },
       "Address.location_name: type must be string, but is number"},
      {[] { Address::fromJson(Json::parse(R"({"name": true})")); },
       "Address.name: type must be string, but is boolean"},
      {[] { Address::fromJson(Json::parse(R"(["Long Beach"])")); }, "Address: type must be object, but is array"},
      {[] { StarRating::fromJson(Json::parse(R"({"average": "4.5"})")); },
       "StarRating.average: type must be number, but is string"},
      {[] { ProviderURLs::fromJson(Json::parse(R"({"page_url": {}})")); },
       "ProviderURLs.page_url: type must be string, but is object"},
      {[] { ProviderURLs::fromJson(Json::parse(R"({"photo_profile_url": 3})")); },
       "ProviderURLs.photo_profile_url: type must be string, but is number"},
      {[] { MongoGeoLocation::fromJson(Json::parse(R"({"coordinates": [-118.2, "33.7"]})")); },
       "MongoGeoLocation.coordinates[1]: type must be number, but is string"},
      {[] { MongoGeoLocation::fromJson(Json::parse(R"({"coordinates": {"x": 1}})")); },
       "MongoGeoLocation.coordinates: type must be array, but is object"},
      {[] { MongoGeoLocation::fromJson(Json::parse(R"({"type": 7})")); },
       "MongoGeoLocation.type: type must be string, but is number"},
      {[] { LocationCoordinates::fromJson(Json::parse(R"({"latitude": "33.7"})")); },
       "LocationCoordinates.latitude: type must be number, but is string"},
      {[] { LocationPointer::fromJson(Json::parse(R"({"geo_location": "Point"})")); },
       "LocationPointer.geo_location: type must be object, but is string"},
      {[] { LocationPointer::fromJson(Json::parse(R"({"geo_location": {"coordinates": [1, false]}})")); },
       "LocationPointer.geo_location.coordinates[1]: type must be number, but is boolean"},
      {[] { LocationPointer::fromJson(Json::parse(R"({"address": ["x"]})")); },
       "LocationPointer.address: type must be string, but is array"},
      {[] { ServicePointer::fromJson(Json::parse(R"({"service_type_code": 12})")); },
       "ServicePointer.service_type_code: type must be string, but is number"},
      {[] { ExternalId::fromJson(Json::parse(R"({"external_id": 1410010098})")); },
       "ExternalId.external_id: type must be string, but is number"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.read), c.message);
}

// One document serves all the records: each picks its own keys and ignores the others. Keys that a
// record knows but the document lacks, such as "latitude", must not make the read fail either.
TEST(CommonRecords, AbsentAndNullKeysGiveNoValue) {
  const Json nulls = Json::parse(R"({"average": null, "count": null, "website_url": null, "coordinates": null,
                                     "geo_location": null, "longitude": null})");
  const StarRating r = StarRating::fromJson(nulls);
  EXPECT_FALSE(r.average);
  EXPECT_FALSE(r.count);
  EXPECT_FALSE(ProviderURLs::fromJson(nulls).websiteUrl);
  EXPECT_FALSE(MongoGeoLocation::fromJson(nulls).coordinates);
  EXPECT_FALSE(LocationCoordinates::fromJson(nulls).longitude);
  EXPECT_FALSE(LocationPointer::fromJson(nulls).geoLocation);
}

// The sources have their keys in another order than the writers, or lack some, so the expected
// lists show the writers' own order and not that of the input.
TEST(CommonRecords, WritersKeepTheirKeyOrderAndRoundTrip) {
  const Json urls =
      Json::parse(R"({"page_url": "p", "video_profile_url": "v", "photo_profile_url": "f", "website_url": "w"})");
  const ProviderURLs u = ProviderURLs::fromJson(urls);
  EXPECT_EQ(keysOf(u.toJson()),
            (std::vector<std::string>{"website_url", "photo_profile_url", "video_profile_url", "page_url"}));
  EXPECT_EQ(ProviderURLs::fromJson(u.toJson()), u);

  // "service_type_code" is missing from the source and "website_url" is null; the writer puts both
  // keys in all the same.
  const ServicePointer s =
      ServicePointer::fromJson(Json::parse(R"({"name": "MRI", "service_id": "S1", "website_url": null})"));
  EXPECT_EQ(keysOf(s.toJson()), (std::vector<std::string>{"service_id", "service_type_code", "name", "website_url"}));
  EXPECT_EQ(ServicePointer::fromJson(s.toJson()), s);

  const ExternalId e = ExternalId::fromJson(Json::parse(R"({"external_id": "D10010", "external_id_type": "EPIC"})"));
  EXPECT_EQ(keysOf(e.toJson()), (std::vector<std::string>{"external_id_type", "external_id"}));
  EXPECT_EQ(ExternalId::fromJson(e.toJson()), e);

  const StarRating r = StarRating::fromJson(Json::parse(R"({"count": 3, "average": 4.5})"));
  EXPECT_EQ(keysOf(r.toJson()), (std::vector<std::string>{"average", "count"}));
  // The kind of number matters for reading back: a count written as 3.0 would be refused by the
  // reader, which takes only integers there.
  EXPECT_TRUE(r.toJson()["average"].is_number_float());
  EXPECT_TRUE(r.toJson()["count"].is_number_integer());
  EXPECT_EQ(StarRating::fromJson(r.toJson()), r);

  const LocationCoordinates c =
      LocationCoordinates::fromJson(Json::parse(R"({"latitude": 33.8, "longitude": -118.2})"));
  EXPECT_EQ(keysOf(c.toJson()), (std::vector<std::string>{"longitude", "latitude"}));
  EXPECT_EQ(LocationCoordinates::fromJson(c.toJson()), c);
}

// A null "geo_location" gives no point, and the writer keeps the key and writes null again, so the
// set of keys does not depend on whether there is a point.
TEST(CommonRecords, LocationPointerGeoPoint) {
  const LocationPointer none = LocationPointer::fromJson(Json::parse(R"({"location_id": "L1", "geo_location": null})"));
  EXPECT_FALSE(none.geoLocation);
  const Json written = none.toJson();
  EXPECT_EQ(keysOf(written),
            (std::vector<std::string>{"location_id", "location_name", "website_url", "address", "geo_location"}));
  EXPECT_TRUE(written["geo_location"].is_null());

  const Json source = fixtureRecord("location-details.json", "location_id", "L1007")["associated_locations"][0];
  const LocationPointer p = LocationPointer::fromJson(source);
  // Fatal because the checks after it look inside the point.
  ASSERT_TRUE(p.geoLocation);
  EXPECT_EQ(p.geoLocation->type, "Point");
  EXPECT_EQ(p.geoLocation->coordinates->size(), 2);
  // Stronger than the comparison of two records on the next line: the written JSON must equal the
  // source itself, so a key that the reader drops would show here.
  EXPECT_EQ(p.toJson(), source);
  EXPECT_EQ(LocationPointer::fromJson(p.toJson()), p);
}

// Without a photo the result is an empty text, so callers need not test for a missing value. A
// photo address comes back unchanged.
TEST(CommonRecords, ProxyPhotoUrl) {
  EXPECT_EQ(ProviderURLs{}.proxyPhotoProfileURL(), "");
  ProviderURLs u;
  u.photoProfileUrl = "https://photos.corvane.example/p.jpg";
  EXPECT_EQ(u.proxyPhotoProfileURL(), "https://photos.corvane.example/p.jpg");
}

// --- Reading errors and unset fields ---------------------------------------

TEST(JsonReading, NestedErrorsNameThePathFromTheOuterRecord) {
  // A complete doctor record. Each check below works on a copy with one place changed, given as a
  // path such as "/locations/1/coordinates", so the faults do not add up.
  const Json doctor = fixtureRecord("doctor-details.json", "provider_id", "P2002");
  // The path in the message leads from the outer record down to the key, with list positions
  // counted from 0: "locations[1]" is the second location. When an entry itself has the wrong
  // type, as in the third check, the path ends at that entry.
  EXPECT_EQ(readError([&] { Doctor::fromDetailJson(withoutKey(doctor, "/locations/1/coordinates")); }),
            "Doctor.locations[1].coordinates: required key is missing");
  EXPECT_EQ(readError([&] { Doctor::fromDetailJson(withValue(doctor, "/locations/0/address/city", 5)); }),
            "Doctor.locations[0].address.city: type must be string, but is number");
  EXPECT_EQ(readError([&] { Doctor::fromDetailJson(withValue(doctor, "/locations/1", "L1001")); }),
            "Doctor.locations[1]: type must be object, but is string");

  // The error also carries its parts separately, so a caller can use the path without taking the
  // message apart. 2011.0 fails because it is a real number, even though its value is whole.
  try {
    Doctor::fromDetailJson(withValue(doctor, "/education/2/year_graduated", 2011.0));
    FAIL() << "no error";
  } catch (const JsonReadError& e) {
    EXPECT_EQ(e.record(), "Doctor");
    EXPECT_EQ(e.path(), "education[2].year_graduated");
    EXPECT_EQ(e.detail(), "type must be integer, but is real number");
  }
}

TEST(JsonReading, UnsetFieldsFailNamingTheField) {
  // The name given here is used for the error text; a field read before it is set throws an error
  // with that name and does not hand out an empty list.
  LateField<QList<int>> unset("Doctor.locations");
  EXPECT_FALSE(unset.isSet());
  try {
    (void)unset();
    FAIL() << "no error";
  } catch (const UnsetFieldError& e) {
    EXPECT_STREQ(e.what(), "Field 'Doctor.locations' has not been initialized.");
  }
  unset = QList<int>{1, 2};
  EXPECT_TRUE(unset.isSet());
  EXPECT_EQ(unset().size(), 2);
  // After a reset the field is as if it had never been set, so reading it throws again, through
  // get() as well as through the call operator.
  unset.reset();
  EXPECT_THROW((void)unset.get(), UnsetFieldError);
}

// --- Contacts ----------------------------------------------------------------

namespace {

// A contact cut down to what the list tests compare, with phone and e-mail entries in one form.
struct ContactRow {
  QString label;  // numberType or emailType
  QString value;  // number or address
};

// Reads the optional fields without testing them, so it suits only contacts with both a label and
// a value. Phone contacts taken into a Contacts list have both, since addPhoneContact refuses one
// without the other.
std::vector<ContactRow> rows(const QList<Contact>& contacts) {
  std::vector<ContactRow> out;
  for (const Contact& c : contacts) {
    if (c.type == ContactType::phone)
      out.push_back({*c.numberType, *c.phoneNumber});
    else
      out.push_back({*c.emailType, *c.emailAddress});
  }
  return out;
}

// Lets EXPECT_EQ compare whole vectors of rows, order included.
bool operator==(const ContactRow& a, const ContactRow& b) { return a.label == b.label && a.value == b.value; }
// Found by GoogleTest through the type's namespace; without it a failed comparison would show the
// rows as raw bytes.
void PrintTo(const ContactRow& r, std::ostream* os) { *os << r.label.toStdString() << "=" << r.value.toStdString(); }

}  // namespace

// The doctor's entries come first, then those of the location. A number that is already in the
// list is skipped and keeps its first label: the location's 562-555-0102 does not appear again as
// an office number, as it already stands there as "Doctor Office". The alternate number is listed
// under its own type, "Cell".
TEST(Contacts, ListsDoctorThenLocationWithoutRepeats) {
  DoctorContactInfo doctor;
  doctor.phoneNumber = "562-555-0101";
  doctor.phoneNumberAlt = "562-555-0143";
  doctor.phoneNumberAltType = "Cell";
  doctor.providerPhoneNumber = "562-555-0102";
  doctor.faxNumber = "562-555-0104";
  doctor.emailAddress = "doctor@tallowmere.example";  // not listed
  LocationContactInfo location;
  location.phoneNumber = "562-555-0101";  // already listed as the doctor's primary number
  location.locationPhoneNumber = "562-555-0110";
  location.officePhoneNumber = "562-555-0102";  // already listed
  location.apptPhoneNumber = "562-555-0199";    // not listed
  location.faxNumber = "562-555-0104";          // already listed
  location.emailAddress = "clinic@tallowmere.example";

  const Contacts contacts(&doctor, &location, 10);
  const std::vector<ContactRow> expected = {
      {"Primary", "562-555-0101"}, {"Cell", "562-555-0143"},     {"Doctor Office", "562-555-0102"},
      {"Fax", "562-555-0104"},     {"Location", "562-555-0110"}, {"E-Mail", "clinic@tallowmere.example"},
  };
  EXPECT_EQ(rows(contacts.contacts), expected);
}

// An entry needs its value, and a phone entry its label too; one that lacks them is left out
// without an error. Either source may be a null pointer.
TEST(Contacts, SkipsMissingValuesAndUnlabelledAlternateNumbers) {
  DoctorContactInfo doctor;
  doctor.phoneNumberAlt = "562-555-0143";  // no label: not listed
  const Contacts onlyAlt(&doctor, nullptr);
  EXPECT_TRUE(onlyAlt.isEmpty());
  EXPECT_TRUE(Contacts().isEmpty());

  Contacts contacts;
  // The add methods return whether the entry was taken, so false stands for a missing part as well
  // as for a repeat.
  EXPECT_FALSE(contacts.addPhoneContact(std::nullopt, QString("Primary")));
  EXPECT_FALSE(contacts.addPhoneContact(QString("1"), std::nullopt));
  EXPECT_FALSE(contacts.addEmailContact(std::nullopt));
  EXPECT_TRUE(contacts.addPhoneContact(QString("562 555 0101"), QString("Primary")));
  // Compared as texts: another spelling of the same number is another entry.
  EXPECT_TRUE(contacts.addPhoneContact(QString("562-555-0101"), QString("Location")));
  // Refused although its label is new: the number alone decides whether an entry is a repeat.
  EXPECT_FALSE(contacts.addPhoneContact(QString("562-555-0101"), QString("Office")));
  EXPECT_TRUE(contacts.addEmailContact(QString("a@b.example")));
  EXPECT_FALSE(contacts.addEmailContact(QString("a@b.example")));
  // A phone entry and an e-mail entry with the same text are different entries.
  EXPECT_TRUE(contacts.addEmailContact(QString("562-555-0101")));
  // The four are the two spellings of the phone number and the two e-mail entries; the refused
  // calls must not have added anything.
  EXPECT_EQ(contacts.contacts.size(), 4);
}

TEST(Contacts, DisplayListDropsFaxesOnlyWhenItMustShorten) {
  struct Case {
    std::vector<std::pair<QString, QString>> phones;  // label, number
    std::vector<QString> shown;
  };
  // Up to three entries are shown as they are, a fax included. With more, all faxes go first and
  // the rest is cut to three. In the third row four entries lose two faxes, so two are shown; a
  // fax is not put back to fill the free place.
  const Case cases[] = {
      {{{"Primary", "1"}, {"Location", "2"}, {"Fax", "3"}}, {"Primary", "Location", "Fax"}},
      {{{"Primary", "1"}, {"Fax", "2"}, {"Location", "3"}, {"Office", "4"}}, {"Primary", "Location", "Office"}},
      {{{"Primary", "1"}, {"Fax", "2"}, {"Location", "3"}, {"Fax", "4"}}, {"Primary", "Location"}},
      {{{"Primary", "1"}, {"Location", "2"}, {"Office", "3"}, {"Cell", "4"}, {"Fax", "5"}},
       {"Primary", "Location", "Office"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    Contacts contacts;
    // The numbers within a row must differ, because a repeated one would be refused and the row
    // would test a shorter list.
    for (const auto& [label, number] : c.phones) contacts.addPhoneContact(number, label);
    std::vector<QString> shown;
    for (const Contact& contact : contacts.displayContacts()) shown.push_back(*contact.numberType);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(Contacts, ContactNeedsANumberOrAnAddress) {
  try {
    // The declaration itself is the test: a contact made with neither a number nor an address
    // throws in its constructor.
    Contact none;
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid contact");
  }
  const Contact fax(QString("562-555-0104"), QString("Fax"));
  EXPECT_TRUE(fax.isFax());
  // The label is compared exactly, so "fax" in small letters is not a fax.
  EXPECT_FALSE(Contact(QString("1"), QString("fax")).isFax());
  // With no number and an address the contact becomes an e-mail entry, and an e-mail entry is no
  // fax even when its label says "Fax".
  const Contact mail(std::nullopt, std::nullopt, QString("a@b.example"), QString("Fax"));
  EXPECT_EQ(mail.type, ContactType::email);
  EXPECT_FALSE(mail.isFax());
}
