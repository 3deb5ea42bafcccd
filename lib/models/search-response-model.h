#pragma once

#include "models/common-models.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "models/search-options-model.h"
#include "utilities/json-limits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace corvane {

// The record kind of a list search's matches.
enum class SearchResponseType { doctors, locations };

// The parts of a reply that a quick first read would parse are too large for it.
class SearchPreviewTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

  // The number of matches of a reply of which only the first have been read (a
  // preview); -1 when every match has been read.
  int expectedMatches = -1;

  // Reads a reply. Fails with JsonReadError when the reply is not an object, lacks
  // "matches" or "criteria", or holds a record that its reader rejects. `keyword`
  // orders each record's lists.
  static SearchResponse fromJson(const std::optional<QString>& keyword, SearchResponseType type,
                                 std::shared_ptr<const Json> reply);

  // A first look at a reply's text: the whole text is checked to be JSON (arrays and
  // objects nested at most `maxDepth` deep) and the criteria, the facets and the first `records` matches
  // are read, the rest only counted. Fails as fromJson does, with "parse error at
  // byte N: ..." for text that is not JSON. Its responseData stays empty; a reply of
  // no more than `records` matches is read completely (expectedMatches -1) but still
  // without its responseData.
  // The criteria, facets and first records together are parsed only when they take
  // at most `maxPreviewReadBytes` of the text; else, once the text has been checked,
  // it fails with SearchPreviewTooLarge and the reply is read whole (fromJson) off the
  // window's thread.
  static SearchResponse preview(const std::optional<QString>& keyword, SearchResponseType type,
                                const QByteArray& reply, int records);
  static constexpr qint64 maxPreviewReadBytes = 512 * 1024;
  // The rest of a preview: the reply parsed (as responseData) and every match read;
  // the criteria and facets are the preview's. Logs nothing, so it may run on a worker
  // thread. Fails as fromJson does.
  static SearchResponse completed(SearchResponse preview, const std::optional<QString>& keyword,
                                  const QByteArray& reply);

  static constexpr int maxDepth = kMaxJsonDepth;

  // Whether every match has been read.
  bool isComplete() const { return expectedMatches < 0; }
  int matchCount() const {
    if (expectedMatches >= 0) return expectedMatches;
    return type == SearchResponseType::doctors ? doctors.size() : locations.size();
  }
  // The matches read so far.
  int recordCount() const { return type == SearchResponseType::doctors ? doctors.size() : locations.size(); }
  // "sort_description", "sort_by_code" and "max_radius_miles" of the criteria; none
  // when absent (or of another JSON type).
  std::optional<QString> sortOrder() const;
  std::optional<QString> sortOrderCode() const;
  std::optional<int> maxRadiusMiles() const;
};

}  // namespace corvane
