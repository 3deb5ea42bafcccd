/*
 * Answers the provider directory's three kinds of query: list searches with facet counts,
 * type-ahead suggestions and single-record details. A list search reads its query keys through the
 * field mappings of the options document, then goes over the records once, gathering matches and
 * facet counts together, and sorts only the rows it returns. Type-ahead and detail read fixed
 * query keys instead. Values that do not read throw BadQuery inside the searches and become 400
 * replies there. The methods are const and keep their working state in locals, while the directory
 * and the mappings are shared and read-only.
 */
#include "directory-search.h"

#include "sample-json.h"

#include <QElapsedTimer>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

// A max_rows above its limit is cut down to it, while one below 1 is refused. The list search
// refuses a radius above largestRadiusMiles; the type-ahead takes that value as its default
// radius.
constexpr int defaultMaxRows = 50;
constexpr int largestMaxRows = 500;
constexpr int largestRadiusMiles = 5000;
constexpr int defaultSuggestions = 10;
constexpr int largestSuggestions = 50;

// A refusal of the query, answered as 400 {"error": message}.
struct BadQuery : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Nanoseconds become milliseconds with three decimals: 1234567 ns gives "1.235ms".
std::string duration(const QElapsedTimer& timer) {
  return QString::number(timer.nsecsElapsed() / 1e6, 'f', 3).toStdString() + "ms";
}

// --- query values ----------------------------------------------------------------

double number(const QString& key, const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value))
    throw BadQuery(key.toStdString() + " must be a number: '" + text.toStdString() + "'");
  return value;
}

// Reads base 10 only. A fraction such as "1.5", an empty text or a value too large for long long
// is refused, not rounded or cut.
long long wholeNumber(const QString& key, const QString& text) {
  bool ok = false;
  const long long value = text.toLongLong(&ok);
  if (!ok) throw BadQuery(key.toStdString() + " must be a whole number: '" + text.toStdString() + "'");
  return value;
}

// Takes just the two lower-case words; "True", "1" and an empty value are refused.
bool truth(const QString& key, const QString& text) {
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  throw BadQuery(key.toStdString() + " must be true or false: '" + text.toStdString() + "'");
}

// The bounds themselves are allowed. NaN would slip through these comparisons, so query values
// have to come through number() first.
GeoPoint searchPoint(double longitude, double latitude) {
  if (longitude < -180 || longitude > 180 || latitude < -90 || latitude > 90)
    throw BadQuery("longitude and latitude must name a point on earth");
  return {longitude, latitude};
}

// The lower-case words of a keyword; a record matches when it holds every one.
QStringList keywordWords(const QString& keyword) {
  // Runs of spaces give no empty words, and a blank keyword gives an empty list, which holdsAll
  // accepts for every record.
  return keyword.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Looks for substrings, not whole words: "card" is found in "cardiology". The words are lower-case
// and contains() minds case, so the text has to be lower-case too.
bool holdsAll(const QString& text, const QStringList& words) {
  for (const QString& word : words) {
    if (!text.contains(word)) return false;
  }
  return true;
}

// The distance from `from` to the closest point of a record, and which point that is.
std::pair<double, int> closest(const DirectoryEntry& entry, const GeoPoint& from) {
  // A record without points keeps infinity and -1, which puts it outside every finite radius. With
  // equal distances the earlier point wins.
  double best = std::numeric_limits<double>::infinity();
  int place = -1;
  for (size_t i = 0; i < entry.points.size(); ++i) {
    const double miles = milesBetween(from, entry.points[i]);
    if (miles < best) {
      best = miles;
      place = static_cast<int>(i);
    }
  }
  return {best, place};
}

// --- facets ------------------------------------------------------------------------

enum class FacetType { multi, pickOne, flag };

// One filter of a list search and how to test a record for it. The type decides which fields
// count: multi reads list, flag reads bit and group, and pickOne reads neither, as it goes by the
// record's gender. The list value in a pickOne row is therefore only a filler. filterProperty is
// passed on to the client and plays no part in the filtering.
struct FacetDef {
  const char* property;  // the client property
  FacetType type;
  ListKind list;               // multi
  quint32 bit;                 // flag
  const char* group;           // flag: the group's client property
  const char* filterProperty;  // the record property the facet filters on
};

// The order here is the order of filter_counts in the reply, with a group standing where its first
// flag stands. A row's position is also its bit number in the search's failure mask. The property
// names must equal the client properties of the options' field mappings, since selections are
// looked up by them.
const std::vector<FacetDef> doctorFacets = {
    {"specialties", FacetType::multi, ListKind::specialties, 0, nullptr, "specialties"},
    {"gender", FacetType::pickOne, ListKind::specialties, 0, nullptr, "attributes.gender"},
    {"acceptNewPatients", FacetType::flag, {}, flag::acceptNewPatients, "scheduling", "flags.accept_new_patients"},
    {"openScheduling", FacetType::flag, {}, flag::openScheduling, "scheduling", "flags.open_scheduling"},
    {"videoVisits", FacetType::flag, {}, flag::videoVisits, "scheduling", "flags.video_visits"},
    {"tytocareVisits", FacetType::flag, {}, flag::tytocareVisits, "scheduling", "flags.tytocare_visits"},
    {"isPCP", FacetType::flag, {}, flag::isPcp, "providerType", "flags.is_pcp"},
    {"isSpecialist", FacetType::flag, {}, flag::isSpecialist, "providerType", "flags.is_specialist"},
    {"usesHealthSystemsEmr",
     FacetType::flag,
     {},
     flag::usesHealthSystemsEmr,
     "providerType",
     "uses_health_systems_emr"},
    {"hasVideoProfile", FacetType::flag, {}, flag::hasVideoProfile, "providerType", "flags.has_video_profile"},
    {"seesNewborns", FacetType::flag, {}, flag::seesNewborns, "seesPatients", "flags.sees_newborns"},
    {"seesInfantsToddlers",
     FacetType::flag,
     {},
     flag::seesInfantsToddlers,
     "seesPatients",
     "flags.sees_infants_toddlers"},
    {"seesChildren", FacetType::flag, {}, flag::seesChildren, "seesPatients", "flags.sees_children"},
    {"seesAdolescents", FacetType::flag, {}, flag::seesAdolescents, "seesPatients", "flags.sees_adolescents"},
    {"seesAdults", FacetType::flag, {}, flag::seesAdults, "seesPatients", "flags.sees_adults"},
    {"seesGeriatrics", FacetType::flag, {}, flag::seesGeriatrics, "seesPatients", "flags.sees_geriatrics"},
    {"insurances", FacetType::multi, ListKind::insurances, 0, nullptr, "insurances"},
    {"languages", FacetType::multi, ListKind::languages, 0, nullptr, "languages"},
    {"affiliations", FacetType::multi, ListKind::affiliations, 0, nullptr,
     "locations.location_types.location_medical_group"},
    {"locationType", FacetType::multi, ListKind::locationTypes, 0, nullptr, "locations.location_type_names"},
    {"services", FacetType::multi, ListKind::services, 0, nullptr, "locations.service_names"},
    {"ailments", FacetType::multi, ListKind::ailments, 0, nullptr, "locations.ailments_treated"},
    {"appointmentTypes", FacetType::multi, ListKind::appointmentTypes, 0, nullptr, "appointment_types"},
};

// Works as the doctors' table does, with rows for a location's own record. The same ListKind can
// appear in both tables with a different filterProperty, because the value lies elsewhere in the
// record.
const std::vector<FacetDef> locationFacets = {
    {"locationType", FacetType::multi, ListKind::locationTypes, 0, nullptr, "location_type_names"},
    {"openNow", FacetType::flag, {}, flag::openNow, "openHours", "open_when.now"},
    {"openBefore8", FacetType::flag, {}, flag::openBefore8, "openHours", "open_when.before_8"},
    {"openAfter5", FacetType::flag, {}, flag::openAfter5, "openHours", "open_when.after_5"},
    {"openTodayBefore8", FacetType::flag, {}, flag::openTodayBefore8, "openHours", "open_when.today_before_8"},
    {"openTodayAfter5", FacetType::flag, {}, flag::openTodayAfter5, "openHours", "open_when.today_after_5"},
    {"openWeekends", FacetType::flag, {}, flag::openWeekends, "openHours", "open_when.weekends"},
    {"acceptWalkIns", FacetType::flag, {}, flag::acceptWalkIns, "visitOptions", "flags.accept_walk_ins"},
    {"holdMyPlace", FacetType::flag, {}, flag::holdMyPlace, "visitOptions", "reserve_my_spot.hold_my_place"},
    {"onsiteImaging", FacetType::flag, {}, flag::onsiteImaging, "visitOptions", "flags.onsite_imaging"},
    {"onsiteLabDraws", FacetType::flag, {}, flag::onsiteLabDraws, "visitOptions", "flags.onsite_lab_draws"},
    {"services", FacetType::multi, ListKind::services, 0, nullptr, "service_names"},
    {"specialties", FacetType::multi, ListKind::specialties, 0, nullptr, "specialties"},
    {"ailments", FacetType::multi, ListKind::ailments, 0, nullptr, "ailments_treated"},
    {"insurances", FacetType::multi, ListKind::insurances, 0, nullptr, "insurances"},
    {"languages", FacetType::multi, ListKind::languages, 0, nullptr, "languages"},
};

// One facet's selection in a query.
struct Selection {
  // Tells a facet that was not asked for from one asked for with false. An inactive facet lets
  // every record pass, while an active flag with value false takes only records without the flag.
  bool active = false;
  std::vector<int> ids;  // multi: any of these (an unknown value matches nothing)
  QStringList texts;     // multi and pickOne: as asked, for the reply's options
  // A negative id passes no record, so an unknown gender gives no matches instead of being
  // ignored.
  int gender = -1;       // pickOne
  bool value = false;    // flag
};

// --- type-ahead groups ----------------------------------------------------------------

struct SuggestionGroup {
  // Serves both as the index into the type-ahead's candidate lists and as the order of the groups
  // in the reply, so it must be unique and stay below the number of those lists.
  int sequence;
  const char* groupName;
  const char* displayName;
  const char* matchType;
  const char* searchField;
};

// The typed keyword itself. It is put straight into the chosen rows, so its candidate list stays
// empty.
const SuggestionGroup keywordGroup = {1, "keyword", "Keyword", "keyword", "keyword"};
const SuggestionGroup specialtyGroup = {2, "specialties", "Specialty", "specialty", "specialties"};
const SuggestionGroup doctorGroup = {3, "doctors", "Doctor", "doctor", "nameMatch"};
const SuggestionGroup locationGroup = {4, "locations", "Location", "location", "locationName"};
const SuggestionGroup pharmacyGroup = {5, "pharmacies", "Pharmacy", "pharmacy", "locationName"};
const SuggestionGroup locationTypeGroup = {6, "location_types", "Location Type", "location_type", "locationType"};
const SuggestionGroup serviceGroup = {7, "services", "Service", "service", "services"};
const SuggestionGroup ailmentGroup = {8, "ailments", "Condition", "ailment", "ailments"};

// One candidate row. The group pointer refers to the constants above, which outlive every request.
// The distance is empty for the keyword and for vocabulary values, which have no place.
struct Suggestion {
  const SuggestionGroup* group;
  int rank;  // 0: the text starts with the keyword; 1: a word does; 2: it holds it
  QString text;
  std::string id;
  std::optional<double> distance;
};

// How well the lower-case `lower` matches the lower-case `needle`; nullopt when it does not.
std::optional<int> matchRank(const QString& lower, const QString& needle) {
  // Expects a needle that is not empty, since an empty one would be found at 0 in every text.
  const qsizetype at = lower.indexOf(needle);
  if (at < 0) return std::nullopt;
  if (at == 0) return 0;
  // A later occurrence can be better than the first. For "art" in "heart art" the hit at 2 follows
  // a letter, but the one at 6 follows a space, so the rank is 1.
  for (qsizetype i = at; i >= 0; i = lower.indexOf(needle, i + 1)) {
    if (i > 0 && !lower[i - 1].isLetterOrNumber()) return 1;
  }
  return 2;
}

}  // namespace

// --- field mappings --------------------------------------------------------------------

struct DirectorySearch::Mappings {
  // One entry of the options' fieldMappings: the client property, the key that stands for it in a
  // query, and how to read its value.
  struct Mapping {
    QString property;
    QString queryKey;
    QString dataType;
    Json valueMap;  // object or null
    QString description;
  };
  std::vector<Mapping> list;
  Json options;  // the search options document
  std::vector<FacetDef> facets;

  // Copies the options document and flattens its fieldMappings into a list. A mapping without
  // criteriaProperty is asked for by its property name, and one without a description is described
  // by that name.
  Mappings(const Json& document, std::vector<FacetDef> facetDefs) : options(document), facets(std::move(facetDefs)) {
    for (const auto& [property, mapping] : document.at("fieldMappings").items()) {
      Mapping m;
      m.property = QString::fromStdString(property);
      m.queryKey = mapping.contains("criteriaProperty") ? qtext(mapping["criteriaProperty"]) : m.property;
      m.dataType = qtext(mapping.value("dataType", Json()));
      m.valueMap = mapping.value("valueMap", Json());
      m.description = mapping.contains("description") ? qtext(mapping["description"]) : m.property;
      list.push_back(std::move(m));
    }
    // The list search keeps one bit per facet in a quint32, so a 33rd facet would have no bit.
    // This stops construction instead of letting the shift go wrong during a search.
    if (facets.size() > 32) throw std::logic_error("a search has at most 32 facets");
  }

  // Skips mappings without a data type, as there is no way to read a value for them. They can
  // still be found by byProperty, which serves descriptions. Key comparison minds case.
  const Mapping* byQueryKey(const QString& key) const {
    for (const Mapping& m : list) {
      if (!m.dataType.isEmpty() && m.queryKey == key) return &m;
    }
    return nullptr;
  }

  const Mapping* byProperty(const QString& property) const {
    for (const Mapping& m : list) {
      if (m.property == property) return &m;
    }
    return nullptr;
  }

  // Falls back to the property name, so a facet or group missing from the mappings still has a
  // description in the reply.
  QString description(const char* property) const {
    const Mapping* m = byProperty(QLatin1String(property));
    return m ? m->description : QLatin1String(property);
  }

  // Null tells the client that no query key is known for this property.
  Json criteriaProperty(const char* property) const {
    const Mapping* m = byProperty(QLatin1String(property));
    return m ? Json(m->queryKey.toStdString()) : Json(nullptr);
  }

  // The value the app holds for a query text: a value map translates its keys.
  static QString translated(const Mapping& m, const QString& text) {
    // A text that the map does not list passes through unchanged. A mapped value that is not a
    // string becomes its JSON text: with {"a": 1}, "a" gives "1".
    if (m.valueMap.is_object()) {
      const auto it = m.valueMap.find(text.toStdString());
      if (it != m.valueMap.end()) return it->is_string() ? qtext(*it) : QString::fromStdString(it->dump());
    }
    return text;
  }

  // The code of the default option of an options list ("sort_by_code", ...), else the first.
  Json defaultCode(const char* key) const {
    // Throws when the options lack this list. That is not a BadQuery, so the list search does not
    // turn it into a 400. An empty list gives null, and of several defaults the first wins.
    const Json& choices = options.at(key);
    for (const Json& choice : choices) {
      if (choice.value("default", false)) return choice.value("code", Json());
    }
    return choices.empty() ? Json() : choices.front().value("code", Json());
  }

  // Finds the choice whose code equals the query text. A numeric code is compared by its JSON
  // text, so 10 matches "10" but not "010". The pointer leads into this object's own options and
  // stays valid as long as the object does.
  const Json* option(const char* key, const QString& code) const {
    for (const Json& choice : options.at(key)) {
      const Json& value = choice.value("code", Json());
      if ((value.is_string() && qtext(value) == code) || (value.is_number() && value.dump() == code.toStdString()))
        return &choice;
    }
    return nullptr;
  }

  // Joins the codes with commas for the refusal messages, so that the asker sees what would be
  // accepted.
  std::string codes(const char* key) const {
    std::string out;
    for (const Json& choice : options.at(key)) {
      const Json& value = choice.value("code", Json());
      out += (out.empty() ? "" : ", ") + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    return out;
  }
};

namespace {

// A list search's query, read by the field mappings.
struct ListQuery {
  // A value left unset in the query keeps its default here. The radius, sort code and output mode
  // get theirs from the options document instead, while the query is read.
  GeoPoint point = referencePoint;
  int maxRows = defaultMaxRows;
  int radiusMiles = 0;
  QString sortCode;
  QString outputMode;
  bool includeMetadata = false;
  QString keyword;
  QString nameMatch;
  QString locationName;
  QSet<QString> myProviders;
  // Three states: true and unset both keep the records of that kind, and only an explicit false
  // drops them.
  std::optional<bool> includeLocations;
  std::optional<bool> includePharmacies;
  std::vector<Selection> selections;  // by facet
  Json criteria = Json::object();
};

}  // namespace

// The mappings are built from _directory, so the class has to declare _directory before them, as
// members are initialised in declaration order.
DirectorySearch::DirectorySearch(std::shared_ptr<const Directory> directory)
    : _directory(std::move(directory)),
      _doctorMappings(std::make_shared<const Mappings>(_directory->doctorOptions(), doctorFacets)),
      _locationMappings(std::make_shared<const Mappings>(_directory->locationOptions(), locationFacets)) {}

// Works in four stages: read the query into a ListQuery, filter and count in one pass, order the
// rows to return, and build the facets. Everything that can refuse the query happens in the first
// stage, so the later ones can rely on a valid point, radius, sort code and output mode.
Reply DirectorySearch::listSearch(SearchKind kind, const Request& request) const {
  QElapsedTimer timer;
  timer.start();
  const bool doctors = kind == SearchKind::doctors;
  const Mappings& mappings = doctors ? *_doctorMappings : *_locationMappings;
  const Directory& directory = *_directory;

  // The query, by the field mappings. Unknown keys are ignored.
  ListQuery query;
  // Selections, facets and counts share one index, so this vector has to be as long as the facet
  // table.
  query.selections.resize(mappings.facets.size());
  // The query is kept twice. This one holds the untranslated values by query key, to be echoed in
  // the criteria; the next holds the translated values by client property, for the search to use.
  Json asked = Json::object();  // query key -> value, as asked
  QHash<QString, Json> values;  // client property -> value
  double longitude = referencePoint.longitude;
  double latitude = referencePoint.latitude;
  try {
    const auto items = request.query.queryItems(QUrl::FullyDecoded);
    // Items come in query order with repeats kept. A repeated list key collects its values, while
    // for any other key the last value replaces the earlier ones.
    for (const auto& [key, text] : items) {
      const Mappings::Mapping* m = mappings.byQueryKey(key);
      if (!m) continue;
      const std::string queryKey = key.toStdString();
      Json value;
      if (m->dataType == QLatin1String("float"))
        value = number(key, text);
      else if (m->dataType == QLatin1String("int"))
        value = wholeNumber(key, text);
      else if (m->dataType == QLatin1String("boolean"))
        value = truth(key, text);
      else
        value = text.toStdString();

      // A first use of operator[] makes a null entry, which is turned into an array before the
      // push. Two items with the same list key thus give one array of two values.
      if (m->dataType == QLatin1String("string[]")) {
        Json& list = values[m->property];
        if (!list.is_array()) list = Json::array();
        list.push_back(Mappings::translated(*m, text).toStdString());
        if (!asked[queryKey].is_array()) asked[queryKey] = Json::array();
        asked[queryKey].push_back(value);
      } else {
        // Only text goes through the value map; numbers and booleans keep the type they were read
        // as.
        values[m->property] =
            m->dataType == QLatin1String("string") ? Json(Mappings::translated(*m, text).toStdString()) : value;
        asked[queryKey] = value;
      }
    }

    // Gives null for a property that was not asked for, which the checks below take as "use the
    // default".
    const auto take = [&](const char* property) -> Json { return values.value(QLatin1String(property)); };
    const auto takeText = [&](const char* property) { return qtext(take(property)).trimmed(); };
    // The coordinates are taken separately, so a query with only one of them gets the other from
    // the reference point. The pair is checked afterwards as a whole.
    if (take("longitude").is_number()) longitude = take("longitude").get<double>();
    if (take("latitude").is_number()) latitude = take("latitude").get<double>();
    query.point = searchPoint(longitude, latitude);
    // Asking for 900 rows gives 500, while 0 or a negative number is refused.
    if (const Json rows = take("maxRows"); rows.is_number()) {
      if (rows.get<long long>() < 1) throw BadQuery("max_rows must be at least 1");
      query.maxRows = static_cast<int>(std::min<long long>(rows.get<long long>(), largestMaxRows));
    }
    const Json radius =
        take("maxRadiusMiles").is_null() ? mappings.defaultCode("max_radius_miles") : take("maxRadiusMiles");
    // A radius out of range is refused, not cut down like max_rows. The options' default goes
    // through the same check, so a default outside 1 to 5000 would make every search without a
    // radius answer 400.
    if (!radius.is_number_integer() || radius.get<long long>() < 1 || radius.get<long long>() > largestRadiusMiles)
      throw BadQuery("max_radius_miles must be a whole number from 1 to " + std::to_string(largestRadiusMiles));
    query.radiusMiles = radius.get<int>();
    query.sortCode =
        take("sortByCode").is_null() ? qtext(mappings.defaultCode("sort_by_code")) : takeText("sortByCode");
    // Besides refusing unknown codes, this guarantees that the lookup of the sort option further
    // down finds an entry, as its result is used without a null check.
    if (!mappings.option("sort_by_code", query.sortCode))
      throw BadQuery("sort_by_code must be one of " + mappings.codes("sort_by_code"));
    query.outputMode =
        take("outputMode").is_null() ? qtext(mappings.defaultCode("output_mode")) : takeText("outputMode");
    if (!mappings.option("output_mode", query.outputMode))
      throw BadQuery("output_mode must be one of " + mappings.codes("output_mode"));
    query.includeMetadata = take("includeMetadata").is_boolean() && take("includeMetadata").get<bool>();
    query.keyword = takeText("keyword");
    query.nameMatch = takeText("nameMatch");
    query.locationName = takeText("locationName");
    // Iterating over null gives no elements, so the set stays empty when the key was not asked
    // for.
    for (const Json& id : take("myProviders")) query.myProviders.insert(qtext(id));
    if (take("includeLocations").is_boolean()) query.includeLocations = take("includeLocations").get<bool>();
    if (take("includePharmacies").is_boolean()) query.includePharmacies = take("includePharmacies").get<bool>();

    for (size_t f = 0; f < mappings.facets.size(); ++f) {
      const FacetDef& facet = mappings.facets[f];
      const Json value = take(facet.property);
      Selection& selection = query.selections[f];
      // A facet without a value stays inactive and filters nothing.
      if (value.is_null()) continue;
      selection.active = true;
      switch (facet.type) {
        case FacetType::multi:
          for (const Json& text : value) {
            selection.texts << qtext(text);
            // An unknown value still adds an entry. The facet remains active, so asking only for
            // unknown values gives no matches instead of all records.
            selection.ids.push_back(directory.vocabulary(facet.list).find(qtext(text)));
          }
          break;
        case FacetType::pickOne:
          selection.texts << qtext(value);
          selection.gender = directory.genders().find(qtext(value));
          break;
        case FacetType::flag:
          // A value that is not a boolean counts as false, which asks for records without the
          // flag.
          selection.value = value.is_boolean() && value.get<bool>();
          break;
      }
    }
  } catch (const BadQuery& bad) {
    return refusal(400, bad.what());
  }

  // The criteria as applied, then whatever else was asked.
  const Json* sort = mappings.option("sort_by_code", query.sortCode);
  query.criteria["longitude"] = query.point.longitude;
  query.criteria["latitude"] = query.point.latitude;
  query.criteria["max_rows"] = query.maxRows;
  query.criteria["max_radius_miles"] = query.radiusMiles;
  query.criteria["sort_by_code"] = query.sortCode.toStdString();
  query.criteria["sort_description"] = sort->value("short_description", std::string());
  query.criteria["output_mode"] = query.outputMode.toStdString();
  // The values written above win over the asked ones: with max_rows=900 the criteria say 500.
  // Everything else is echoed in its untranslated form.
  for (const auto& [key, value] : asked.items()) {
    if (!query.criteria.contains(key)) query.criteria[key] = value;
  }

  // One pass over the directory: the records in range that the plain criteria
  // take, which facets each one fails, the matches and the facet counts. A facet
  // counts the records that pass every other facet, so that its counts show what
  // choosing another of its values would give.
  const std::vector<DirectoryEntry>& records = doctors ? directory.doctors() : directory.locations();
  // The query texts are lowered once before the loop, since the record texts are searched with
  // case-sensitive contains().
  const QStringList words = keywordWords(query.keyword);
  const QString nameMatch = query.nameMatch.toLower();
  const QString locationName = query.locationName.toLower();
  const size_t facetCount = mappings.facets.size();

  // The tallies of one facet. Which members are used depends on the facet's type, as noted at
  // each.
  struct Counts {
    std::vector<int> values;  // multi: by vocabulary id; pickOne: by gender id
    int all = 0;              // pickOne: every record counted
    int yes = 0;              // flag
    int no = 0;
  };
  std::vector<Counts> counts(facetCount);
  for (size_t f = 0; f < facetCount; ++f) {
    const FacetDef& facet = mappings.facets[f];
    // Sized by the whole vocabulary so that a record's value ids can index the tallies directly. A
    // flag needs no vector.
    if (facet.type == FacetType::multi)
      counts[f].values.assign(static_cast<size_t>(directory.vocabulary(facet.list).size()), 0);
    else if (facet.type == FacetType::pickOne)
      counts[f].values.assign(static_cast<size_t>(directory.genders().size()), 0);
  }

  // Holds the record's position and not a copy, so that sorting moves only small values. The place
  // is the index of the record's closest point.
  struct Match {
    int index;
    double distance;
    int place;
  };
  std::vector<Match> matches;
  for (size_t r = 0; r < records.size(); ++r) {
    const DirectoryEntry& record = records[r];
    const auto [distance, place] = closest(record, query.point);
    // Written as a negated <= so that a NaN distance is dropped along with the far ones. Records
    // without points have an infinite distance and go here too.
    if (!(distance <= query.radiusMiles)) continue;
    if (!holdsAll(record.keywordText, words)) continue;
    if (!nameMatch.isEmpty() && !record.people.contains(nameMatch)) continue;
    if (!locationName.isEmpty() && !record.places.contains(locationName)) continue;
    if (!doctors) {
      // A location asked for by name is found whatever its kind.
      const bool isPharmacy = record.flags & flag::pharmacy;
      const std::optional<bool>& include = isPharmacy ? query.includePharmacies : query.includeLocations;
      // An empty optional does not compare equal to false, so a kind that the query did not
      // mention stays in.
      if (include == false && locationName.isEmpty()) continue;
    }

    // Bit f is set when the record fails facet f. All facets are tested without stopping at the
    // first failure, because the counting below has to know whether exactly one failed.
    quint32 fails = 0;
    for (size_t f = 0; f < facetCount; ++f) {
      const Selection& selection = query.selections[f];
      if (!selection.active) continue;
      const FacetDef& facet = mappings.facets[f];
      bool pass = false;
      switch (facet.type) {
        case FacetType::multi: {
          const std::vector<int>& have = record.lists[static_cast<size_t>(facet.list)];
          // One shared value is enough. Negative ids, from values the vocabulary does not know,
          // never match.
          for (const int id : selection.ids)
            pass = pass || (id >= 0 && std::find(have.begin(), have.end(), id) != have.end());
          break;
        }
        case FacetType::pickOne:
          pass = selection.gender >= 0 && record.gender == selection.gender;
          break;
        case FacetType::flag:
          // Compares both ways: a selection of false passes the records whose bit is clear.
          pass = ((record.flags & facet.bit) != 0) == selection.value;
          break;
      }
      if (!pass) fails |= 1u << f;
    }
    if (fails == 0) matches.push_back({static_cast<int>(r), distance, place});
    for (size_t f = 0; f < facetCount; ++f) {
      // Masks out the facet's own failure. With fails = 4 (binary 100) the record counts for facet
      // 2 alone; with two bits set it counts for none; with fails = 0, a match, it counts for all.
      if ((fails & ~(1u << f)) != 0) continue;
      const FacetDef& facet = mappings.facets[f];
      Counts& count = counts[f];
      switch (facet.type) {
        case FacetType::multi:
          // A record adds one for each value in its list, so the counts of a facet can add up to
          // more than the number of records.
          for (const int id : record.lists[static_cast<size_t>(facet.list)]) ++count.values[static_cast<size_t>(id)];
          break;
        case FacetType::pickOne:
          // A record without a known gender counts here but under no single value, so the values
          // may add up to less than "All".
          ++count.all;
          if (record.gender >= 0) ++count.values[static_cast<size_t>(record.gender)];
          break;
        case FacetType::flag:
          ++((record.flags & facet.bit) ? count.yes : count.no);
          break;
      }
    }
  }

  // The order, and the first max_rows matches.
  const auto byName = [&](const Match& a, const Match& b) {
    const DirectoryEntry& x = records[static_cast<size_t>(a.index)];
    const DirectoryEntry& y = records[static_cast<size_t>(b.index)];
    // The ID settles equal names. Without it their order would be open, because partial_sort does
    // not keep equal elements in place.
    if (x.sortName != y.sortName) return x.sortName < y.sortName;
    return x.id < y.id;
  };
  const auto byDistance = [&](const Match& a, const Match& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return byName(a, b);
  };
  // Stays in force for every sort code other than the three tested below. The other orders that
  // compare a value of their own fall back on it for ties.
  std::function<bool(const Match&, const Match&)> order = byDistance;
  if (query.sortCode == QLatin1String("N")) {
    order = byName;
  } else if (query.sortCode == QLatin1String("R")) {
    order = [&](const Match& a, const Match& b) {
      const DirectoryEntry& x = records[static_cast<size_t>(a.index)];
      const DirectoryEntry& y = records[static_cast<size_t>(b.index)];
      // An unrated record counts as -1 and so comes after every rating from 0 up. Equal ratings
      // are settled by the larger number of ratings, then by distance.
      const double xr = x.rating.value_or(-1);
      const double yr = y.rating.value_or(-1);
      if (xr != yr) return xr > yr;
      if (x.ratingCount != y.ratingCount) return x.ratingCount > y.ratingCount;
      return byDistance(a, b);
    };
  } else if (query.sortCode == QLatin1String("APP")) {
    order = [&](const Match& a, const Match& b) {
      // Records without a known time get the largest possible one and go last, ordered among
      // themselves by distance.
      const qint64 never = std::numeric_limits<qint64>::max();
      const qint64 x = records[static_cast<size_t>(a.index)].soonest.value_or(never);
      const qint64 y = records[static_cast<size_t>(b.index)].soonest.value_or(never);
      if (x != y) return x < y;
      return byDistance(a, b);
    };
  }
  const size_t shown = std::min(matches.size(), static_cast<size_t>(query.maxRows));
  // Only the first rows are put in order, which is cheaper than sorting everything when few of
  // many matches are shown. What lies behind them is in no particular order and must not be read
  // as if it were sorted.
  std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(shown), matches.end(), order);

  Json list = Json::array();
  for (size_t i = 0; i < shown; ++i) {
    const Match& match = matches[i];
    if (doctors) {
      // The asked provider IDs are compared exactly, case included.
      const bool mine =
          query.myProviders.contains(QString::fromStdString(records[static_cast<size_t>(match.index)].id));
      list.push_back(directory.doctorListRecord(match.index, match.distance, match.place, mine));
    } else {
      list.push_back(directory.locationListRecord(match.index, match.distance));
    }
  }

  // The facets, in their order; yes-or-no facets in their groups.
  const auto facetJson = [&](size_t f) {
    const FacetDef& facet = mappings.facets[f];
    const Counts& count = counts[f];
    const Selection& selection = query.selections[f];
    Json options = Json::object();
    Json valueMap = nullptr;
    if (facet.type == FacetType::flag) {
      options["true"] = count.yes;
      options["false"] = count.no;
    } else {
      const Vocabulary& vocabulary =
          facet.type == FacetType::multi ? directory.vocabulary(facet.list) : directory.genders();
      std::vector<std::pair<QString, int>> found;
      for (size_t id = 0; id < count.values.size(); ++id) {
        // Values that no counted record has are left out of the options.
        if (count.values[id] > 0) found.emplace_back(vocabulary.text(static_cast<int>(id)), count.values[id]);
      }
      // A chosen value stays on offer, so that it can be taken back.
      for (const QString& text : selection.texts) {
        // Compared without case, so that a choice typed in another case is not listed twice. Since
        // the added text goes into the same vector, a choice repeated in the query is also added
        // just once, with a count of 0.
        const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& option) {
          return option.first.compare(text, Qt::CaseInsensitive) == 0;
        });
        if (!listed && !text.isEmpty()) found.emplace_back(text, 0);
      }
      // Largest count first, then by text. The JSON type keeps insertion order, so this is the
      // order the client receives.
      std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
      });
      if (facet.type == FacetType::pickOne) {
        // Inserted before the values so that it comes first in the options. Its count covers
        // records without a known gender as well.
        options["All"] = count.all;
        if (const auto* m = mappings.byProperty(QLatin1String(facet.property))) valueMap = m->valueMap;
      }
      for (const auto& [text, n] : found) options[text.toStdString()] = n;
    }
    Json out = Json::object();
    out["clientProperty"] = facet.property;
    out["description"] = mappings.description(facet.property).toStdString();
    out["filterType"] = facet.type == FacetType::multi     ? "pickMultiple"
                        : facet.type == FacetType::pickOne ? "pickOne"
                                                           : "boolean";
    out["filterProperty"] = facet.filterProperty;
    out["criteriaProperty"] = mappings.criteriaProperty(facet.property);
    out["options"] = std::move(options);
    out["valueMap"] = std::move(valueMap);
    return out;
  };
  Json filterCounts = Json::array();
  QSet<QString> groupsDone;
  // A group is written out at the first of its flags, and its later flags are skipped through
  // groupsDone.
  for (size_t f = 0; f < facetCount; ++f) {
    const FacetDef& facet = mappings.facets[f];
    if (!facet.group) {
      filterCounts.push_back(facetJson(f));
      continue;
    }
    const QString group = QLatin1String(facet.group);
    if (groupsDone.contains(group)) continue;
    groupsDone.insert(group);
    Json children = Json::array();
    // Starting at f misses nothing, as f is the first flag of its group. The flags of a group need
    // not stand next to each other in the table.
    for (size_t g = f; g < facetCount; ++g) {
      if (mappings.facets[g].group && group == QLatin1String(mappings.facets[g].group))
        children.push_back(facetJson(g));
    }
    Json out = Json::object();
    out["clientProperty"] = facet.group;
    out["description"] = mappings.description(facet.group).toStdString();
    out["filterType"] = "group";
    // A group only holds its children. It has no query key or record property of its own, so these
    // stay null and its options empty.
    out["filterProperty"] = nullptr;
    out["criteriaProperty"] = nullptr;
    out["options"] = Json::object();
    out["groupChildren"] = std::move(children);
    out["valueMap"] = nullptr;
    filterCounts.push_back(std::move(out));
  }

  Json body = Json::object();
  body["search_type"] = doctors ? "doctors" : "locations";
  body["criteria"] = std::move(query.criteria);
  body["matches"] = std::move(list);
  body["filter_counts"] = std::move(filterCounts);
  // total_matches counts all matches, including those cut off by max_rows. directory_size covers
  // only the kind of record searched.
  if (query.includeMetadata)
    body["metadata"] = {
        {"source", "corvane-sample-backend"}, {"total_matches", matches.size()}, {"directory_size", records.size()}};
  // Taken last, so it covers reading, searching and building the body, but not turning it into
  // text.
  body["duration"] = duration(timer);
  return Reply::json(200, body);
}

// Gathers candidates per group, ranks each group by itself, then fills the rows by turns so that
// one large group cannot crowd out the others. The query keys are fixed here and do not go through
// the field mappings.
Reply DirectorySearch::typeahead(const Request& request) const {
  QElapsedTimer timer;
  timer.start();
  const Directory& directory = *_directory;
  const QUrlQuery& items = request.query;
  // Gives the first value of a repeated key, unlike the list search, where the last one counts.
  const auto value = [&](const char* key) { return items.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
  const auto has = [&](const char* key) { return items.hasQueryItem(QLatin1String(key)); };

  // Only a missing key is refused. A blank keyword is valid and gives an empty result list.
  if (!has("keyword")) return refusal(400, "missing query parameter keyword");
  const QString keyword = value("keyword").trimmed();
  int maxRows = defaultSuggestions;
  bool includeDoctors = true;
  bool includeLocations = false;
  bool includeMetadata = false;
  GeoPoint point = referencePoint;
  double radius = largestRadiusMiles;
  try {
    // As in the list search, too many rows are cut down, here to 50, and fewer than 1 are refused.
    if (has("max_rows")) {
      const long long rows = wholeNumber(QStringLiteral("max_rows"), value("max_rows"));
      if (rows < 1) throw BadQuery("max_rows must be at least 1");
      maxRows = static_cast<int>(std::min<long long>(rows, largestSuggestions));
    }
    if (has("include_doctors")) includeDoctors = truth(QStringLiteral("include_doctors"), value("include_doctors"));
    if (has("include_locations"))
      includeLocations = truth(QStringLiteral("include_locations"), value("include_locations"));
    if (has("include_metadata")) includeMetadata = truth(QStringLiteral("include_metadata"), value("include_metadata"));
    // Each coordinate falls back to the reference point on its own before the pair is checked.
    point = searchPoint(
        has("longitude") ? number(QStringLiteral("longitude"), value("longitude")) : referencePoint.longitude,
        has("latitude") ? number(QStringLiteral("latitude"), value("latitude")) : referencePoint.latitude);
    if (has("max_radius_miles")) {
      radius = static_cast<double>(wholeNumber(QStringLiteral("max_radius_miles"), value("max_radius_miles")));
      if (radius < 1) throw BadQuery("max_radius_miles must be at least 1");
    }
  } catch (const BadQuery& bad) {
    return refusal(400, bad.what());
  }

  // Candidates by group, from the records in range: the doctors' on the doctors'
  // search, the locations' on the locations' search. Doctor and location names come
  // with their distance; the same name is offered once.
  const QString needle = keyword.toLower();
  // Sequences run from 1 to 8 and index this directly, so slot 0 is never used. A new group with a
  // higher sequence needs a larger vector.
  std::vector<std::vector<Suggestion>> groups(9);
  QHash<QString, size_t> named;  // group and lower-case name -> index in its group
  // Adds a candidate if it matches, or merges it into an earlier one with the same lower-case text
  // in the same group. The closer record then gives its ID and distance: two locations of one name
  // at 4.2 and 1.5 miles become a single row for the one at 1.5. The rank needs no update, since
  // equal texts have equal ranks.
  const auto offer = [&](const SuggestionGroup& group, const QString& text, const QString& lower, const std::string& id,
                         std::optional<double> distance) {
    const auto rank = matchRank(lower, needle);
    if (!rank) return;
    auto& list = groups[static_cast<size_t>(group.sequence)];
    const QString key = QString::number(group.sequence) + u':' + lower;
    const auto seen = named.constFind(key);
    if (seen != named.constEnd()) {
      Suggestion& earlier = list[seen.value()];
      if (distance && (!earlier.distance || *distance < *earlier.distance)) {
        earlier.id = id;
        earlier.distance = distance;
      }
      return;
    }
    named.insert(key, list.size());
    list.push_back({&group, *rank, text, id, distance});
  };
  // Marks, by vocabulary id, which values occur among the records in range. Each text then has to
  // be matched against the keyword once, however many records have it.
  std::array<std::vector<char>, listKindCount> present;
  for (size_t k = 0; k < present.size(); ++k)
    present[k].assign(static_cast<size_t>(directory.vocabulary(static_cast<ListKind>(k)).size()), 0);
  const auto markLists = [&](const DirectoryEntry& record) {
    // Only these kinds have a suggestion group. The marks of the other kinds stay 0.
    for (const ListKind kind :
         {ListKind::specialties, ListKind::locationTypes, ListKind::services, ListKind::ailments}) {
      for (const int id : record.lists[static_cast<size_t>(kind)])
        present[static_cast<size_t>(kind)][static_cast<size_t>(id)] = 1;
    }
  };
  // An empty needle would match every text at position 0 and offer the whole directory.
  if (!needle.isEmpty()) {
    for (const DirectoryEntry& doctor : directory.doctors()) {
      const double distance = closest(doctor, point).first;
      if (!(distance <= radius)) continue;
      // A doctor's specialties, services and the like are offered only with include_doctors,
      // though the name is offered with either switch.
      if (includeDoctors) markLists(doctor);
      if (includeDoctors || includeLocations)
        offer(doctorGroup, doctor.name, doctor.people, doctor.id, roundedMiles(distance));
    }
    for (const DirectoryEntry& location : directory.locations()) {
      const double distance = closest(location, point).first;
      if (!(distance <= radius)) continue;
      if (includeLocations) markLists(location);
      const bool pharmacy = location.flags & flag::pharmacy;
      // Pharmacies need include_locations, while other locations are also offered when only
      // doctors are asked for.
      if (pharmacy ? includeLocations : (includeDoctors || includeLocations))
        offer(pharmacy ? pharmacyGroup : locationGroup, location.name, location.sortName, location.id,
              roundedMiles(distance));
    }
    const std::pair<ListKind, const SuggestionGroup*> listGroups[] = {{ListKind::specialties, &specialtyGroup},
                                                                      {ListKind::locationTypes, &locationTypeGroup},
                                                                      {ListKind::services, &serviceGroup},
                                                                      {ListKind::ailments, &ailmentGroup}};
    for (const auto& [kind, group] : listGroups) {
      const Vocabulary& vocabulary = directory.vocabulary(kind);
      for (int id = 0; id < vocabulary.size(); ++id) {
        if (present[static_cast<size_t>(kind)][static_cast<size_t>(id)]) {
          const QString& text = vocabulary.text(id);
          const QString lower = text.toLower();
          // Vocabulary values have no record ID, so one is made from the group and the text, such
          // as "specialties:cardiology". It stays the same from one request to the next.
          offer(*group, text, lower, std::string(group->groupName) + ':' + lower.toStdString(), std::nullopt);
        }
      }
    }
  }
  for (auto& list : groups) {
    // Better ranks first, then closer ones, then by text. A missing distance counts as 0, and as
    // the vocabulary groups have none at all, their rows go by rank and text.
    std::sort(list.begin(), list.end(), [](const Suggestion& a, const Suggestion& b) {
      if (a.rank != b.rank) return a.rank < b.rank;
      if (a.distance.value_or(0) != b.distance.value_or(0)) return a.distance.value_or(0) < b.distance.value_or(0);
      return a.text.toLower() < b.text.toLower();
    });
  }

  // The typed keyword first, then the groups take turns until the rows are full.
  std::vector<Suggestion> chosen;
  // Takes up one of the rows: with max_rows=1 the reply holds the keyword alone.
  if (!keyword.isEmpty()) chosen.push_back({&keywordGroup, 0, keyword, keywordGroup.groupName, std::nullopt});
  std::vector<size_t> next(groups.size(), 0);
  // Each turn takes the next best candidate of every group that has one left, and a turn that adds
  // nothing ends the loop. With 5 rows, many doctors and one location, the rows are the keyword, a
  // doctor, the location and two more doctors.
  for (bool more = true; more && static_cast<int>(chosen.size()) < maxRows;) {
    more = false;
    for (size_t g = 0; g < groups.size() && static_cast<int>(chosen.size()) < maxRows; ++g) {
      if (next[g] < groups[g].size()) {
        chosen.push_back(groups[g][next[g]++]);
        more = true;
      }
    }
  }
  // Brings the rows of a group back together after the turns. The sort has to be stable to keep
  // the ranking within each group.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const Suggestion& a, const Suggestion& b) { return a.group->sequence < b.group->sequence; });

  Json results = Json::array();
  for (const Suggestion& s : chosen) {
    Json row = Json::object();
    row["group_name"] = s.group->groupName;
    row["group_display_name"] = s.group->displayName;
    row["match_string"] = s.text.toStdString();
    row["id"] = s.id;
    row["search_field"] = s.group->searchField;
    row["search_value"] = s.text.toStdString();
    row["match_type_sequence"] = s.group->sequence;
    row["match_type"] = s.group->matchType;
    // Null marks rows that have no place, and is not the same as a distance of 0.
    row["distance"] = s.distance ? Json(*s.distance) : Json(nullptr);
    results.push_back(std::move(row));
  }
  Json body = Json::object();
  body["typeahead_results"] = std::move(results);
  // Reports the values as applied, after defaults and the cut to the row limit.
  body["criteria"] = {{"keyword", keyword.toStdString()},
                      {"max_rows", maxRows},
                      {"include_doctors", includeDoctors},
                      {"include_locations", includeLocations},
                      {"longitude", point.longitude},
                      {"latitude", point.latitude},
                      {"max_radius_miles", static_cast<int>(radius)}};
  if (includeMetadata) body["metadata"] = {{"source", "corvane-sample-backend"}};
  body["duration"] = duration(timer);
  return Reply::json(200, body);
}

// Looks the ID up among the doctors first and then among the locations, so an ID known to both
// would give the doctor.
Reply DirectorySearch::detail(const Request& request) const {
  QElapsedTimer timer;
  timer.start();
  const QString id = request.query.queryItemValue(QStringLiteral("ID"), QUrl::FullyDecoded);
  if (id.isEmpty()) return refusal(400, "missing query parameter ID");

  bool lonOk = false;
  bool latOk = false;
  // A missing or unreadable coordinate only leaves its ok flag false. Unlike the searches, this
  // request is not refused for it.
  const double longitude = request.query.queryItemValue(QStringLiteral("longitude")).toDouble(&lonOk);
  const double latitude = request.query.queryItemValue(QStringLiteral("latitude")).toDouble(&latOk);
  GeoPoint from = referencePoint;
  // The asked point is used only when both coordinates read and lie in range; otherwise both come
  // from the reference point, never one of each. NaN fails the comparisons and falls back as well.
  if (lonOk && latOk && std::abs(longitude) <= 180 && std::abs(latitude) <= 90) from = {longitude, latitude};

  const std::string key = id.toStdString();
  Json detail;
  std::string idType;
  // The find methods give an index into the directory, and a negative one means that the ID is
  // unknown there.
  if (const int doctor = _directory->findDoctor(key); doctor >= 0) {
    detail = _directory->doctorDetail(doctor, from);
    idType = "doctor";
  } else if (const int location = _directory->findLocation(key); location >= 0) {
    detail = _directory->locationDetail(location, from);
    idType = "location";
  } else {
    return refusal(404, "no doctor or location with ID " + key);
  }

  Json body = Json::object();
  body["ID"] = key;
  body["id_type"] = idType;
  // Taken after the detail was made, so it includes the lookup and the building of the record.
  body["duration"] = duration(timer);
  if (request.query.queryItemValue(QStringLiteral("include_metadata")) == QLatin1String("true")) {
    Json metadata = Json::object();
    // These are the coordinates as they were read, not the point used: with a latitude of 95 the
    // detail is made for the reference point, but 95 appears here.
    metadata["longitude"] = lonOk ? Json(longitude) : Json(nullptr);
    metadata["latitude"] = latOk ? Json(latitude) : Json(nullptr);
    metadata["source"] = "corvane-sample-backend";
    body["metadata"] = std::move(metadata);
  }
  body["detail"] = std::move(detail);
  return Reply::json(200, body);
}

}  // namespace corvane::sample
