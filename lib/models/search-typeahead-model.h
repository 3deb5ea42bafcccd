#pragma once

#include "models/common-models.h"
#include "models/search-parameters-model.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// One suggestion of the type-ahead search.
class TypeaheadSuggestion {
 public:
  QString groupName;
  QString groupDisplayName;  // shown under the suggestion ("Keyword", "Location", ...)
  QString matchString;       // the suggested text
  QString id;
  QString searchField;  // the client property that the suggestion fills
  QString searchValue;
  int matchTypeSequence = 0;
  QString matchType;  // "keyword", "doctor", "location", "specialty", ... (decides where it is stored)
  std::optional<double> distance;

  // Every key but "distance" is required and must be a string ("match_type_sequence"
  // a whole number); fails with JsonReadError otherwise.
  static TypeaheadSuggestion fromJson(const Json& json);
  Json toJson() const;
  // TypeaheadSuggestion{groupDisplayName: "...", matchString: "...", searchField: "..."}
  QString toString() const;

  bool operator==(const TypeaheadSuggestion&) const = default;
};

// Reads a type-ahead reply: its "typeahead_results", in the back end's order. A reply
// that is not an object, that lacks the list, or whose elements do not read fails with
// JsonReadError.
QList<TypeaheadSuggestion> readTypeaheadReply(const Json& body);

// What the suggestions of a field are about; the spoken labels depend on it.
enum class TypeaheadShowing { doctors, locations, doctorsAndLocations };

// The parameters of one type-ahead request.
class TypeaheadParameters {
 public:
  // When neither flag is true, doctors are included and locations not.
  TypeaheadParameters(QString keyword, bool includeDoctors, bool includeLocations);

  QString keyword;
  int maxRows = 10;
  bool includeDoctors;
  bool includeLocations;
  bool includeMetadata = false;
  bool usePromiseAwaitAll = true;
  double lon = SearchParameters::referenceLongitude;
  double lat = SearchParameters::referenceLatitude;
  int maxRadiusMiles = 5000;

  // apiBaseUrl + "/api/v1/provider-search/typeahead?keyword=" + the encoded keyword
  // + "&max_rows=10&include_doctors=..." in a fixed order.
  QString typeaheadURL(const QString& apiBaseUrl) const;
};

// doctors when only doctors are included, locations when only locations are, both
// otherwise.
TypeaheadShowing typeaheadShowing(bool includeDoctors, bool includeLocations);

// The spoken label of one suggestion row: "Show doctors  at location Main Campus", ...
QString typeaheadSemanticsLabel(TypeaheadShowing showing, const TypeaheadSuggestion& suggestion);

}  // namespace corvane
