#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvane::sample {

struct GeoPoint {
  double longitude = 0;
  double latitude = 0;
};

// The point the app searches from.
constexpr GeoPoint referencePoint{-118.18131, 33.78091};

// Great-circle distance in miles.
double milesBetween(const GeoPoint& a, const GeoPoint& b);

// What a search looks at of a generated location; its record follows from the same draws.
struct GeneratedLocationFacts {
  std::string id;
  std::string name;
  std::string city;
  GeoPoint point;
  std::vector<const char*> types, specialties, services, ailments, languages, insurances;
  std::string medicalGroup;
  bool walkIns = false, imaging = false, lab = false, holdMyPlace = false, pharmacy = false, openNow = false,
       before8 = false, after5 = false, weekends = false;
  std::optional<double> rating;
  int ratingCount = 0;
};

// What a search looks at of a generated doctor.
struct GeneratedDoctorFacts {
  std::string id;
  std::string whole, first, last, gender;
  std::vector<const char*> specialties, languages, insurances;
  std::vector<int> locations;  // indices of its locations; the first is the primary one
  bool acceptNew = false, openScheduling = false, video = false, tytocare = false, emr = false, videoProfile = false,
       pcp = false;
  bool sees[6] = {};              // newborns, infants and toddlers, children, adolescents, adults, geriatrics
  std::optional<qint64> soonest;  // seconds since the epoch
  std::optional<double> rating;
  int ratingCount = 0;
};

// Makes a large directory for benchmarks and for trying the search at scale: doctors
// and their practicing locations around the reference point, some beyond 100 miles.
// Record i is made from i and the directory's size alone, so the same size always
// gives the same records. Records come in the detail form of the fixtures, with
// distances from the reference point; generated doctors practise only at generated
// locations. IDs: "GP000001"... and "GL000001"...
class DirectoryGenerator {
 public:
  explicit DirectoryGenerator(int doctorCount);

  int doctorCount() const { return _doctorCount; }
  int locationCount() const { return static_cast<int>(_kinds.size()); }

  static std::string doctorId(int index);
  static std::string locationId(int index);

  // A doctor in the detail form.
  nlohmann::ordered_json doctor(int index) const;
  // A location in the detail form, with no providers and a provider count of 0.
  nlohmann::ordered_json location(int index) const;
  // A doctor as a location's detail lists its providers.
  nlohmann::ordered_json locationProvider(int index) const;

  // What searches look at, without making the records.
  GeneratedDoctorFacts doctorFacts(int index) const;
  GeneratedLocationFacts locationFacts(int index) const;

 private:
  struct DoctorPlan;
  struct LocationPlan;
  DoctorPlan doctorPlan(int index) const;
  LocationPlan locationPlan(int index) const;

  int _doctorCount = 0;
  std::vector<int> _kinds;                // kind of each location
  std::vector<std::vector<int>> _byKind;  // locations of each kind
  std::vector<int> _clinicalKinds;        // kinds that doctors practise at
};

}  // namespace corvane::sample
