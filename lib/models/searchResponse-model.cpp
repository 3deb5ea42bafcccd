/*
 * Turns the JSON reply of a list search into typed matches, criteria and result facets, and
 * decides which facets are shown and in what order their options stand. Matches and facets fail
 * differently: an unreadable match rejects the whole reply, while an unreadable facet is logged
 * and replaced, so the results survive it. The criteria stay JSON, and the accessors look up their
 * key on each call. The response shares ownership of the reply instead of copying it.
 */
#include "searchResponse-model.h"

#include "utilities/app-log.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Reads an object of value texts and counts: {"true": 12, "false": 3} gives two options. The key
// must be present even on a group facet, but the object may be empty.
QList<SearchFilterOption> readOptions(const JsonFields& f) {
  QList<SearchFilterOption> options;
  const Json* value = f.present("options");
  if (!value) f.fail("options", "required key is missing");
  if (!value->is_object()) f.typeError("options", "object", *value);
  for (const auto& [text, count] : value->items()) {
    // Only JSON integers pass; 12.0 or "12" fails the facet.
    if (!count.is_number_integer()) f.typeError("options." + text, "number", count);
    options.push_back({QString::fromStdString(text), count.get<int>()});
  }
  return options;
}

std::optional<QList<std::pair<QString, QString>>> readValueMap(const JsonFields& f) {
  const Json* value = f.present("valueMap");
  // No map and an empty map stay distinct: the first is written back as null, the second as an
  // empty object.
  if (!value) return std::nullopt;
  if (!value->is_object()) f.typeError("valueMap", "object", *value);
  QList<std::pair<QString, QString>> map;
  for (const auto& [key, mapped] : value->items()) map.emplace_back(QString::fromStdString(key), jsonTextForm(mapped));
  return map;
}

}  // namespace

// ---------------------------------------------------------------- facets

SearchResponseFilters SearchResponseFilters::read(const Json& json, bool withChildren) {
  JsonFields f(json, "SearchResponseFilters");
  SearchResponseFilters facet;
  facet.options = readOptions(f);

  std::optional<QList<SearchResponseFilters>> children;
  bool group = false;
  if (withChildren) {
    const Json* list = f.present("groupChildren");
    // An empty array counts as no children, so the facet is then an ordinary one and must name its
    // filterType.
    if (list && !(list->is_array() && list->empty())) {
      // Created before the try block so that the children read before a failure are kept.
      children.emplace();
      try {
        if (!list->is_array()) f.typeError("groupChildren", "array", *list);
        // Children are read with withChildren false, which limits nesting to one level: a child's
        // own groupChildren key is ignored.
        for (const Json& child : *list) children->push_back(read(child, false));
        // Reached only when all children were read. After a failure `group` stays false, so the
        // type comes from the filterType key, even though the facet keeps some children.
        group = true;
      } catch (const std::exception& e) {
        clog.exceptionError("SearchResponseFilters.fromJson groupChildren " + errorText(e), e, StackTrace::current());
      }
    }
  }

  facet.clientProperty = f.string("clientProperty");
  facet.description = f.string("description");
  facet.filterProperty = f.optString("filterProperty");
  facet.criteriaProperty = f.optString("criteriaProperty");
  facet.valueMap = readValueMap(f);
  if (group) {
    // Readable children alone make a facet a group; its filterType key is not looked at.
    facet.filterType = SearchResultFilterType::group;
  } else {
    const QString type = f.string("filterType");
    try {
      facet.filterType = filterTypeFromString(type);
    } catch (const std::invalid_argument& e) {
      // Turns an unknown type name into a read failure of this field, like the other failures in
      // this reader.
      f.fail("filterType", e.what());
    }
  }
  facet.groupChildren = std::move(children);
  return facet;
}

SearchResponseFilters SearchResponseFilters::fromJson(const Json& json) {
  try {
    return read(json, true);
  } catch (const std::exception& e) {
    clog.exceptionError("SearchResponseFilters.fromJson " + errorText(e), e, StackTrace::current());
    // The empty facet has the default pick-multiple type and no options, so shouldDisplay returns
    // false for it. It still takes a place in the response's filters, which keeps their positions
    // in step with the reply.
    SearchResponseFilters empty;
    empty.filterProperty = QString();
    empty.criteriaProperty = QString();
    return empty;
  }
}

Json SearchResponseFilters::toJson() const {
  Json j = Json::object();
  j["clientProperty"] = toJsonValue(clientProperty);
  j["description"] = toJsonValue(description);
  j["filterType"] = toJsonValue(memberName(filterType));
  j["filterProperty"] = toJsonValue(filterProperty);
  j["criteriaProperty"] = toJsonValue(criteriaProperty);
  Json options_ = Json::array();
  for (const SearchFilterOption& option : options) options_.push_back(Json{{option.value.toStdString(), option.count}});
  j["options"] = std::move(options_);
  j["groupChildren"] = groupChildren ? arrayOf(*groupChildren) : Json(nullptr);
  if (valueMap) {
    Json map = Json::object();
    for (const auto& [key, value] : *valueMap) map[key.toStdString()] = value.toStdString();
    j["valueMap"] = std::move(map);
  } else {
    j["valueMap"] = nullptr;
  }
  return j;
}

bool SearchResponseFilters::shouldDisplay() const {
  switch (filterType) {
    // A yes-or-no facet needs at least one match that says yes: with only "false": 30, trueCount
    // is 0 and the facet stays hidden. A pick-one facet needs two values to choose from.
    case SearchResultFilterType::boolean: return trueCount() >= 1;
    case SearchResultFilterType::pickOne: return options.size() >= 2;
    case SearchResultFilterType::pickMultiple: return !options.isEmpty();
    case SearchResultFilterType::group:
      if (!groupChildren) return false;
      // Each child is judged by its own type and options, so a group is shown as soon as one child
      // would be; the group's own options play no part.
      return std::any_of(groupChildren->begin(), groupChildren->end(),
                         [](const SearchResponseFilters& child) { return child.shouldDisplay(); });
    case SearchResultFilterType::hidden:
    case SearchResultFilterType::alias: return false;
  }
  return false;
}

int SearchResponseFilters::trueCount() const {
  int count = 0;
  for (const SearchFilterOption& option : options)
    if (option.value == QLatin1String("true")) count = option.count;
  return count;
}

void SearchResponseFilters::sortOptions(const QStringList& selected) {
  if (filterType != SearchResultFilterType::pickMultiple) return;
  // With "B" selected, the options A 5, B 1 and C 5 end up as B, A, C. Each test goes on to the
  // next only on a tie, which gives the sort the consistent ordering it requires.
  std::stable_sort(options.begin(), options.end(), [&](const SearchFilterOption& a, const SearchFilterOption& b) {
    const bool aSelected = selected.contains(a.value);
    const bool bSelected = selected.contains(b.value);
    if (aSelected != bSelected) return aSelected;
    if (a.count != b.count) return a.count > b.count;
    return a.value < b.value;  // by character codes
  });
}

// ---------------------------------------------------------------- the response

SearchResponse SearchResponse::fromJson(const std::optional<QString>& keyword, SearchResponseType type,
                                        std::shared_ptr<const Json> reply) {
  // A null pointer becomes a JSON null, which then fails as a reply that is not an object instead
  // of being dereferenced.
  if (!reply) reply = std::make_shared<const Json>();
  JsonFields f(*reply, "SearchResponse");
  SearchResponse response(type);
  // An empty array passes and gives a response with no matches; a missing or null key fails.
  if (!f.present("matches")) f.fail("matches", "required key is missing");
  if (type == SearchResponseType::doctors) {
    response.doctors = f.objectList("matches", [&keyword](const Json& item) { return Doctor::fromJson(keyword, item); });
  } else {
    response.locations =
        f.objectList("matches", [&keyword](const Json& item) { return Location::fromJson(keyword, item); });
  }
  const Json* criteria = f.present("criteria");
  if (!criteria) f.fail("criteria", "required key is missing");
  if (!criteria->is_object()) f.typeError("criteria", "object", *criteria);
  response.criteria = *criteria;
  // Facets are optional: without the key the filters stay empty. A value that is not an array
  // still fails the whole reply, since only the reading of single facets is guarded.
  if (const Json* facets = f.present("filter_counts")) {
    if (!facets->is_array()) f.typeError("filter_counts", "array", *facets);
    response.filters.reserve(static_cast<qsizetype>(facets->size()));
    for (const Json& facet : *facets) response.filters.push_back(SearchResponseFilters::fromJson(facet));
  }
  response.responseData = std::move(reply);
  return response;
}

std::optional<QString> SearchResponse::sortOrder() const {
  // Looks the key up with find because the back end may leave it out; a value that is not a string
  // is treated as absent.
  const auto found = criteria.find("sort_description");
  if (found == criteria.end() || !found->is_string()) return std::nullopt;
  return jsonText(*found);
}

std::optional<QString> SearchResponse::sortOrderCode() const {
  const auto found = criteria.find("sort_by_code");
  if (found == criteria.end() || !found->is_string()) return std::nullopt;
  return jsonText(*found);
}

std::optional<int> SearchResponse::maxRadiusMiles() const {
  const auto found = criteria.find("max_radius_miles");
  if (found == criteria.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<int>();
  if (found->is_number_float()) {
    const double miles = found->get<double>();
    // Accepts a whole number written as a real, so 25.0 gives 25 while 25.5 gives none. The finite
    // test and the bound of 1e9 keep the value within the range of int, as casting a larger double
    // would be undefined.
    if (std::isfinite(miles) && miles == std::floor(miles) && std::abs(miles) < 1e9) return static_cast<int>(miles);
  }
  return std::nullopt;
}

}  // namespace corvane
