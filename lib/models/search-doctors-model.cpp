/*
 * Turns the directory's JSON into doctor records and back, and works out what is asked of them:
 * name order, a practising location by ID, the soonest appointment text, the age groups treated.
 * Plain parts go through key tables shared by reading and writing, while locations and doctors are
 * read key by key because they need fallbacks and derived values. A doctor has two readers: the
 * list one leaves the detail fields unset, and the detail one fills them and copies the first
 * location and some flags up into the doctor. Code using those fields must know which form it
 * holds or test isSet first.
 */
#include "search-doctors-model.h"

#include "models/search-options-model.h"
#include "utilities/app-log.h"
#include "utilities/extensions.h"

#include <stdexcept>

namespace corvane {

// ---------------------------------------------------------------------------
// Date-times
// ---------------------------------------------------------------------------

std::optional<QDateTime> readDirectoryDateTime(const JsonFields& f, std::string_view key) {
  // A missing text ends here with none, so the parser below sees only text that was really sent.
  const std::optional<QString> text = f.optString(key);
  if (!text) return std::nullopt;
  try {
    // The parser reports bad text with std::invalid_argument. It is turned into the reader's own
    // failure, so a caller handles one kind of error and learns the key and the offending text.
    return parseIso8601(*text);
  } catch (const std::invalid_argument&) {
    f.fail(key, "Invalid date format", text->toStdString());
  }
}

Json directoryDateTimeToJson(const std::optional<QDateTime>& time) {
  return time ? Json(toIso8601String(*time).toStdString()) : Json(nullptr);
}

namespace {

// Reduces the comparison to exactly -1, 0 or 1, since QString::compare promises only the sign.
// Case counts and the order is by character code, not by locale: "Zed" comes before "adams"
// because Z is 90 and a is 97.
int compareTexts(const QString& a, const QString& b) {
  const int c = QString::compare(a, b, Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A NaN is neither less nor greater, so it compares as equal to any number and gives 0.
int compareReals(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Pads on the left and never cuts: with width 5, "42" gets three spaces in front, while a
// seven-character text comes back whole.
QString padLeft(const QString& text, int width) { return text.rightJustified(width, QLatin1Char(' ')); }

}  // namespace

// ---------------------------------------------------------------------------
// Parts of a doctor
// ---------------------------------------------------------------------------

namespace {

// Each table pairs a JSON key with a member and serves both readRecord and writeRecord, so the two
// directions cannot drift apart. A member added to the class but not to its table is neither read
// nor written.
constexpr auto doctorNameKeys =
    std::tuple(recordKey("whole_name", &DoctorName::wholeName), recordKey("first_name", &DoctorName::firstName),
               recordKey("middle_name", &DoctorName::middleName), recordKey("last_name", &DoctorName::lastName),
               recordKey("suffix", &DoctorName::suffix), recordKey("credentials_abbr", &DoctorName::credentialsAbbr));
constexpr auto doctorAttributesKeys = std::tuple(
    recordKey("bio_html", &DoctorAttributes::bioHtml),
    recordKey("areas_of_interest", &DoctorAttributes::areasOfInterest), recordKey("gender", &DoctorAttributes::gender),
    recordKey("medicare_number", &DoctorAttributes::medicareNumber),
    recordKey("medicaid_number", &DoctorAttributes::medicaidNumber),
    recordKey("phone_number", &DoctorAttributes::phoneNumber), recordKey("city", &DoctorAttributes::city));
constexpr auto doctorContactInfoKeys =
    std::tuple(recordKey("phone_number", &DoctorContactInfo::phoneNumber),
               recordKey("phone_number_alt", &DoctorContactInfo::phoneNumberAlt),
               recordKey("phone_number_alt_type", &DoctorContactInfo::phoneNumberAltType),
               recordKey("provider_phone_number", &DoctorContactInfo::providerPhoneNumber),
               recordKey("fax_number", &DoctorContactInfo::faxNumber),
               recordKey("email_address", &DoctorContactInfo::emailAddress));
constexpr auto doctorEducationKeys = std::tuple(recordKey("education_type", &DoctorEducation::educationType),
                                                recordKey("school_name", &DoctorEducation::schoolName),
                                                recordKey("year_graduated", &DoctorEducation::yearGraduated));
constexpr auto doctorLocationServiceHoursKeys =
    std::tuple(recordKey("service_type_name", &DoctorLocationServiceHours::serviceTypeName),
               recordKey("is_open_hours", &DoctorLocationServiceHours::isOpenHours),
               recordKey("description", &DoctorLocationServiceHours::description));

}  // namespace

DoctorName DoctorName::fromJson(const Json& json) { return readRecord(json, "DoctorName", doctorNameKeys); }

Json DoctorName::toJson() const { return writeRecord(*this, doctorNameKeys); }

int DoctorName::compareTo(const DoctorName& other) const {
  // The parts are tried in order of weight, and the first difference decides. Smith, Ann against
  // Smith, Bob ties on the last name and is settled by the first name with -1.
  for (auto part : {&DoctorName::lastName, &DoctorName::firstName, &DoctorName::middleName}) {
    const auto& mine = this->*part;
    const auto& theirs = other.*part;
    // A part that either side lacks is passed over rather than sorted first or last, so the next
    // part decides.
    if (mine && theirs) {
      const int c = compareTexts(*mine, *theirs);
      if (c != 0) return c;
    }
  }
  // Reached when no shared part differs. Without a whole name on both sides there is nothing left
  // to compare, and the names count as equal.
  if (!wholeName || !other.wholeName) return 0;
  return compareTexts(*wholeName, *other.wholeName);
}

DoctorAttributes DoctorAttributes::fromJson(const Json& json) {
  return readRecord(json, "DoctorAttributes", doctorAttributesKeys);
}

Json DoctorAttributes::toJson() const { return writeRecord(*this, doctorAttributesKeys); }

DoctorContactInfo DoctorContactInfo::fromJson(const Json& json) {
  return readRecord(json, "DoctorContactInfo", doctorContactInfoKeys);
}

Json DoctorContactInfo::toJson() const { return writeRecord(*this, doctorContactInfoKeys); }

DoctorEducation DoctorEducation::fromJson(const Json& json) {
  return readRecord(json, "DoctorEducation", doctorEducationKeys);
}

Json DoctorEducation::toJson() const { return writeRecord(*this, doctorEducationKeys); }

QString DoctorEducation::icon() const {
  // Lower case makes the searches below ignore case, and a missing type becomes an empty text,
  // which matches neither word and ends at the school icon.
  const QString type = educationType.value_or(QString()).toLower();
  // Residency is tested first, so a type naming both a residency and a fellowship gets the
  // residency icon.
  if (type.contains(QLatin1String("residency"))) return QStringLiteral("health_and_safety");
  if (type.contains(QLatin1String("fellowship"))) return QStringLiteral("medical_services");
  return QStringLiteral("school");
}

namespace {
// The eighteen flags with their keys, in their order.
struct FlagKey {
  // A pointer to member lets one loop read or write the flags of whichever object it is applied
  // to, so fromJson and toJson need no line per flag.
  std::optional<bool> DoctorLocationFlags::*field;
  const char* key;
};
constexpr FlagKey kFlagKeys[] = {
    {&DoctorLocationFlags::acceptNewPatients, "accept_new_patients"},
    {&DoctorLocationFlags::openScheduling, "open_scheduling"},
    {&DoctorLocationFlags::directScheduling, "direct_scheduling"},
    {&DoctorLocationFlags::videoVisits, "video_visits"},
    {&DoctorLocationFlags::tytocareVisits, "tytocare_visits"},
    {&DoctorLocationFlags::isPcp, "is_pcp"},
    {&DoctorLocationFlags::isSpecialist, "is_specialist"},
    {&DoctorLocationFlags::usesHealthSystemsEmr, "uses_health_systems_emr"},
    {&DoctorLocationFlags::hasVideoProfile, "has_video_profile"},
    {&DoctorLocationFlags::acceptWalkIns, "accept_walk_ins"},
    {&DoctorLocationFlags::onsiteImaging, "onsite_imaging"},
    {&DoctorLocationFlags::onsiteLabDraws, "onsite_lab_draws"},
    {&DoctorLocationFlags::seesNewborns, "sees_newborns"},
    {&DoctorLocationFlags::seesInfantsToddlers, "sees_infants_toddlers"},
    {&DoctorLocationFlags::seesChildren, "sees_children"},
    {&DoctorLocationFlags::seesAdolescents, "sees_adolescents"},
    {&DoctorLocationFlags::seesAdults, "sees_adults"},
    {&DoctorLocationFlags::seesGeriatrics, "sees_geriatrics"},
};
}  // namespace

DoctorLocationFlags DoctorLocationFlags::fromJson(const Json& json) {
  JsonFields f(json, "DoctorLocationFlags");
  DoctorLocationFlags flags;
  // The flags stay optional: one that was not sent remains empty and can be told from one sent as
  // false.
  for (const FlagKey& k : kFlagKeys) flags.*(k.field) = f.optBool(k.key);
  return flags;
}

Json DoctorLocationFlags::toJson() const {
  Json j = Json::object();
  // The key of an empty flag is written too, so the object has the same set of keys for each
  // record.
  for (const FlagKey& k : kFlagKeys) j[k.key] = toJsonValue(this->*(k.field));
  return j;
}

bool DoctorLocationFlags::hasAgesTreated() const {
  // An empty age flag counts as false, so a record that says nothing about ages has none treated.
  for (const auto& flag :
       {seesNewborns, seesInfantsToddlers, seesChildren, seesAdolescents, seesAdults, seesGeriatrics})
    if (flag.value_or(false)) return true;
  return false;
}

DoctorLocationServiceHours DoctorLocationServiceHours::fromJson(const Json& json) {
  return readRecord(json, "DoctorLocationServiceHours", doctorLocationServiceHoursKeys);
}

Json DoctorLocationServiceHours::toJson() const { return writeRecord(*this, doctorLocationServiceHoursKeys); }

// ---------------------------------------------------------------------------
// DoctorLocation
// ---------------------------------------------------------------------------

DoctorLocation DoctorLocation::fromJson(const Json& json) {
  JsonFields f(json, "DoctorLocation");
  DoctorLocation l;
  // A practising location is not a search hit of its own, so no keyword is handed on to the common
  // keys.
  l.readCommonKeys(f, std::nullopt);
  l.locationId = f.optString("location_id");
  l.epicDepartmentId = f.optString("epic_department_id");
  // Absent parts become empty records, which lets later code use address, contactInfo, flags and
  // reserveMySpot without testing for them. The coordinates have no such fallback here.
  l.address = f.optObject("address", Address::fromJson).value_or(Address{});
  l.contactInfo = f.optObject("contact_info", LocationContactInfo::fromJson).value_or(LocationContactInfo{});
  l.coordinates = f.object("coordinates", LocationCoordinates::fromJson);
  l.flags = f.optObject("flags", DoctorLocationFlags::fromJson).value_or(DoctorLocationFlags{});
  l.reserveMySpot = f.optObject("reserve_my_spot", LocationReserveMySpot::fromJson).value_or(LocationReserveMySpot{});
  l.serviceNames = f.stringList("service_names");
  l.locationTypeNames = f.stringList("location_type_names");
  l.geoLocation = f.optObject("geo_location", MongoGeoLocation::fromJson);
  l.serviceHours = f.objectList("service_hours", DoctorLocationServiceHours::fromJson);
  return l;
}

Json DoctorLocation::toJson() const {
  Json j = SearchBase::toJson();
  j["location_id"] = toJsonValue(locationId);
  j["epic_department_id"] = toJsonValue(epicDepartmentId);
  j["address"] = address.toJson();
  j["contact_info"] = contactInfo.toJson();
  j["coordinates"] = coordinates.toJson();
  j["flags"] = flags.toJson();
  j["reserve_my_spot"] = reserveMySpot.toJson();
  j["service_names"] = toJsonValue(serviceNames);
  j["location_type_names"] = toJsonValue(locationTypeNames);
  // Unlike the other parts, the geo location may really be absent, so it is tested before use and
  // written as null.
  j["geo_location"] = geoLocation ? geoLocation->toJson() : Json(nullptr);
  j["service_hours"] = arrayOf(serviceHours);
  return j;
}

QString DoctorLocation::toString() const {
  return "id: " + padLeft(locationId.value_or(QString()), 5) + ", name: " + locationName();
}

// ---------------------------------------------------------------------------
// Doctor
// ---------------------------------------------------------------------------

Doctor::Doctor() : SearchBase(SearchObjectType::doctor) {
  // An empty doctor gets set but empty values, so methods such as hasLocations and hasAgesTreated
  // can read them and answer false. Only location stays unset. Both readers start from this state
  // and must replace or reset each field where their form differs.
  address = Address{};
  locations = QList<DoctorLocation>{};
  flags = DoctorLocationFlags{};
  attributes = std::optional<DoctorAttributes>{};
  education = QList<DoctorEducation>{};
}

namespace {
bool isOnCareTeam(const JsonFields& f) {
  // Only the number 1 marks a care-team member; anything else (0, true, absent) does not.
  const Json* v = f.present("on_my_careteam");
  // The number is compared as a double, so 1 and 1.0 both count. The type test comes first because
  // get would throw on a text or an object.
  return v && v->is_number() && v->get<double>() == 1.0;
}
}  // namespace

Doctor Doctor::fromJson(const std::optional<QString>& keyword, const Json& json) {
  JsonFields f(json, "Doctor");
  Doctor d;
  d.readCommonKeys(f, keyword);
  d.providerId = f.string("provider_id");
  d.epicProviderId = f.optString("epic_provider_id");
  // In the list form the key holds the display text itself. In the detail form the same key holds
  // an object with the name's parts, so the two readers are not interchangeable.
  d.wholeName = f.string("name");
  d.name.reset();
  d.address = f.optObject("address", Address::fromJson);
  d.onMyCareteam = isOnCareTeam(f);
  // Here the time sits inside a nested object, while the detail form has it at the top level. The
  // callback itself returns an optional, so the result is an optional within an optional. The
  // final value_or folds a missing object and a missing time into one plain none.
  d.soonestNewPatient = f.optObject("calculated_soonest", [](const Json& soonest) {
                           JsonFields s(soonest, "Doctor");
                           return readDirectoryDateTime(s, "soonest_new_patient");
                         }).value_or(std::nullopt);
  d.contactInfo = f.optObject("contact_info", DoctorContactInfo::fromJson).value_or(DoctorContactInfo{});
  d.acceptNewPatients = f.boolean("accept_new_patients");
  d.openScheduling = f.boolean("open_scheduling");
  d.videoVisits = f.boolean("video_visits");
  d.isPCP = f.boolean("is_pcp");
  d.isSpecialist = f.boolean("is_specialist");
  d.usesHealthSystemsEmr = f.optBool("uses_health_systems_emr").value_or(false);
  // Sets the field to "no location", which differs from leaving it unset: isSet is now true and
  // get gives an empty optional. Code that dereferences the location has to test both, as toJson
  // and contacts do.
  d.location = std::optional<DoctorLocation>{};
  // The list form carries no locations, flags, attributes or education.
  d.locations.reset();
  // Undoes the empty values set by the constructor, so that "not sent in this form" cannot be
  // mistaken for "has none".
  d.flags.reset();
  d.attributes.reset();
  d.education.reset();
  return d;
}

Doctor Doctor::fromDetailJson(const Json& json) {
  JsonFields f(json, "Doctor");
  Doctor d;
  d.readCommonKeys(f, std::nullopt);
  d.providerId = f.string("provider_id");
  d.epicProviderId = f.optString("epic_provider_id");
  d.name = f.optObject("name", DoctorName::fromJson);
  // The detail form sends no separate display text, so it is taken from the name record and is
  // empty when the record or its whole name is missing.
  d.wholeName = d.name ? d.name->wholeName.value_or(QString()) : QString();
  d.onMyCareteam = isOnCareTeam(f);
  d.soonestNewPatient = readDirectoryDateTime(f, "soonest_new_patient");
  d.contactInfo = f.optObject("contact_info", DoctorContactInfo::fromJson).value_or(DoctorContactInfo{});
  d.usesHealthSystemsEmr = f.optBool("uses_health_systems_emr").value_or(false);

  // The list is required here, so absence and null are refused before it is read, each with its
  // own message. An empty array passes and means a doctor without locations.
  if (!f.present("locations"))
    f.fail("locations", f.contains("locations") ? "type must be array, but is null" : "required key is missing");
  QList<DoctorLocation> locations = f.objectList("locations", DoctorLocation::fromJson);
  if (locations.isEmpty()) {
    d.location = std::optional<DoctorLocation>{};
    d.address.reset();
  } else {
    // The first entry is the primary location, so the order sent by the directory matters.
    // Location and address are copies: later changes to the list do not reach them.
    d.location = std::optional<DoctorLocation>(locations.first());
    d.address = locations.first().address;
  }
  // Moved only after the first entry has been copied, since the local list must not be relied on
  // afterwards.
  d.locations = std::move(locations);

  DoctorLocationFlags flags = f.optObject("flags", DoctorLocationFlags::fromJson).value_or(DoctorLocationFlags{});
  // The list form sends these five as top-level keys, the detail form inside its flags. Copying
  // them up lets hasChips and offerScheduling work the same for both forms, with an unknown flag
  // taken as false. It has to happen before the flags are moved away below.
  d.acceptNewPatients = flags.acceptNewPatients.value_or(false);
  d.openScheduling = flags.openScheduling.value_or(false);
  d.videoVisits = flags.videoVisits.value_or(false);
  d.isPCP = flags.isPcp.value_or(false);
  d.isSpecialist = flags.isSpecialist.value_or(false);
  d.flags = std::move(flags);

  // A detail record without attributes still gets an empty set of them, so after this reader the
  // field is set and holds a value.
  d.attributes = std::optional<DoctorAttributes>(
      f.optObject("attributes", DoctorAttributes::fromJson).value_or(DoctorAttributes{}));
  d.education = f.objectList("education", DoctorEducation::fromJson);
  return d;
}

Json Doctor::toJson() const {
  Json j = SearchBase::toJson();
  j["provider_id"] = toJsonValue(providerId);
  j["whole_name"] = toJsonValue(wholeName);
  j["on_my_careteam"] = onMyCareteam;
  j["soonest_new_patient"] = directoryDateTimeToJson(soonestNewPatient);
  // An unset location and one set to none both end as null. The isSet test must come first because
  // get is meant for a set field.
  j["location"] = location.isSet() && location.get() ? location.get()->toJson() : Json(nullptr);
  j["contact_info"] = contactInfo.toJson();
  j["accept_new_patients"] = acceptNewPatients;
  j["open_scheduling"] = openScheduling;
  j["video_visits"] = videoVisits;
  j["is_pcp"] = isPCP;
  j["is_specialist"] = isSpecialist;
  j["attributes"] = attributes.isSet() && attributes.get() ? attributes.get()->toJson() : Json(nullptr);
  return j;
}

int Doctor::nameCompareTo(const Doctor& other) const {
  // The parts are used only when both doctors have a name record. A list-form doctor has none, so
  // comparing it with a detail-form one falls back to the display names.
  const int byName = name && other.name ? name->compareTo(*other.name) : compareTexts(wholeName, other.wholeName);
  if (byName != 0) return byName;
  // The arguments are swapped on purpose to put the farther doctor first: at 3 miles against 8
  // this compares 8 with 3 and gives 1, so the nearer one sorts after.
  return compareReals(other.distanceMiles, distanceMiles);
}

std::optional<DoctorLocation> Doctor::findLocation(const QString& locationId) const {
  std::optional<DoctorLocation> found;
  // The loop runs to the end instead of stopping at a match, which is what makes the last of
  // several equal IDs win. A location without an ID matches nothing, not even an empty text.
  for (const DoctorLocation& l : locations()) {
    if (l.locationId == locationId) found = l;
  }
  if (!found) clog.warning("Location not found: " + locationId);
  return found;
}

QHash<QString, qsizetype> Doctor::locationPositions() const {
  QHash<QString, qsizetype> positions;
  // A list-form doctor has no list to index, and an empty hash is returned instead of reading the
  // unset field.
  if (!locations.isSet()) return positions;
  const QList<DoctorLocation>& list = locations();
  positions.reserve(list.size());
  // Inserting an existing key replaces its value, so IDs A, B, A give A at 2 and B at 1. Locations
  // without an ID are left out. The positions hold only while the list is unchanged.
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list[i].locationId) positions.insert(*list[i].locationId, i);
  return positions;
}

QString Doctor::soonestAvailable(const QString& zone) const {
  Q_UNUSED(zone);  // times are always shown in PST
  if (!soonestNewPatient) return QString();
  // Every soonest time is an instant: one read without a zone is the machine's local
  // time, converted to PST like one with a zone (the scheduling format alone would keep
  // a local value's own fields). The scheduling format without its zone name.
  const QDateTime inPst = DateTimeExtensions::toTimeZone(*soonestNewPatient, displayZoneName());
  QString text = DateTimeExtensions::toSchedulingFormat(inPst);
  // The space belongs to the suffix: for a zone name of "PST" four characters are cut, leaving no
  // trailing blank. The endsWith test keeps a text without the name whole.
  const QString zoneSuffix = " " + displayZoneName();
  if (text.endsWith(zoneSuffix)) text.chop(zoneSuffix.size());
  return text;
}

QStringList Doctor::agesTreated(const SearchOptionsForType& options) const {
  const DoctorLocationFlags& f = flags();
  // Pairs each age flag with the property name under which the options describe it, which is not
  // the JSON key. The array order, youngest to oldest, is the order of the result.
  const std::pair<const std::optional<bool>*, const char*> ages[] = {
      {&f.seesNewborns, "seesNewborns"}, {&f.seesInfantsToddlers, "seesInfantsToddlers"},
      {&f.seesChildren, "seesChildren"}, {&f.seesAdolescents, "seesAdolescents"},
      {&f.seesAdults, "seesAdults"},     {&f.seesGeriatrics, "seesGeriatrics"},
  };
  QStringList out;
  for (const auto& [flag, property] : ages) {
    if (!flag->value_or(false)) continue;
    // A flag without a description in the options has no text to show.
    if (auto text = options.fieldDescription(QString::fromLatin1(property))) out.push_back(*text);
  }
  return out;
}

Contacts Doctor::contacts() const {
  // The pointer refers to the location held inside this doctor, with no copy made here, and is
  // null when the field is unset or holds none.
  const DoctorLocation* primary = location.isSet() && location.get() ? &*location.get() : nullptr;
  return Contacts(&contactInfo, primary ? &primary->contactInfo : nullptr);
}

QString Doctor::toString() const { return "id: " + padLeft(providerId, 5) + ", name: " + wholeName; }

}  // namespace corvane
