#pragma once

#include "directory-generator.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::sample {

// The provider directory as the search, type-ahead and detail routes read it: the
// fixture records (fixtures/directory/) and the generated ones, each with an entry
// that holds what a search looks at. The records' JSON is kept for the fixtures and
// made again from the generator for the generated records.

// The lists of texts that searches filter on, each with its own vocabulary.
enum class ListKind {
  specialties,
  languages,
  insurances,
  services,
  ailments,
  locationTypes,
  affiliations,
  appointmentTypes
};
constexpr int listKindCount = 8;

// The yes-or-no properties that searches filter on (bits of DirectoryEntry::flags).
namespace flag {
// Doctors.
constexpr quint32 isPcp = 1u << 0;
constexpr quint32 isSpecialist = 1u << 1;
constexpr quint32 hasVideoProfile = 1u << 2;
constexpr quint32 usesHealthSystemsEmr = 1u << 3;
constexpr quint32 seesNewborns = 1u << 4;
constexpr quint32 seesInfantsToddlers = 1u << 5;
constexpr quint32 seesChildren = 1u << 6;
constexpr quint32 seesAdolescents = 1u << 7;
constexpr quint32 seesAdults = 1u << 8;
constexpr quint32 seesGeriatrics = 1u << 9;
constexpr quint32 openScheduling = 1u << 10;
constexpr quint32 acceptNewPatients = 1u << 11;
constexpr quint32 videoVisits = 1u << 12;
constexpr quint32 tytocareVisits = 1u << 13;
// Locations.
constexpr quint32 acceptWalkIns = 1u << 16;
constexpr quint32 onsiteImaging = 1u << 17;
constexpr quint32 onsiteLabDraws = 1u << 18;
constexpr quint32 holdMyPlace = 1u << 19;
constexpr quint32 openNow = 1u << 20;
constexpr quint32 openBefore8 = 1u << 21;
constexpr quint32 openAfter5 = 1u << 22;
constexpr quint32 openTodayBefore8 = 1u << 23;
constexpr quint32 openTodayAfter5 = 1u << 24;
constexpr quint32 openWeekends = 1u << 25;
constexpr quint32 pharmacy = 1u << 26;
}  // namespace flag

// Interned texts of one list kind; lookups ignore letter case.
class Vocabulary {
 public:
  int intern(const QString& text);
  int find(const QString& text) const;  // -1 when unknown
  const QString& text(int id) const { return _texts[static_cast<size_t>(id)]; }
  int size() const { return static_cast<int>(_texts.size()); }

 private:
  QHash<QString, int> _ids;  // lower-case text -> id
  std::vector<QString> _texts;
};

// What a search looks at of one doctor or location.
struct DirectoryEntry {
  std::string id;
  QString name;                  // whole name or location name
  QString sortName;              // lower case: "last first whole" or the location name
  QString city;                  // a location's city
  QString people;                // lower case, one per line: the doctor's name, or a location's providers
  QString places;                // lower case, one per line: practicing locations, or the location's name
  QString keywordText;           // lower case: everything a keyword is looked for in
  std::vector<GeoPoint> points;  // practicing locations, in the record's order; a location's own point
  std::vector<int> related;      // a doctor's locations, a location's doctors (indices; -1: not in the directory)
  std::array<std::vector<int>, listKindCount> lists;  // vocabulary ids
  quint32 flags = 0;
  int gender = -1;                // id in the genders' vocabulary
  std::optional<qint64> soonest;  // soonest new-patient time, seconds since the epoch
  std::optional<double> rating;   // average
  int ratingCount = 0;
  int fixture = -1;    // index in the fixture arrays, or
  int generated = -1;  // index in the generator
};

class Directory {
 public:
  // The fixtures and `generatedDoctors` generated doctors (with their locations).
  // Throws when a fixture does not read.
  explicit Directory(int generatedDoctors);

  // The directory of that size, shared while someone holds it.
  static std::shared_ptr<const Directory> shared(int generatedDoctors);

  const std::vector<DirectoryEntry>& doctors() const { return _doctors; }
  const std::vector<DirectoryEntry>& locations() const { return _locations; }
  const Vocabulary& vocabulary(ListKind kind) const { return _vocabularies[static_cast<size_t>(kind)]; }
  const Vocabulary& genders() const { return _genders; }
  const nlohmann::ordered_json& doctorOptions() const { return _doctorOptions; }
  const nlohmann::ordered_json& locationOptions() const { return _locationOptions; }

  int findDoctor(const std::string& id) const;    // -1 when unknown
  int findLocation(const std::string& id) const;  // -1 when unknown

  // List-form records as a search answers them, at `distance` miles from the search
  // point. A doctor's "address" is that of its practicing location number `place`
  // (the closest one); `onMyCareteam` says whether the searcher named it.
  nlohmann::ordered_json doctorListRecord(int index, double distance, int place, bool onMyCareteam) const;
  nlohmann::ordered_json locationListRecord(int index, double distance) const;

  // Detail-form records. The fixtures' come as they stand; the generated ones carry
  // their distances from `from`.
  nlohmann::ordered_json doctorDetail(int index, const GeoPoint& from) const;
  nlohmann::ordered_json locationDetail(int index, const GeoPoint& from) const;

 private:
  struct LocationInput;
  struct DoctorInput;
  void addLocation(const nlohmann::ordered_json& detail, int fixture);
  void addGeneratedLocation(int index);
  void addLocationEntry(const LocationInput& in, int fixture, int generated);
  void addDoctor(const nlohmann::ordered_json& detail, int fixture);
  void addGeneratedDoctor(int index);
  void addDoctorEntry(const DoctorInput& in, int fixture, int generated);
  void linkRecords();
  nlohmann::ordered_json generatedProviders(int locationIndex) const;

  std::array<Vocabulary, listKindCount> _vocabularies;
  Vocabulary _genders;
  std::vector<DirectoryEntry> _doctors;
  std::vector<DirectoryEntry> _locations;
  std::unordered_map<std::string, int> _doctorIds;
  std::unordered_map<std::string, int> _locationIds;
  nlohmann::ordered_json _doctorOptions;
  nlohmann::ordered_json _locationOptions;
  nlohmann::ordered_json _fixtureDoctors;  // list form
  nlohmann::ordered_json _fixtureDoctorDetails;
  nlohmann::ordered_json _fixtureLocations;  // list form
  nlohmann::ordered_json _fixtureLocationDetails;
  // The place of a fixture record's list form in _fixtureDoctors / _fixtureLocations, by id.
  std::unordered_map<std::string, size_t> _listedDoctors;
  std::unordered_map<std::string, size_t> _listedLocations;
  DirectoryGenerator _generator;
};

// A distance in miles as the replies carry it: one decimal, a JSON real.
double roundedMiles(double miles);

}  // namespace corvane::sample
