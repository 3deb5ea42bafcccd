/*
 * Reads type-ahead replies into suggestion values, builds the URL of the request that asks for
 * them, and words the label spoken for a suggestion row. The two include flags matter at both
 * ends: TypeaheadParameters puts them in the query, and typeaheadShowing turns such a pair into
 * the enum that selects the label's wording. Nothing here sends a request; callers supply the base
 * URL and the parsed reply body.
 */
#include "search-typeahead-model.h"

#include "models/json-reading.h"
#include "models/search-parameters-model.h"
#include "utilities/app-log.h"

#include <QLocale>

namespace corvane {

TypeaheadSuggestion TypeaheadSuggestion::fromJson(const Json& json) {
  JsonFields f(json, "TypeaheadSuggestion");
  TypeaheadSuggestion s;
  s.groupName = f.string("group_name");
  s.groupDisplayName = f.string("group_display_name");
  s.matchString = f.string("match_string");
  s.id = f.string("id");
  s.searchField = f.string("search_field");
  s.searchValue = f.string("search_value");
  s.matchTypeSequence = f.integer("match_type_sequence");
  s.matchType = f.string("match_type");
  s.distance = f.optReal("distance");
  return s;
}

Json TypeaheadSuggestion::toJson() const {
  Json j = Json::object();
  j["group_name"] = toJsonValue(groupName);
  j["group_display_name"] = toJsonValue(groupDisplayName);
  j["match_string"] = toJsonValue(matchString);
  j["id"] = toJsonValue(id);
  j["search_field"] = toJsonValue(searchField);
  j["search_value"] = toJsonValue(searchValue);
  j["match_type_sequence"] = matchTypeSequence;
  j["match_type"] = toJsonValue(matchType);
  j["distance"] = toJsonValue(distance);
  return j;
}

QString TypeaheadSuggestion::toString() const {
  return "TypeaheadSuggestion{groupDisplayName: \"" + groupDisplayName + "\", matchString: \"" + matchString +
         "\", searchField: \"" + searchField + "\"}";
}

QList<TypeaheadSuggestion> readTypeaheadReply(const Json& body) {
  JsonFields f(body, "TypeaheadReply");
  // A reply without suggestions (no "typeahead_results", or null) has nothing to suggest.
  if (!f.present("typeahead_results")) return {};
  return f.objectList("typeahead_results", TypeaheadSuggestion::fromJson);
}

// Both initialisers test the arguments, not the members, so each sees the caller's original pair:
// (false, false) becomes (true, false), while (false, true) stays as it is. The rule is applied
// only here; the members are public, and typeaheadURL sends whatever they hold when it is called.
TypeaheadParameters::TypeaheadParameters(QString keyword_, bool includeDoctors_, bool includeLocations_)
    : keyword(std::move(keyword_)),
      includeDoctors(includeDoctors_ || includeLocations_ ? includeDoctors_ : true),
      includeLocations(includeDoctors_ || includeLocations_ ? includeLocations_ : false) {}

QString TypeaheadParameters::typeaheadURL(const QString& apiBaseUrl) const {
  const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
  // The default precision of QString::number is six significant digits, which would turn
  // -97.123456 into -97.1235. The shortest form keeps as many digits as are needed to read back
  // the same double, with a decimal point in any locale.
  const auto real = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
  // Only the keyword is free text and needs encoding; the other values are numbers or true/false.
  // The path starts with a slash, so apiBaseUrl should come without one at its end.
  return apiBaseUrl + "/api/v1/provider-search/typeahead?keyword=" + encodeQueryComponent(keyword) +
         "&max_rows=" + QString::number(maxRows) + "&include_doctors=" + flag(includeDoctors) +
         "&include_locations=" + flag(includeLocations) + "&include_metadata=" + flag(includeMetadata) +
         "&use_promise_await_all=" + flag(usePromiseAwaitAll) + "&longitude=" + real(lon) + "&latitude=" + real(lat) +
         "&max_radius_miles=" + QString::number(maxRadiusMiles);
}

// Two false flags give doctorsAndLocations here, whereas the TypeaheadParameters constructor turns
// them into doctors only. The result therefore depends on whether raw or stored flags are passed.
TypeaheadShowing typeaheadShowing(bool includeDoctors, bool includeLocations) {
  if (includeDoctors && !includeLocations) return TypeaheadShowing::doctors;
  if (includeLocations && !includeDoctors) return TypeaheadShowing::locations;
  return TypeaheadShowing::doctorsAndLocations;
}

// Joins an opening chosen by `showing` to an ending chosen by the suggestion's group. The opening
// ends with a space and each ending begins with one, so two spaces meet at the joint: doctors,
// "Specialty" and "Cardiology" give "Show doctors  with a specialty of Cardiology".
QString typeaheadSemanticsLabel(TypeaheadShowing showing, const TypeaheadSuggestion& suggestion) {
  QString label = QStringLiteral("Show ");
  switch (showing) {
    case TypeaheadShowing::doctors:
      label += "doctors ";
      break;
    case TypeaheadShowing::locations:
      label += "locations ";
      break;
    case TypeaheadShowing::doctorsAndLocations:
      label += "doctors and locations ";
      break;
  }
  const QString& group = suggestion.groupDisplayName;
  const QString& match = suggestion.matchString;
  // Groups are matched on the exact, case-sensitive display name from the reply, so a renamed
  // group drops to the general wording at the end.
  if (group == QLatin1String("Keyword")) {
    label += " matching keyword " + match;
  } else if (group == QLatin1String("Location")) {
    switch (showing) {
      case TypeaheadShowing::doctors:
        label += " at location " + match;
        break;
      case TypeaheadShowing::locations:
        label += " named " + match;
        break;
      case TypeaheadShowing::doctorsAndLocations:
        label += " with location named " + match;
        break;
    }
  } else if (group == QLatin1String("Specialty")) {
    label += showing == TypeaheadShowing::doctors ? " with a specialty of " + match
                                                  : " with doctors that have specialty of " + match;
  } else if (group == QLatin1String("Doctor")) {
    label += showing == TypeaheadShowing::doctors ? " named " + match : " with doctor named " + match;
  } else {
    // A group without wording of its own is named in the label: "Service" and "MRI" end it with "
    // with Service matching MRI".
    label += " with " + group + " matching " + match;
  }
  clog.info("getSemanticsLabelForSuggestion: group: " + group + " match string: " + match + " semantics: " + label);
  return label;
}

}  // namespace corvane
