/*
 * Builds an in-memory directory of doctors and locations from JSON fixtures and a generator, and
 * turns its entries back into JSON records for replies. Both sources are first brought to one
 * input form (LocationInput or DoctorInput), from which a shared step makes the entry, so fixture
 * and generated records end up alike. The constructor's order matters: locations first, then
 * doctors, which copy lists from them, and last the links from locations back to doctors. Texts
 * become ids through the vocabularies, and records refer to each other by their index in the two
 * vectors.
 */
#include "directory-data.h"

#include "directory-routes.h"
#include "sample-json.h"

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

// Malformed or empty text makes the parser throw. The exception leaves the constructor, so a
// half-read directory never exists.
Json parseFixture(const QString& fileName) {
  const QByteArray bytes = directoryFixture(fileName);
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// The texts of an array of strings (other elements are skipped).
QStringList texts(const Json& record, const char* key) {
  QStringList out;
  const auto it = record.find(key);
  // A missing key and a record that is not an object both give end() here, so the caller gets an
  // empty list and needs no check of its own.
  if (it != record.end() && it->is_array()) {
    for (const Json& value : *it) {
      if (value.is_string()) out << qtext(value);
    }
  }
  return out;
}

// Only a JSON true counts. A missing key, null, 1 or the text "true" all give false.
bool boolean(const Json& object, const char* key) {
  if (!object.is_object()) return false;
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Gives a shared null value instead of failing, so calls can be nested to walk down a record
// without a check at each level. The reference points into `object`, which must outlive its use.
const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

// Both coordinates must be numbers, or there is no point at all. GeoPoint is filled with the
// longitude first.
std::optional<GeoPoint> point(const Json& coordinates) {
  const Json& longitude = member(coordinates, "longitude");
  const Json& latitude = member(coordinates, "latitude");
  if (!longitude.is_number() || !latitude.is_number()) return std::nullopt;
  return GeoPoint{longitude.get<double>(), latitude.get<double>()};
}

// Adds the ids of the texts, skipping those already in the list. The comparison is by id, so
// "English" and "english" in one record give one element, and the order of first appearance is
// kept.
void addAll(std::vector<int>& ids, Vocabulary& vocabulary, const QStringList& values) {
  for (const QString& value : values) {
    const int id = vocabulary.intern(value);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
}

}  // namespace

// --- Vocabulary ------------------------------------------------------------------

int Vocabulary::intern(const QString& text) {
  // The lower-case form is only the key; the text kept is the first spelling seen. If "Cardiology"
  // comes first and gets id 0, a later "CARDIOLOGY" also gives 0, and text(0) stays "Cardiology".
  const QString key = text.toLower();
  const auto it = _ids.constFind(key);
  if (it != _ids.constEnd()) return it.value();
  // The id is the position the text is about to take in _texts, so it must be read before the
  // push. Nothing is ever removed, which keeps earlier ids valid.
  const int id = static_cast<int>(_texts.size());
  _ids.insert(key, id);
  _texts.push_back(text);
  return id;
}

// Unlike intern, this leaves the vocabulary unchanged, so asking for an unknown text does not add
// it.
int Vocabulary::find(const QString& text) const { return _ids.value(text.toLower(), -1); }

// --- Directory ---------------------------------------------------------------------

double roundedMiles(double miles) { return std::round(miles * 10.0) / 10.0; }

// Throws on an unreadable fixture, on an id that occurs twice among the doctors or among the
// locations, and on a fixture doctor without a list record.
Directory::Directory(int generatedDoctors) : _generator(generatedDoctors) {
  _doctorOptions = parseFixture(QStringLiteral("doctors-options.json"));
  _locationOptions = parseFixture(QStringLiteral("locations-options.json"));
  _fixtureDoctors = parseFixture(QStringLiteral("doctors.json"));
  _fixtureDoctorDetails = parseFixture(QStringLiteral("doctor-details.json"));
  _fixtureLocations = parseFixture(QStringLiteral("locations.json"));
  _fixtureLocationDetails = parseFixture(QStringLiteral("location-details.json"));

  // Locations first: a doctor takes the services and types of the places it practises at.
  _locations.reserve(_fixtureLocationDetails.size() + static_cast<size_t>(_generator.locationCount()));
  // Each record makes one entry, so the two reserved sizes are the final ones and the vectors need
  // not move their entries while they fill.
  _doctors.reserve(_fixtureDoctorDetails.size() + static_cast<size_t>(_generator.doctorCount()));
  for (size_t i = 0; i < _fixtureLocationDetails.size(); ++i)
    addLocation(_fixtureLocationDetails[i], static_cast<int>(i));
  // These must be in place before any generated doctor is added, because addGeneratedDoctor looks
  // its locations up and reads their names and points.
  for (int j = 0; j < _generator.locationCount(); ++j) addGeneratedLocation(j);
  for (size_t i = 0; i < _fixtureDoctorDetails.size(); ++i) addDoctor(_fixtureDoctorDetails[i], static_cast<int>(i));
  for (int i = 0; i < _generator.doctorCount(); ++i) addGeneratedDoctor(i);
  // Needs every doctor and location, since it fills each location's list of doctors and the texts
  // made from it.
  linkRecords();

  // The list form of a fixture record is answered from doctors.json or locations.json
  // (the last record of an id, should there be two); every fixture doctor needs its
  // record there.
  const auto index = [](const Json& records, const char* key, std::unordered_map<std::string, size_t>& out) {
    for (size_t i = 0; i < records.size(); ++i) {
      const Json& id = member(records[i], key);
      if (id.is_string()) out[id.get<std::string>()] = i;
    }
  };
  index(_fixtureDoctors, "provider_id", _listedDoctors);
  index(_fixtureLocations, "location_id", _listedLocations);
  for (const DirectoryEntry& doctor : _doctors) {
    // Checked once here so that doctorListRecord can look the record up without a fallback.
    // Locations are not checked, because locationListRecord falls back to the detail record.
    if (doctor.fixture >= 0 && !_listedDoctors.contains(doctor.id))
      throw std::runtime_error("doctor " + doctor.id + " is not in doctors.json");
  }
}

// The map holds weak pointers, so it does not keep a directory alive: once the last holder lets
// go, the next call builds it again. The lock is held during the build, so two callers asking for
// the same size at once get one directory; a caller with another size waits too.
std::shared_ptr<const Directory> Directory::shared(int generatedDoctors) {
  static std::mutex mutex;
  static std::map<int, std::weak_ptr<const Directory>> made;
  const std::lock_guard lock(mutex);
  // For a size not seen before, the map makes an empty weak pointer, whose lock() gives null just
  // as an expired one does.
  std::shared_ptr<const Directory> directory = made[generatedDoctors].lock();
  if (!directory) {
    directory = std::make_shared<const Directory>(generatedDoctors);
    made[generatedDoctors] = directory;
  }
  return directory;
}

// Ids are compared exactly, letter case included, unlike the texts of a vocabulary. The index
// found is a position in _doctors.
int Directory::findDoctor(const std::string& id) const {
  const auto it = _doctorIds.find(id);
  return it == _doctorIds.end() ? -1 : it->second;
}

int Directory::findLocation(const std::string& id) const {
  const auto it = _locationIds.find(id);
  return it == _locationIds.end() ? -1 : it->second;
}

// --- entries ------------------------------------------------------------------------

// What an entry is made of, read from a record's JSON or from the generator's facts.
struct Directory::LocationInput {
  std::string id;
  QString name;
  QString city;
  // Left empty when the record has no usable coordinates; the entry then has no points.
  std::optional<GeoPoint> point;
  // Plain texts, indexed by ListKind. A location leaves the appointment types empty.
  std::array<QStringList, listKindCount> lists;
  quint32 flags = 0;
  std::optional<double> rating;
  int ratingCount = 0;
};

// The places keep the order of the record, which becomes the order of the entry's points and
// related locations.
struct Directory::DoctorInput {
  struct Place {
    std::string locationId;
    QString name;
    QString city;
    GeoPoint point;
    QStringList services;  // used when the location is not in the directory
    QStringList types;
  };
  std::string id;
  QString whole, first, last, gender;
  QStringList specialties, languages, insurances;
  std::vector<Place> places;
  quint32 flags = 0;
  // Seconds since the epoch; empty when no valid time is known.
  std::optional<qint64> soonest;
  std::optional<double> rating;
  int ratingCount = 0;
};

namespace {

// Makes QString copies, so the result does not depend on how long the UTF-8 texts live.
QStringList qtexts(const std::vector<const char*>& texts) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(texts.size()));
  for (const char* text : texts) out << QString::fromUtf8(text);
  return out;
}

}  // namespace

// The id and the name are required, and a record without them throws. Absent lists, flags,
// coordinates or rating are accepted and leave their part of the entry empty or at its default.
void Directory::addLocation(const Json& detail, int fixture) {
  LocationInput in;
  in.id = detail.at("location_id").get<std::string>();
  in.name = qtext(detail.at("name"));
  in.city = qtext(member(member(detail, "address"), "city"));
  in.point = point(member(detail, "coordinates"));
  in.lists[int(ListKind::specialties)] = texts(detail, "specialties");
  in.lists[int(ListKind::languages)] = texts(detail, "languages");
  in.lists[int(ListKind::insurances)] = texts(detail, "insurances");
  in.lists[int(ListKind::services)] = texts(detail, "service_names");
  in.lists[int(ListKind::ailments)] = texts(detail, "ailments_treated");
  in.lists[int(ListKind::locationTypes)] = texts(detail, "location_type_names");
  // Looping over the null that member gives for a missing key runs zero times. A group named by
  // several types is reduced to one id later, in addAll.
  for (const Json& type : member(detail, "location_types")) {
    const QString group = qtext(member(type, "location_medical_group"));
    if (!group.isEmpty()) in.lists[int(ListKind::affiliations)] << group;
  }
  const Json& flags = member(detail, "flags");
  const Json& open = member(detail, "open_when");
  // Pairs each bit with its condition. A location is a pharmacy if its attribute says exactly
  // "pharmacy" or if one of its type names is "Pharmacy" in any letter case.
  const std::pair<quint32, bool> bits[] = {
      {flag::acceptWalkIns, boolean(flags, "accept_walk_ins")},
      {flag::onsiteImaging, boolean(flags, "onsite_imaging")},
      {flag::onsiteLabDraws, boolean(flags, "onsite_lab_draws")},
      {flag::holdMyPlace, boolean(member(detail, "reserve_my_spot"), "hold_my_place")},
      {flag::openNow, boolean(open, "now")},
      {flag::openBefore8, boolean(open, "before_8")},
      {flag::openAfter5, boolean(open, "after_5")},
      {flag::openTodayBefore8, boolean(open, "today_before_8")},
      {flag::openTodayAfter5, boolean(open, "today_after_5")},
      {flag::openWeekends, boolean(open, "weekends")},
      {flag::pharmacy,
       qtext(member(member(detail, "attributes"), "location_or_pharmacy")) == u"pharmacy" ||
           in.lists[int(ListKind::locationTypes)].contains(QStringLiteral("Pharmacy"), Qt::CaseInsensitive)},
  };
  // The bits are combined with OR, so each keeps its own position: acceptWalkIns (65536) and
  // pharmacy (67108864) together give 67174400.
  for (const auto& [bit, set] : bits) in.flags |= set ? bit : 0;
  const Json& rating = member(detail, "rating");
  // An absent average stays empty rather than 0, which keeps "not rated" apart from a rating of
  // zero.
  if (member(rating, "average").is_number()) in.rating = member(rating, "average").get<double>();
  in.ratingCount = member(rating, "count").is_number_integer() ? member(rating, "count").get<int>() : 0;
  addLocationEntry(in, fixture, -1);
}

void Directory::addGeneratedLocation(int index) {
  // The same facts that the generated record shows (GeneratedLocationFacts).
  const GeneratedLocationFacts facts = _generator.locationFacts(index);
  LocationInput in;
  in.id = facts.id;
  in.name = QString::fromStdString(facts.name);
  in.city = QString::fromStdString(facts.city);
  in.point = facts.point;
  in.lists[int(ListKind::specialties)] = qtexts(facts.specialties);
  in.lists[int(ListKind::languages)] = qtexts(facts.languages);
  in.lists[int(ListKind::insurances)] = qtexts(facts.insurances);
  in.lists[int(ListKind::services)] = qtexts(facts.services);
  in.lists[int(ListKind::ailments)] = qtexts(facts.ailments);
  in.lists[int(ListKind::locationTypes)] = qtexts(facts.types);
  in.lists[int(ListKind::affiliations)] = QStringList{QString::fromStdString(facts.medicalGroup)};
  // The facts hold one value for opening before 8 and one for opening after 5, so the "today" bits
  // of a generated location equal its general ones.
  const std::pair<quint32, bool> bits[] = {
      {flag::acceptWalkIns, facts.walkIns},  {flag::onsiteImaging, facts.imaging},
      {flag::onsiteLabDraws, facts.lab},     {flag::holdMyPlace, facts.holdMyPlace},
      {flag::openNow, facts.openNow},        {flag::openBefore8, facts.before8},
      {flag::openAfter5, facts.after5},      {flag::openTodayBefore8, facts.before8},
      {flag::openTodayAfter5, facts.after5}, {flag::openWeekends, facts.weekends},
      {flag::pharmacy, facts.pharmacy},
  };
  for (const auto& [bit, set] : bits) in.flags |= set ? bit : 0;
  in.rating = facts.rating;
  in.ratingCount = facts.ratingCount;
  addLocationEntry(in, -1, index);
}

// Exactly one of `fixture` and `generated` is an index and the other is -1. The record methods use
// this to tell where the JSON comes from.
void Directory::addLocationEntry(const LocationInput& in, int fixture, int generated) {
  DirectoryEntry entry;
  entry.id = in.id;
  entry.name = in.name;
  entry.sortName = entry.name.toLower();
  // A location's only place is itself, so this field holds its name where a doctor's entry holds
  // the names of all its practices.
  entry.places = entry.sortName;
  entry.city = in.city;
  if (in.point) entry.points.push_back(*in.point);
  // Each kind of list goes with the vocabulary at the same index. An id has a meaning only within
  // its own kind.
  for (int kind = 0; kind < listKindCount; ++kind)
    addAll(entry.lists[static_cast<size_t>(kind)], _vocabularies[static_cast<size_t>(kind)],
           in.lists[static_cast<size_t>(kind)]);
  entry.flags = in.flags;
  entry.rating = in.rating;
  entry.ratingCount = in.ratingCount;
  entry.fixture = fixture;
  entry.generated = generated;
  // Must come before the push, while the size still equals the index the entry will get, and
  // before the entry and its id are moved away.
  if (!_locationIds.emplace(entry.id, static_cast<int>(_locations.size())).second)
    throw std::runtime_error("location " + entry.id + " is in the directory twice");
  _locations.push_back(std::move(entry));
}

void Directory::addDoctor(const Json& detail, int fixture) {
  DoctorInput in;
  in.id = detail.at("provider_id").get<std::string>();
  const Json& name = member(detail, "name");
  in.whole = qtext(member(name, "whole_name"));
  in.first = qtext(member(name, "first_name"));
  in.last = qtext(member(name, "last_name"));
  in.gender = qtext(member(member(detail, "attributes"), "gender"));
  in.specialties = texts(detail, "specialties");
  in.languages = texts(detail, "languages");
  in.insurances = texts(detail, "insurances");
  for (const Json& place : member(detail, "locations")) {
    const Json& address = member(place, "address");
    // A place without coordinates gets referencePoint instead of being left out. That keeps one
    // point per place, so a position in the points is also a position in the record's "locations".
    in.places.push_back({qtext(member(place, "location_id")).toStdString(), qtext(member(address, "location_name")),
                         qtext(member(address, "city")), point(member(place, "coordinates")).value_or(referencePoint),
                         texts(place, "service_names"), texts(place, "location_type_names")});
  }
  const Json& flags = member(detail, "flags");
  const std::pair<quint32, bool> bits[] = {
      {flag::isPcp, boolean(flags, "is_pcp")},
      {flag::isSpecialist, boolean(flags, "is_specialist")},
      {flag::hasVideoProfile, boolean(flags, "has_video_profile")},
      {flag::usesHealthSystemsEmr, boolean(detail, "uses_health_systems_emr")},
      {flag::seesNewborns, boolean(flags, "sees_newborns")},
      {flag::seesInfantsToddlers, boolean(flags, "sees_infants_toddlers")},
      {flag::seesChildren, boolean(flags, "sees_children")},
      {flag::seesAdolescents, boolean(flags, "sees_adolescents")},
      {flag::seesAdults, boolean(flags, "sees_adults")},
      {flag::seesGeriatrics, boolean(flags, "sees_geriatrics")},
      {flag::openScheduling, boolean(flags, "open_scheduling")},
      {flag::acceptNewPatients, boolean(flags, "accept_new_patients")},
      {flag::videoVisits, boolean(flags, "video_visits")},
      {flag::tytocareVisits, boolean(flags, "tytocare_visits")},
  };
  for (const auto& [bit, set] : bits) in.flags |= set ? bit : 0;
  // Text that is not an ISO date gives an invalid time and leaves `soonest` empty. Qt takes a time
  // without a UTC offset as local time.
  const QDateTime soonest = QDateTime::fromString(qtext(member(detail, "soonest_new_patient")), Qt::ISODate);
  if (soonest.isValid()) in.soonest = soonest.toSecsSinceEpoch();
  const Json& rating = member(detail, "rating");
  if (member(rating, "average").is_number()) in.rating = member(rating, "average").get<double>();
  in.ratingCount = member(rating, "count").is_number_integer() ? member(rating, "count").get<int>() : 0;
  addDoctorEntry(in, fixture, -1);
}

void Directory::addGeneratedDoctor(int index) {
  // The same facts that the generated record shows (GeneratedDoctorFacts).
  const GeneratedDoctorFacts facts = _generator.doctorFacts(index);
  DoctorInput in;
  in.id = facts.id;
  in.whole = QString::fromStdString(facts.whole);
  in.first = QString::fromStdString(facts.first);
  in.last = QString::fromStdString(facts.last);
  in.gender = QString::fromStdString(facts.gender);
  in.specialties = qtexts(facts.specialties);
  in.languages = qtexts(facts.languages);
  in.insurances = qtexts(facts.insurances);
  for (const int location : facts.locations) {
    // Relies on the constructor having added every generated location first, as the index found is
    // used directly.
    const DirectoryEntry& where =
        _locations[static_cast<size_t>(findLocation(DirectoryGenerator::locationId(location)))];
    // The city, services and types stay empty because addDoctorEntry takes them from the
    // location's entry whenever the location is in the directory.
    in.places.push_back({where.id, where.name, QString(), where.points.front(), {}, {}});
  }
  const bool pcp = facts.pcp;
  // A generated doctor is either a PCP or a specialist, never both, while a fixture sets the two
  // flags independently. `sees` runs from the youngest age group to the oldest.
  const std::pair<quint32, bool> bits[] = {
      {flag::isPcp, pcp},
      {flag::isSpecialist, !pcp},
      {flag::hasVideoProfile, facts.videoProfile},
      {flag::usesHealthSystemsEmr, facts.emr},
      {flag::seesNewborns, facts.sees[0]},
      {flag::seesInfantsToddlers, facts.sees[1]},
      {flag::seesChildren, facts.sees[2]},
      {flag::seesAdolescents, facts.sees[3]},
      {flag::seesAdults, facts.sees[4]},
      {flag::seesGeriatrics, facts.sees[5]},
      {flag::openScheduling, facts.openScheduling},
      {flag::acceptNewPatients, facts.acceptNew},
      {flag::videoVisits, facts.video},
      {flag::tytocareVisits, facts.tytocare},
  };
  for (const auto& [bit, set] : bits) in.flags |= set ? bit : 0;
  in.soonest = facts.soonest;
  in.rating = facts.rating;
  in.ratingCount = facts.ratingCount;
  addDoctorEntry(in, -1, index);
}

void Directory::addDoctorEntry(const DoctorInput& in, int fixture, int generated) {
  DirectoryEntry entry;
  entry.id = in.id;
  entry.name = in.whole;
  // Last "Lee", first "Ann" and whole "Ann Lee MD" give "lee ann ann lee md". Without a first and
  // last name, trimming removes the leading spaces and the whole name sorts alone.
  entry.sortName = (in.last + u' ' + in.first + u' ' + in.whole).trimmed().toLower();
  entry.people = entry.name.toLower();

  auto& lists = entry.lists;
  addAll(lists[int(ListKind::specialties)], _vocabularies[int(ListKind::specialties)], in.specialties);
  addAll(lists[int(ListKind::languages)], _vocabularies[int(ListKind::languages)], in.languages);
  addAll(lists[int(ListKind::insurances)], _vocabularies[int(ListKind::insurances)], in.insurances);

  QStringList places;
  QStringList cities;
  for (const DoctorInput::Place& place : in.places) {
    places << place.name;
    entry.points.push_back(place.point);
    const int location = findLocation(place.locationId);
    // An unknown location is stored as -1 rather than skipped, so `related` and `points` stay the
    // same length and in step.
    entry.related.push_back(location);
    if (location >= 0) {
      // What the place offers, as the location's own record has it.
      const DirectoryEntry& where = _locations[static_cast<size_t>(location)];
      cities << where.city;
      for (const ListKind kind :
           {ListKind::services, ListKind::ailments, ListKind::locationTypes, ListKind::affiliations}) {
        // The ids can be copied as they are, since doctors and locations share one vocabulary per
        // kind. Places that offer the same thing add it once.
        for (const int id : where.lists[int(kind)]) {
          auto& ids = lists[int(kind)];
          if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
      }
    } else {
      // Here the doctor's own record is the only source. It supplies no ailments or affiliations,
      // so such a place adds none.
      cities << place.city;
      addAll(lists[int(ListKind::services)], _vocabularies[int(ListKind::services)], place.services);
      addAll(lists[int(ListKind::locationTypes)], _vocabularies[int(ListKind::locationTypes)], place.types);
    }
  }
  // The line break keeps neighbouring names apart: a text without one cannot match across the end
  // of one name and the start of the next.
  entry.places = places.join(u'\n').toLower();
  entry.flags = in.flags;

  // The kinds of appointment a doctor offers follow from its flags.
  QStringList appointmentTypes;
  // The follow-up visit is unconditional, so no doctor has an empty list. A PCP who takes new
  // patients but offers no video gets New Patient Visit, Follow-Up Visit and Annual Physical.
  if (entry.flags & flag::acceptNewPatients) appointmentTypes << QStringLiteral("New Patient Visit");
  appointmentTypes << QStringLiteral("Follow-Up Visit");
  if (entry.flags & flag::videoVisits) appointmentTypes << QStringLiteral("Video Visit");
  if (entry.flags & flag::isPcp) appointmentTypes << QStringLiteral("Annual Physical");
  addAll(lists[int(ListKind::appointmentTypes)], _vocabularies[int(ListKind::appointmentTypes)], appointmentTypes);

  // An unknown gender stays -1 and puts no empty text into the vocabulary.
  if (!in.gender.isEmpty()) entry.gender = _genders.intern(in.gender);
  entry.soonest = in.soonest;
  entry.rating = in.rating;
  entry.ratingCount = in.ratingCount;

  QStringList words = {entry.name};
  words << in.specialties << places << cities;
  // Runs after the places have been merged, so a keyword also covers what the doctor's locations
  // offer. Languages, insurances, affiliations and appointment types are left out.
  for (const ListKind kind : {ListKind::locationTypes, ListKind::services, ListKind::ailments}) {
    for (const int id : lists[int(kind)]) words << vocabulary(kind).text(id);
  }
  entry.keywordText = words.join(u'\n').toLower();
  entry.fixture = fixture;
  entry.generated = generated;
  if (!_doctorIds.emplace(entry.id, static_cast<int>(_doctors.size())).second)
    throw std::runtime_error("doctor " + entry.id + " is in the directory twice");
  _doctors.push_back(std::move(entry));
}

// Turns the doctors' links around, so each location knows its doctors. It appends to the lists, so
// it must run only once.
void Directory::linkRecords() {
  // Going through the doctors by index puts a location's fixture doctors ahead of its generated
  // ones.
  for (size_t d = 0; d < _doctors.size(); ++d) {
    for (const int location : _doctors[d].related) {
      if (location >= 0) _locations[static_cast<size_t>(location)].related.push_back(static_cast<int>(d));
    }
  }
  // A second pass, because a location's texts need its complete list of doctors.
  for (DirectoryEntry& location : _locations) {
    QStringList people;
    for (const int doctor : location.related) people << _doctors[static_cast<size_t>(doctor)].name;
    location.people = people.join(u'\n').toLower();
    QStringList words = {location.name, location.city};
    for (const ListKind kind :
         {ListKind::locationTypes, ListKind::specialties, ListKind::services, ListKind::ailments}) {
      for (const int id : location.lists[int(kind)]) words << vocabulary(kind).text(id);
    }
    // Makes a location's keywords include the names of the doctors who practise there.
    words << people;
    location.keywordText = words.join(u'\n').toLower();
  }
}

Json Directory::doctorListRecord(int index, double distance, int place, bool onMyCareteam) const {
  const DirectoryEntry& entry = _doctors[static_cast<size_t>(index)];
  // Kept in a local because `detail` may refer to it until the end of the method. For a fixture
  // nothing is generated, and `detail` refers to the stored record without a copy.
  const Json generated = entry.fixture >= 0 ? Json() : _generator.doctor(entry.generated);
  const Json& detail = entry.fixture >= 0 ? _fixtureDoctorDetails[static_cast<size_t>(entry.fixture)] : generated;
  Json record;
  if (entry.fixture >= 0) {
    // Copies the stored record, so the changes below affect this reply only. The constructor has
    // made sure that the id is listed.
    record = _fixtureDoctors[_listedDoctors.at(entry.id)];
  } else {
    // The list form of a generated doctor, from its detail form.
    record = Json::object();
    // Reading a const JSON object with [] does not check that the key exists, so the generator's
    // detail record must have every key named here and below.
    for (const char* key : {"npi", "distance", "urls", "rating", "languages", "insurances", "specialties",
                            "provider_id", "epic_provider_id"})
      record[key] = detail[key];
    record["name"] = detail["name"]["whole_name"];
    // An ordered_json keeps keys in the order they were first set. This value and the next mark
    // the positions of keys that are filled in below.
    record["address"] = nullptr;
    record["on_my_careteam"] = 0;
    record["calculated_soonest"] = {{"soonest_new_patient", detail["soonest_new_patient"]}};
    record["contact_info"] = detail["contact_info"];
    const Json& flags = detail["flags"];
    for (const char* key : {"accept_new_patients", "open_scheduling", "video_visits", "is_pcp", "is_specialist"})
      record[key] = flags[key];
    record["uses_health_systems_emr"] = detail["uses_health_systems_emr"];
  }
  // One decimal is kept: 3.14 miles become 31.4, then 31, then 3.1.
  record["distance"] = roundedMiles(distance);
  const Json& places = member(detail, "locations");
  // With a place out of range, such as -1, a fixture keeps the address of its list record and a
  // generated doctor keeps null.
  if (place >= 0 && place < static_cast<int>(places.size()))
    record["address"] = places[static_cast<size_t>(place)]["address"];
  record["on_my_careteam"] = onMyCareteam ? 1 : 0;
  return record;
}

Json Directory::locationListRecord(int index, double distance) const {
  const DirectoryEntry& entry = _locations[static_cast<size_t>(index)];
  Json record;
  if (entry.fixture >= 0) {
    const auto listed = _listedLocations.find(entry.id);
    // The detail record can stand in because the loop below strips its extras. Erasing an absent
    // key does nothing, so both forms can pass through it.
    record = listed != _listedLocations.end() ? _fixtureLocations[listed->second]
                                              : _fixtureLocationDetails[static_cast<size_t>(entry.fixture)];
  } else {
    record = _generator.location(entry.generated);
    // Counted from the links that linkRecords made.
    record["provider_count"] = static_cast<int>(entry.related.size());
  }
  // The list form has none of the detail's extras.
  for (const char* key :
       {"attributes", "location_ids", "services", "location_types", "associated_locations", "links", "providers"})
    record.erase(key);
  record["distance"] = roundedMiles(distance);
  return record;
}

Json Directory::doctorDetail(int index, const GeoPoint& from) const {
  const DirectoryEntry& entry = _doctors[static_cast<size_t>(index)];
  if (entry.fixture >= 0) return _fixtureDoctorDetails[static_cast<size_t>(entry.fixture)];
  Json record = _generator.doctor(entry.generated);
  // -1 means that no place has been measured yet. The minimum is taken before rounding: places at
  // 4.26 and 2.71 miles show 4.3 and 2.7, and the doctor shows 2.7. Without places the result is
  // 0.
  double closest = -1;
  for (size_t i = 0; i < entry.points.size(); ++i) {
    const double miles = milesBetween(from, entry.points[i]);
    // Expects the generator to list a doctor's locations in the same order as its facts, from
    // which the points were made.
    record["locations"][i]["distance"] = roundedMiles(miles);
    closest = closest < 0 ? miles : std::min(closest, miles);
  }
  record["distance"] = roundedMiles(std::max(closest, 0.0));
  return record;
}

Json Directory::locationDetail(int index, const GeoPoint& from) const {
  const DirectoryEntry& entry = _locations[static_cast<size_t>(index)];
  if (entry.fixture >= 0) return _fixtureLocationDetails[static_cast<size_t>(entry.fixture)];
  Json record = _generator.location(entry.generated);
  const double distance = roundedMiles(entry.points.empty() ? 0.0 : milesBetween(from, entry.points.front()));
  record["distance"] = distance;
  Json providers = generatedProviders(index);
  // Every provider listed is at this location, so they all share its distance.
  for (Json& provider : providers) provider["distance"] = distance;
  // Taken from the list itself, so the count and the providers agree, and read before the list is
  // moved into the record.
  record["provider_count"] = static_cast<int>(providers.size());
  record["providers"] = std::move(providers);
  return record;
}

// Starts from an empty array, so a location without such doctors answers [] and not null. Fixture
// doctors are passed over, since they have no generator index to make a provider from.
Json Directory::generatedProviders(int locationIndex) const {
  Json providers = Json::array();
  for (const int doctor : _locations[static_cast<size_t>(locationIndex)].related) {
    const DirectoryEntry& entry = _doctors[static_cast<size_t>(doctor)];
    if (entry.generated >= 0) providers.push_back(_generator.locationProvider(entry.generated));
  }
  return providers;
}

}  // namespace corvane::sample
