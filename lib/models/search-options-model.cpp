/*
 * Turns the back end's search options reply into option lists and field mappings, writes them back
 * as JSON, and translates stored values into query text. A reply enters through fromReply, which
 * checks its outer shape before fromJson reads the three lists and then the mappings. The mappings
 * sit in a list that keeps reply order, beside a hash of list positions, and the two must change
 * together. The parameter bag later finds a mapping by name and asks it for the query texts.
 */
#include "search-options-model.h"

#include "models/json-reading.h"
#include "utilities/app-log.h"

#include <stdexcept>
#include <string>
#include <unordered_map>

namespace corvane {

QString memberName(SearchOptionsType type) {
  return type == SearchOptionsType::doctors ? QStringLiteral("doctors") : QStringLiteral("locations");
}

namespace {
// Both directions of the name conversion read this table, so a new filter type needs one entry
// here.
constexpr std::pair<SearchResultFilterType, const char*> kFilterTypeNames[] = {
    {SearchResultFilterType::pickOne, "pickOne"}, {SearchResultFilterType::pickMultiple, "pickMultiple"},
    {SearchResultFilterType::boolean, "boolean"}, {SearchResultFilterType::group, "group"},
    {SearchResultFilterType::hidden, "hidden"},   {SearchResultFilterType::alias, "alias"},
};
}  // namespace

QString memberName(SearchResultFilterType type) {
  for (const auto& [value, name] : kFilterTypeNames)
    if (value == type) return QString::fromLatin1(name);
  return QString();
}

QString toString(SearchResultFilterType type) { return "SearchResultFilterType." + memberName(type); }

SearchResultFilterType filterTypeFromString(const QString& text) {
  for (const auto& [value, name] : kFilterTypeNames)
    if (text == QLatin1String(name)) return value;
  throw std::invalid_argument(("Unknown filter type: " + text).toStdString());
}

// ---------------------------------------------------------------------------
// SearchOption, SearchFieldMap
// ---------------------------------------------------------------------------

SearchOption SearchOption::fromJson(const Json& json) {
  JsonFields f(json, "SearchOption");
  SearchOption o;
  const Json* code = f.value("code");
  o.code = code ? *code : Json(nullptr);
  o.shortDescription = f.string("short_description");
  o.longDescription = f.string("long_description");
  o.defaultOption = f.boolean("default");
  return o;
}

Json SearchOption::toJson() const {
  Json j = Json::object();
  j["code"] = code;
  j["short_description"] = toJsonValue(shortDescription);
  j["long_description"] = toJsonValue(longDescription);
  j["default"] = defaultOption;
  return j;
}

SearchFieldMap SearchFieldMap::fromJson(const QString& clientProperty, const Json& json) {
  JsonFields f(json, "SearchFieldMap");
  SearchFieldMap m;
  m.clientProperty = clientProperty;
  m.criteriaProperty = f.optString("criteriaProperty");
  m.dataType = f.optString("dataType");
  m.nullable = f.optBool("nullable").value_or(true);
  if (const Json* valueMap = f.present("valueMap")) {
    if (!valueMap->is_object()) f.typeError("valueMap", "object", *valueMap);
    m.valueMap = *valueMap;
  }
  m.description = f.optString("description");
  if (const Json* defaultValue = f.present("defaultValue")) m.defaultValue = *defaultValue;
  if (const std::optional<QString> filterType = f.optString("filterType")) {
    // An unknown name raises std::invalid_argument, which is handed to the field reader so that it
    // is reported under the key filterType. When the key is absent, the member stays hidden.
    try {
      m.filterType = filterTypeFromString(*filterType);
    } catch (const std::invalid_argument& e) {
      f.fail("filterType", e.what());
    }
  }
  return m;
}

Json SearchFieldMap::toJson() const {
  Json j = Json::object();
  j["clientProperty"] = toJsonValue(clientProperty);
  j["criteriaProperty"] = toJsonValue(criteriaProperty);
  j["dataType"] = toJsonValue(dataType);
  j["nullable"] = nullable;
  j["valueMap"] = valueMap ? *valueMap : Json(nullptr);
  j["description"] = toJsonValue(description);
  j["defaultValue"] = defaultValue ? *defaultValue : Json(nullptr);
  return j;
}

// Starts from the value's own text and lets each matching entry overwrite it, so the scan must not
// stop at the first match. With the map {"1": true, "Y": true}, the value true gives "Y"; a value
// that no entry holds keeps its own text.
QString SearchFieldMap::fromMappedValue(const Json& value) const {
  QString text = jsonTextForm(value);
  if (!valueMap) return text;
  for (const auto& [key, mapped] : valueMap->items()) {
    if (mapped == value) text = QString::fromStdString(key);
  }
  return text;
}

QStringList SearchFieldMap::fromMappedValues(const Json& values) const {
  // The last key of every text value, read in one pass over the value map.
  std::unordered_map<std::string, std::string> keyOfText;
  if (valueMap) {
    for (const auto& [key, mapped] : valueMap->items()) {
      // Replacing an earlier key keeps the last-entry rule of fromMappedValue: with {"A": "x",
      // "B": "x"}, the text "x" gives "B".
      if (mapped.is_string()) keyOfText.insert_or_assign(mapped.get_ref<const std::string&>(), key);
    }
  }
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(values.size()));
  for (const Json& value : values) {
    // The hash holds only text values, so a number or boolean takes the single-value scan; without
    // a map, that call returns the plain text form at once.
    if (!value.is_string() || !valueMap) {
      texts << fromMappedValue(value);
      continue;
    }
    const auto found = keyOfText.find(value.get_ref<const std::string&>());
    texts << (found == keyOfText.end() ? jsonTextForm(value) : QString::fromStdString(found->second));
  }
  return texts;
}

// The pointer refers into the list, so a later insert may leave it dangling; use it before the
// mappings change.
const SearchFieldMap* SearchFieldMappings::find(const QString& clientProperty) const {
  const auto at = index_.constFind(clientProperty);
  return at == index_.constEnd() ? nullptr : &entries_.at(*at);
}

void SearchFieldMappings::insert(SearchFieldMap map) {
  if (const auto at = index_.constFind(map.clientProperty); at != index_.constEnd()) {
    entries_[*at] = std::move(map);
    return;
  }
  // The hash entry must come first: it needs the size before the append, which is the new item's
  // position (0 for the first mapping), and the client property before the map is moved from.
  index_.insert(map.clientProperty, entries_.size());
  entries_.push_back(std::move(map));
}

void SearchFieldMappings::reserve(qsizetype count) {
  entries_.reserve(count);
  index_.reserve(count);
}

// ---------------------------------------------------------------------------
// SearchOptionsForType
// ---------------------------------------------------------------------------

namespace {
// The order must match the array of target lists in SearchOptionsForType::fromJson, which pairs
// the two by index; fromReply tests a reply for the same names.
const char* const kOptionLists[] = {"sort_by_code", "output_mode", "max_radius_miles"};
}  // namespace

SearchOptionsForType SearchOptionsForType::fromJson(const Json& json) {
  JsonFields f(json, "SearchOptionsForType");
  SearchOptionsForType o;
  QList<SearchOption>* lists[] = {&o.sortOptions, &o.outputModeOptions, &o.distanceOptions};
  for (int i = 0; i < 3; ++i) {
    const char* key = kOptionLists[i];
    if (!f.contains(key)) f.fail(key, "required key is missing");
    if (const Json* v = f.value(key); !v->is_array()) f.typeError(key, "array", *v);
    *lists[i] = f.objectList(key, SearchOption::fromJson);
  }
  const Json* mappings = f.present("fieldMappings");
  if (!mappings) return o;
  if (!mappings->is_object()) f.typeError("fieldMappings", "object", *mappings);
  o.filterMapping.reserve(static_cast<qsizetype>(mappings->size()));
  for (const auto& [key, value] : mappings->items()) {
    if (!value.is_object()) f.typeError("fieldMappings." + key, "object", value);
    try {
      o.filterMapping.insert(SearchFieldMap::fromJson(QString::fromStdString(key), value));
    } catch (const JsonReadError& e) {
      // The added key, such as fieldMappings.gender, lets the error tell which of the mappings
      // failed.
      throw e.within("SearchOptionsForType", "fieldMappings." + key);
    }
  }
  return o;
}

Json SearchOptionsForType::toJson() const {
  Json j = Json::object();
  j["sort_by_code"] = arrayOf(sortOptions);
  j["output_mode"] = arrayOf(outputModeOptions);
  j["max_radius_miles"] = arrayOf(distanceOptions);
  Json mappings = Json::object();
  // The client property becomes the object key, which is where fromJson takes it from; the
  // clientProperty entry inside the mapping is not read back.
  for (const SearchFieldMap& m : filterMapping) mappings[m.clientProperty.toStdString()] = m.toJson();
  j["fieldMappings"] = std::move(mappings);
  return j;
}

namespace {
SearchOption firstDefault(const QList<SearchOption>& options) {
  for (const SearchOption& o : options)
    if (o.defaultOption) return o;
  // Once initBase stores this null code in the bag, queryURL leaves the parameter out.
  SearchOption none;
  none.code = nullptr;
  return none;
}
}  // namespace

SearchOption SearchOptionsForType::defaultSortOption() const { return firstDefault(sortOptions); }
SearchOption SearchOptionsForType::defaultDistanceOption() const { return firstDefault(distanceOptions); }

QList<std::pair<QString, QString>> SearchOptionsForType::fieldDescription() const {
  QList<std::pair<QString, QString>> out;
  out.reserve(filterMapping.size());
  for (const SearchFieldMap& m : filterMapping)
    out.emplace_back(m.clientProperty, m.description.value_or(m.clientProperty));
  return out;
}

std::optional<QString> SearchOptionsForType::fieldDescription(const QString& clientProperty) const {
  const SearchFieldMap* m = filterMapping.find(clientProperty);
  if (!m) return std::nullopt;
  return m->description.value_or(m->clientProperty);
}

SearchOptionsForType SearchOptionsForType::fromReply(const Json& body) {
  // This test has to come first: a non-object contains no key, so the loop below would turn a
  // reply such as an array into empty options instead of an error.
  if (!body.is_object()) {
    throw JsonReadError("SearchOptionsForType", {}, std::string("type must be object, but is ") + body.type_name());
  }
  for (const char* key : kOptionLists) {
    // One absent list drops the whole reply, field mappings included, where fromJson would throw
    // for the same body. A list that is present but not an array still goes on to fromJson and
    // fails there.
    if (!body.contains(key)) return SearchOptionsForType{};
  }
  return fromJson(body);
}

}  // namespace corvane
