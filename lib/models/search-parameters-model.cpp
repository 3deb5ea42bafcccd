/*
 * Holds the parameters of a search in one ordered JSON object and writes them out as a request
 * URL. The constructors add the names, which fixes their order in the query; initDefaults then
 * replaces some first values with those of the search options, and set or loadFromSuggestion
 * stores what is searched for. A null value means unset throughout: the name keeps its place, but
 * the value is skipped when the query is built. queryURL joins the bag with the field mappings, so
 * a parameter needs both a value and a mapping to be sent.
 */
#include "search-parameters-model.h"

#include "models/json-reading.h"
#include "models/search-typeahead-model.h"
#include "utilities/app-log.h"

#include <QByteArray>

#include <stdexcept>

namespace corvane {

namespace {

const Json& nullJson() {
  // One shared null lets operator[] return a reference for an absent name without adding that name
  // to the bag.
  static const Json value;
  return value;
}

std::string key(const QString& name) { return name.toStdString(); }

// A value's plain text: a number as JSON writes it, a text as it stands.
QString plainText(const Json& value) { return jsonTextForm(value); }

// A number's text needs no encoding; anything else stored where a number belongs is
// encoded so that it cannot add parameters of its own.
QString numberText(const Json& value) {
  // A stored number 100 is written as 100, while a stored text "1&x=2" has its "&" and "=" encoded
  // and stays one value.
  return value.is_number() ? plainText(value) : encodeQueryComponent(plainText(value));
}

// Builds the exception and leaves the throw to queryURL. The message names the JSON type found,
// not the value: "openNow: a boolean parameter needs true or false, not string".
std::invalid_argument wrongKind(const QString& name, const char* dataType, const char* expected, const Json& value) {
  return std::invalid_argument(key(name) + ": a " + dataType + " parameter needs " + expected + ", not " +
                               value.type_name());
}

}  // namespace

// ---------------------------------------------------------------- the bag

SearchParameters::SearchParameters(const QString& sortCode) {
  // The order of these calls is the order of the query. Names added without a value start as null
  // and stay out of the URL until they are set.
  add("longitude", referenceLongitude);
  add("latitude", referenceLatitude);
  add("maxRows");
  add("maxRadiusMiles", 100);
  add("sortByCode", key(sortCode));
  add("outputMode", "for_app_list");
  add("includeMetadata", false);
  for (const char* name : {"keyword", "nameMatch", "locationName", "locationType", "specialties", "services",
                           "ailments", "insurances", "languages"})
    add(name);
}

void SearchParameters::add(const char* name, Json value) { properties_[name] = std::move(value); }

const Json& SearchParameters::operator[](const QString& name) const {
  const auto found = properties_.find(key(name));
  return found == properties_.end() ? nullJson() : *found;
}

void SearchParameters::set(const QString& name, Json value) { properties_[key(name)] = std::move(value); }

bool SearchParameters::contains(const QString& name) const { return properties_.contains(key(name)); }

// Overwrites the first sort code and the 100 miles even when no option is marked default: the code
// is then null, and both parameters drop out of the query.
void SearchParameters::initBase(const SearchOptionsForType& options) {
  set(QStringLiteral("sortByCode"), options.defaultSortOption().code);
  set(QStringLiteral("maxRadiusMiles"), options.defaultDistanceOption().code);
}

void SearchParameters::initDefaults(const SearchOptionsForType& options) { initBase(options); }

void SearchParameters::clear() {
  // Nulling the values instead of erasing the names preserves the query order. The sort code and
  // radius stay null afterwards until initDefaults or set stores them.
  for (auto& [name, value] : properties_.items()) value = nullptr;
  set(QStringLiteral("longitude"), referenceLongitude);
  set(QStringLiteral("latitude"), referenceLatitude);
  set(QStringLiteral("outputMode"), "for_app_list");
  set(QStringLiteral("includeMetadata"), false);
}

// Only null, an empty text and an empty list or object count as no value; false and 0 count as
// values.
bool SearchParameters::hasValue(const QString& name) const {
  const Json& value = (*this)[name];
  if (value.is_null()) return false;
  if (value.is_string()) return !value.get_ref<const Json::string_t&>().empty();
  if (value.is_array() || value.is_object()) return !value.empty();
  return true;
}

bool SearchParameters::hasData() const {
  // Position, output mode and the like are left out because the constructor fills them, which
  // would make every new bag count as having data.
  for (const char* name : {"keyword", "nameMatch", "locationName", "locationType", "specialties", "services",
                           "ailments", "insurances", "languages"}) {
    if (hasValue(QLatin1String(name))) return true;
  }
  return false;
}

void SearchParameters::loadFromSuggestion(const TypeaheadSuggestion& suggestion) {
  const QString& type = suggestion.matchType;
  const Json text = key(suggestion.matchString);
  // The list-valued names get a one-element list, since queryURL rejects a bare text for a
  // parameter of type string[].
  const Json list = Json::array({text});
  if (type == QLatin1String("doctor")) {
    set(QStringLiteral("nameMatch"), text);
  } else if (type == QLatin1String("location") || type == QLatin1String("pharmacy")) {
    set(QStringLiteral("locationName"), text);
  } else if (type == QLatin1String("specialty")) {
    set(QStringLiteral("specialties"), list);
  } else if (type == QLatin1String("service")) {
    set(QStringLiteral("services"), list);
  } else if (type == QLatin1String("ailment")) {
    set(QStringLiteral("ailments"), list);
  } else if (type == QLatin1String("location_type")) {
    set(QStringLiteral("locationType"), list);
  } else {
    set(QStringLiteral("keyword"), text);  // "keyword" and any other match type
  }
}

QString SearchParameters::queryURL(const QString& apiBaseUrl, const QString& path,
                                   const SearchFieldMappings& filterMapping) const {
  QString query;
  for (const auto& [nameKey, value] : properties_.items()) {
    const QString name = QString::fromStdString(nameKey);
    const SearchFieldMap* mapping = filterMapping.find(name);
    // Skipping comes before the data type is looked at, so an unset or unmapped parameter cannot
    // make the call fail. A set value whose mapping has no data type does reach the throw at the
    // end of the chain.
    if (!mapping || value.is_null()) continue;
    const QString queryKey = mapping->queryKey();
    const QString dataType = mapping->dataType.value_or(QString());
    QStringList pairs;
    if (dataType == QLatin1String("float") || dataType == QLatin1String("int")) {
      pairs << queryKey + "=" + numberText(value);
    } else if (dataType == QLatin1String("string")) {
      pairs << queryKey + "=" + encodeQueryComponent(mapping->fromMappedValue(value));
    } else if (dataType == QLatin1String("string[]")) {
      if (!value.is_array()) throw wrongKind(name, "string[]", "a list of texts", value);
      for (const Json& element : value) {
        if (!element.is_string()) throw wrongKind(name, "string[]", "a list of texts", element);
      }
      // Each element repeats the query key: the list ["A", "B"] under the key services gives
      // services=A&services=B.
      for (const QString& text : mapping->fromMappedValues(value)) pairs << queryKey + "=" + encodeQueryComponent(text);
    } else if (dataType == QLatin1String("boolean")) {
      if (!value.is_boolean()) throw wrongKind(name, "boolean", "true or false", value);
      pairs << queryKey + "=" + (value.get<bool>() ? "true" : "false");
    } else {
      throw std::invalid_argument("Unknown dataType: " + key(dataType));
    }
    // An empty list yields no pairs; without this skip it would leave a stray "&" in the query.
    if (pairs.isEmpty()) continue;
    if (!query.isEmpty()) query += QLatin1Char('&');
    query += pairs.join(QLatin1Char('&'));
  }
  const QString url = apiBaseUrl + path + "?" + query;
  clog.info("SearchURL: " + url);
  return url;
}

QString SearchParameters::toString() const {
  QStringList entries;
  for (const auto& [name, value] : properties_.items()) {
    if (value.is_null()) continue;
    QString text;
    if (value.is_array()) {
      QStringList items;
      for (const Json& element : value) items << plainText(element);
      text = "[" + items.join(", ") + "]";
    } else {
      text = plainText(value);
    }
    entries << QString::fromStdString(name) + ": " + text;
  }
  return entries.join(", ");
}

// ---------------------------------------------------------------- doctors

SearchDoctorsParameters::SearchDoctorsParameters() : SearchParameters(QStringLiteral("APP")) {
  // The base constructor has already run, so the doctors' own names follow the common ones in the
  // query.
  add("showOnlyClosestResults", false);
  for (const char* name :
       {"gender", "affiliations", "isPCP", "isSpecialist", "hasVideoProfile", "usesHealthSystemsEmr", "seesNewborns",
        "seesInfantsToddlers", "seesChildren", "seesAdolescents", "seesAdults", "seesGeriatrics", "openScheduling",
        "acceptNewPatients", "videoVisits", "tytocareVisits", "appointmentTypes", "myProviders"})
    add(name);
}

void SearchDoctorsParameters::initDefaults(const SearchOptionsForType& options) {
  // The mapping defaults come second, so one given for sortByCode or maxRadiusMiles wins over the
  // marked option. A null default is skipped and leaves the present value alone; a default for a
  // name not yet in the bag is appended at its end.
  initBase(options);
  for (const SearchFieldMap& mapping : options.filterMapping) {
    if (mapping.defaultValue && !mapping.defaultValue->is_null()) set(mapping.clientProperty, *mapping.defaultValue);
  }
}

bool SearchDoctorsParameters::hasData() const {
  if (SearchParameters::hasData()) return true;
  if (hasValue(QStringLiteral("gender")) || hasValue(QStringLiteral("affiliations"))) return true;
  // showOnlyClosestResults is not in this list: it starts as false, not null, so testing it here
  // would make a new bag count as having data.
  for (const char* name : {"isPCP", "isSpecialist", "hasVideoProfile", "usesHealthSystemsEmr", "seesNewborns",
                           "seesInfantsToddlers", "seesChildren", "seesAdolescents", "seesAdults", "seesGeriatrics",
                           "openScheduling", "acceptNewPatients", "videoVisits", "tytocareVisits"}) {
    if (!(*this)[QLatin1String(name)].is_null()) return true;
  }
  return hasValue(QStringLiteral("appointmentTypes"));
}

// ---------------------------------------------------------------- locations

SearchLocationsParameters::SearchLocationsParameters() : SearchParameters(QStringLiteral("D")) {
  // These two start with real values, so they are sent as soon as a mapping exists, while the
  // flags below wait for a value. This class keeps the base initDefaults, which takes only the
  // sort code and distance from the options.
  add("includeLocations", true);
  add("includePharmacies", false);
  for (const char* name : {"acceptWalkIns", "onsiteImaging", "onsiteLabDraws", "openNow", "openBefore8", "openAfter5",
                           "openTodayBefore8", "openTodayAfter5", "openWeekends", "holdMyPlace"})
    add(name);
}

}  // namespace corvane
