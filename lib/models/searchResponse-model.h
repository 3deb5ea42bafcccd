#pragma once

#include "models/common-models.h"
#include "models/searchDoctors-model.h"
#include "models/searchLocations-model.h"
#include "models/searchOptions-model.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace corvane {

// The record kind of a list search's matches.
enum class SearchResponseType { doctors, locations };

// One value of a result facet with the number of matches that carry it.
class SearchFilterOption {
 public:
  QString value;  // "true" and "false" for yes-or-no facets
  int count = 0;

  bool operator==(const SearchFilterOption&) const = default;
};

// One result facet: a filter the back end offers, with its values and their counts.
class SearchResponseFilters {
 public:
  QString clientProperty;  // the parameter that the facet filters on
  QString description;     // the facet's heading
  SearchResultFilterType filterType = SearchResultFilterType::pickMultiple;
  std::optional<QString> filterProperty;
  std::optional<QString> criteriaProperty;  // where a pick-one choice is stored
  QList<SearchFilterOption> options;
  std::optional<QList<SearchResponseFilters>> groupChildren;  // only on group facets
  std::optional<QList<std::pair<QString, QString>>> valueMap;  // keys and values in text form

  // "pickOne", ... (the facet class owns the reading of filter types).
  static SearchResultFilterType filterTypeFromString(const QString& text) { return corvane::filterTypeFromString(text); }

  // Reads a facet. A facet that does not read is logged and replaced by the empty
  // facet, which is never shown; a group whose children fail keeps those read before.
  static SearchResponseFilters fromJson(const Json& json);
  Json toJson() const;

  // Whether the filter dialog shows the facet (by its type and options).
  bool shouldDisplay() const;
  // The count of the last option whose value is "true"; 0 without one.
  int trueCount() const;
  bool isEmrProperty() const { return clientProperty == QLatin1String("usesHealthSystemsEmr"); }
  // Pick-multiple facets only: the selected values first, then the higher count, then
  // the value text.
  void sortOptions(const QStringList& selected);

 private:
  static SearchResponseFilters read(const Json& json, bool withChildren);
};

// A list search's reply: the matching records, the criteria the back end applied and
// the result facets. The whole reply is kept shared (the JSON inspector shows it).
class SearchResponse {
 public:
  SearchResponse(SearchResponseType type = SearchResponseType::doctors) : type(type) {}

  SearchResponseType type;
  QList<Doctor> doctors;      // the matches of a doctors' search, in reply order
  QList<Location> locations;  // the matches of a locations' search
  Json criteria = Json::object();
  QList<SearchResponseFilters> filters;
  std::shared_ptr<const Json> responseData = std::make_shared<const Json>(Json::object());

  // Reads a reply. Fails with JsonReadError when the reply is not an object, lacks
  // "matches" or "criteria", or holds a record that its reader rejects. `keyword`
  // orders each record's lists.
  static SearchResponse fromJson(const std::optional<QString>& keyword, SearchResponseType type,
                                 std::shared_ptr<const Json> reply);

  int matchCount() const { return type == SearchResponseType::doctors ? doctors.size() : locations.size(); }
  // "sort_description", "sort_by_code" and "max_radius_miles" of the criteria; none
  // when absent (or of another JSON type).
  std::optional<QString> sortOrder() const;
  std::optional<QString> sortOrderCode() const;
  std::optional<int> maxRadiusMiles() const;
};

}  // namespace corvane
