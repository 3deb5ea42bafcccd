/*
 * Checks how search option sets are read from JSON, written back, and fetched over HTTP. The
 * reading tests give fixture documents or small hand-written ones to
 * SearchOptionsForType::fromJson and examine the resulting lists, field mappings and error texts.
 * The loading tests run SearchOptionsService against a DirectoryServer whose replies can be
 * scripted per path: the doctors' options are requested first, and the locations' options follow
 * once that reply has been read. The service takes its base URL from the shared web context, so a
 * test that changes the URL has to put it back.
 */
#include "directory-support.h"

#include "models/search-options-model.h"
#include "services/search-options-service.h"
#include "web-context.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Used both to script replies and to compare journal entries, so these must match the request
// paths exactly, without a host or a query.
const QString doctorsPath = "/api/v1/provider-search/doctors/options";
const QString locationsPath = "/api/v1/provider-search/locations/options";

// Walks the mappings in their stored order and does not sort, so comparing the result with another
// list also checks the order.
QStringList clientProperties(const SearchOptionsForType& options) {
  QStringList out;
  for (const SearchFieldMap& m : options.filterMapping) out << m.clientProperty;
  return out;
}

// The counterpart of clientProperties for the raw document: items() yields the keys in document
// order, since Json keeps the order in which keys were inserted.
QStringList fixtureMappingKeys(const Json& options) {
  QStringList out;
  for (const auto& [key, value] : options["fieldMappings"].items()) out << QString::fromStdString(key);
  return out;
}

// Builds a document in which nothing but the mappings varies. The three lists are present though
// empty, because a reply that lacks max_radius_miles loads as an empty option set and its mappings
// would be lost. The argument is JSON text, so "null" gives a null value rather than a missing
// key.
Json optionsWithMappings(const char* mappings) {
  Json json = Json::parse(R"({"sort_by_code": [], "output_mode": [], "max_radius_miles": []})");
  json["fieldMappings"] = Json::parse(mappings);
  return json;
}

// The base URL is passed as a function that reads the environment when it is called, so the
// service follows whatever URL the web context holds at that time.
SearchOptionsService optionsService() {
  return SearchOptionsService([] { return webContext().environment().apiBaseUrl(); }, webContext().network());
}

// Runs a load that is expected to fail and returns the exception's text. Both creating the task
// and running it happen inside the try, so a failure in either is caught. A load that succeeds
// gives "", which makes a caller expecting a message fail.
std::string loadError(const std::function<QCoro::Task<SearchOptions>()>& load) {
  try {
    run(load());
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

// --- Reading -----------------------------------------------------------------

TEST(SearchOptionsReading, ReadsTheFixtures) {
  const Json doctorsJson = directoryJson("doctors-options.json");
  const SearchOptionsForType doctors = SearchOptionsForType::fromJson(doctorsJson);
  // Fatal on a mismatch, because the next lines index into the list.
  ASSERT_EQ(doctors.sortOptions.size(), 4);
  EXPECT_EQ(doctors.sortOptions[1].code, "D");
  EXPECT_EQ(doctors.sortOptions[1].shortDescription, "Distance");
  EXPECT_EQ(doctors.sortOptions[1].longDescription, "Closest to you");
  EXPECT_EQ(doctors.outputModeOptions.size(), 2);
  EXPECT_EQ(doctors.distanceOptions.size(), 5);
  EXPECT_EQ(doctors.defaultSortOption().code, "APP");
  // The code is held as a JSON value. JSON numbers compare by value, so 25.0 would also equal 25;
  // the separate integer check is what catches a code that turned into a floating-point number.
  const Json distance = doctors.defaultDistanceOption().code;
  EXPECT_EQ(distance, 25);
  EXPECT_TRUE(distance.is_number_integer());
  // The mappings keep the reply's order.
  EXPECT_EQ(clientProperties(doctors), fixtureMappingKeys(doctorsJson));

  const SearchFieldMap* gender = doctors.filterMapping.find("gender");
  ASSERT_TRUE(gender);
  EXPECT_EQ(gender->filterType, SearchResultFilterType::pickOne);
  // The value map goes from code to display text, and this lookup runs it backwards: "Female" is
  // the text shown, "F" the code to send.
  EXPECT_EQ(gender->fromMappedValue("Female"), "F");
  EXPECT_EQ(gender->queryKey(), "gender");
  // The query key is the criteriaProperty where the mapping has one, here max_radius_miles, and
  // otherwise the client property's own name, as with keyword.
  EXPECT_EQ(doctors.filterMapping.find("maxRadiusMiles")->queryKey(), "max_radius_miles");
  EXPECT_EQ(doctors.filterMapping.find("keyword")->queryKey(), "keyword");
  EXPECT_EQ(doctors.filterMapping.find("maxRows")->defaultValue, Json(50));
  EXPECT_EQ(doctors.filterMapping.find("showOnlyClosestResults")->defaultValue, Json(false));
  // Tests that no default is present, which differs from the line above, where a default exists
  // and is itself false.
  EXPECT_FALSE(doctors.filterMapping.find("myProviders")->defaultValue);
  EXPECT_FALSE(doctors.filterMapping.find("longitude")->nullable);
  EXPECT_FALSE(doctors.filterMapping.contains("openNow"));

  // Every parameter kind of the list search is carried by the fixtures.
  QSet<QString> dataTypes, filterTypes;
  // The kinds are gathered over both fixtures together, so one fixture alone need not carry them
  // all. The sets are compared for equality: a kind that appears in a fixture but not in the
  // expected set fails the test as well.
  const SearchOptionsForType locations = SearchOptionsForType::fromJson(directoryJson("locations-options.json"));
  for (const auto* options : {&doctors, &locations}) {
    for (const SearchFieldMap& m : options->filterMapping) {
      // dataType is optional; a mapping without one adds nothing to the set.
      if (m.dataType) dataTypes << *m.dataType;
      filterTypes << memberName(m.filterType);
    }
  }
  EXPECT_EQ(dataTypes, (QSet<QString>{"float", "string", "string[]", "boolean", "int"}));
  EXPECT_EQ(filterTypes, (QSet<QString>{"pickOne", "pickMultiple", "boolean", "group", "hidden", "alias"}));
  EXPECT_EQ(locations.defaultSortOption().code, "D");
  EXPECT_EQ(locations.defaultDistanceOption().code, 10);
  EXPECT_EQ(locations.filterMapping.find("openNow")->description, "Open Now");
}

// A mapping that gives just its dataType shows what the other keys fall back to: the client
// property is the key in the document, nullable is true, the filter type is hidden, and the
// remaining optional fields stay unset.
TEST(SearchOptionsReading, FieldMappingDefaults) {
  const SearchOptionsForType options =
      SearchOptionsForType::fromJson(optionsWithMappings(R"({"keyword": {"dataType": "string"}})"));
  ASSERT_EQ(options.filterMapping.size(), 1);
  const SearchFieldMap& m = *options.filterMapping.find("keyword");
  EXPECT_EQ(m.clientProperty, "keyword");
  EXPECT_FALSE(m.criteriaProperty);
  EXPECT_EQ(m.queryKey(), "keyword");
  EXPECT_EQ(m.dataType, "string");
  EXPECT_TRUE(m.nullable);
  EXPECT_EQ(m.filterType, SearchResultFilterType::hidden);
  EXPECT_FALSE(m.description);
  EXPECT_FALSE(m.defaultValue);
  EXPECT_FALSE(m.valueMap);

  // An empty object, an explicit null and a missing key all read as no mappings. An array in the
  // same place is an error, as BadValuesFailNamingTheKey shows.
  EXPECT_TRUE(SearchOptionsForType::fromJson(optionsWithMappings("{}")).filterMapping.isEmpty());
  EXPECT_TRUE(SearchOptionsForType::fromJson(optionsWithMappings("null")).filterMapping.isEmpty());
  EXPECT_TRUE(
      SearchOptionsForType::fromJson(withoutKey(optionsWithMappings("{}"), "/fieldMappings")).filterMapping.isEmpty());
}

// The names are deliberately out of alphabetical order, so a sorted container would fail here. A
// mapping without a description is described by its own name: alpha gives "alpha".
TEST(SearchOptionsReading, FieldDescriptionsInMappingOrder) {
  const SearchOptionsForType options = SearchOptionsForType::fromJson(
      optionsWithMappings(R"({"zeta": {"description": "Last"}, "alpha": {}, "mid": {"description": "Middle"}})"));
  const QList<std::pair<QString, QString>> expected = {{"zeta", "Last"}, {"alpha", "alpha"}, {"mid", "Middle"}};
  EXPECT_EQ(options.fieldDescription(), expected);
  EXPECT_EQ(options.fieldDescription("alpha"), "alpha");
  EXPECT_EQ(options.fieldDescription("mid"), "Middle");
  // The fallback to the name applies to mapped fields; a name with no mapping gives no value at
  // all.
  EXPECT_FALSE(options.fieldDescription("absent"));
}

// Codes are kept as the JSON values they came as. The integer 25, the text "25" and 2.0 must
// remain an integer, a text and a floating-point number, because converting them to one common
// type would change what is written back.
TEST(SearchOptionsReading, OptionCodesKeepTheirKind) {
  const Json json = Json::parse(R"({"sort_by_code": [
        {"code": "APP", "short_description": "a", "long_description": "A", "default": false},
        {"code": "D", "short_description": "d", "long_description": "D", "default": true},
        {"code": "N", "short_description": "n", "long_description": "N", "default": true}],
      "output_mode": [{"short_description": "l", "long_description": "L", "default": true}],
      "max_radius_miles": [
        {"code": 25, "short_description": "25", "long_description": "25 mi", "default": false},
        {"code": "25", "short_description": "25", "long_description": "25 mi", "default": false},
        {"code": 2.0, "short_description": "2", "long_description": "2 mi", "default": false}]})");
  const SearchOptionsForType o = SearchOptionsForType::fromJson(json);
  EXPECT_EQ(o.defaultSortOption().code, "D");          // the first of two defaults
  EXPECT_TRUE(o.outputModeOptions[0].code.is_null());  // absent code reads as null
  EXPECT_TRUE(o.distanceOptions[0].code.is_number_integer());
  EXPECT_TRUE(o.distanceOptions[1].code.is_string());
  EXPECT_TRUE(o.distanceOptions[2].code.is_number_float());
  // No distance marked default: an option with a null code.
  const SearchOption none = o.defaultDistanceOption();
  EXPECT_TRUE(none.code.is_null());
  EXPECT_FALSE(none.defaultOption);
  EXPECT_TRUE(SearchOptionsForType{}.defaultSortOption().code.is_null());
}

// Each case damages one place in a readable fixture and expects the exact message. The message
// starts with the type's name and then the path to the bad value, with list positions in brackets
// and mapping names after dots, so a bad reply can be traced to one key.
TEST(SearchOptionsReading, BadValuesFailNamingTheKey) {
  const Json base = directoryJson("doctors-options.json");
  // The path is slash-separated, with list positions as numbers. The value is JSON text that gets
  // parsed, so a string needs its own quotes: "\"APP\"" is the text APP, while "7" is a number.
  struct Case {
    const char* path;
    const char* value;
    std::string error;
  };
  const Case cases[] = {
      {"/sort_by_code", "{}", "SearchOptionsForType.sort_by_code: type must be array, but is object"},
      {"/sort_by_code", "null", "SearchOptionsForType.sort_by_code: type must be array, but is null"},
      {"/sort_by_code/0", "\"APP\"", "SearchOptionsForType.sort_by_code[0]: type must be object, but is string"},
      {"/sort_by_code/1/short_description", "null",
       "SearchOptionsForType.sort_by_code[1].short_description: type must be string, but is null"},
      {"/output_mode/0/long_description", "7",
       "SearchOptionsForType.output_mode[0].long_description: type must be string, but is number"},
      {"/max_radius_miles/2/default", "\"true\"",
       "SearchOptionsForType.max_radius_miles[2].default: type must be boolean, but is string"},
      {"/fieldMappings", "[]", "SearchOptionsForType.fieldMappings: type must be object, but is array"},
      {"/fieldMappings/gender", "\"pickOne\"",
       "SearchOptionsForType.fieldMappings.gender: type must be object, but is string"},
      {"/fieldMappings/gender/filterType", "\"PickOne\"",
       "SearchOptionsForType.fieldMappings.gender.filterType: Unknown filter type: PickOne"},
      {"/fieldMappings/gender/filterType", "\"checkbox\"",
       "SearchOptionsForType.fieldMappings.gender.filterType: Unknown filter type: checkbox"},
      {"/fieldMappings/gender/valueMap", "[\"F\"]",
       "SearchOptionsForType.fieldMappings.gender.valueMap: type must be object, but is array"},
      {"/fieldMappings/keyword/dataType", "1",
       "SearchOptionsForType.fieldMappings.keyword.dataType: type must be string, but is number"},
      {"/fieldMappings/keyword/nullable", "\"no\"",
       "SearchOptionsForType.fieldMappings.keyword.nullable: type must be boolean, but is string"},
      {"/fieldMappings/keyword/criteriaProperty", "{}",
       "SearchOptionsForType.fieldMappings.keyword.criteriaProperty: type must be string, but is object"},
      {"/fieldMappings/keyword/description", "false",
       "SearchOptionsForType.fieldMappings.keyword.description: type must be string, but is boolean"},
  };
  for (const Case& c : cases) {
    // The fixture is const and withValue yields a changed document, so the cases do not build on
    // each other.
    EXPECT_EQ(readError([&] { SearchOptionsForType::fromJson(withValue(base, c.path, Json::parse(c.value))); }),
              c.error);
  }
  // Removing a required key gives a different message from setting it to null or to a wrong type,
  // so absence is checked separately.
  EXPECT_EQ(readError([&] { SearchOptionsForType::fromJson(withoutKey(base, "/sort_by_code/0/default")); }),
            "SearchOptionsForType.sort_by_code[0].default: required key is missing");
}

// Covers both directions between names and enumerators. memberName must return exactly the text
// that filterTypeFromString accepts, while toString adds the enum's name in front and is not
// accepted back.
TEST(SearchOptionsReading, FilterTypeNames) {
  const std::pair<QString, SearchResultFilterType> names[] = {
      {"pickOne", SearchResultFilterType::pickOne}, {"pickMultiple", SearchResultFilterType::pickMultiple},
      {"boolean", SearchResultFilterType::boolean}, {"group", SearchResultFilterType::group},
      {"hidden", SearchResultFilterType::hidden},   {"alias", SearchResultFilterType::alias},
  };
  for (const auto& [name, type] : names) {
    EXPECT_EQ(filterTypeFromString(name), type);
    EXPECT_EQ(memberName(type), name);
    EXPECT_EQ(toString(type), "SearchResultFilterType." + name);
  }
  // Matching is exact: a different case, a leading blank and the empty text are rejected instead
  // of being folded, trimmed or treated as a default.
  for (const QString bad : {"PickOne", "BOOLEAN", "", " hidden", "radio"}) {
    try {
      filterTypeFromString(bad);
      // Reached when nothing was thrown, which would otherwise let the case pass unnoticed.
      ADD_FAILURE() << bad.toStdString();
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), "Unknown filter type: " + bad.toStdString());
    }
  }
}

// Looks up codes by display value. A value that no entry carries comes back as text: a string
// unchanged, a number or boolean in its plain written form, so 2.5 gives "2.5" and false gives
// "false".
TEST(SearchOptionsReading, MappedValues) {
  const SearchOptionsForType options = SearchOptionsForType::fromJson(optionsWithMappings(R"({
      "gender": {"valueMap": {"M": "Male", "F": "Female"}},
      "twice": {"valueMap": {"A": "Same", "B": "Same", "C": "Other"}},
      "numbers": {"valueMap": {"one": 1, "yes": true, "half": 0.5}},
      "plain": {}})"));
  struct Case {
    const char* property;
    Json value;
    QString expected;
  };
  // For "Same" the entries A and B both match and the later one, B, is returned. Numbers are
  // compared by value, so 1.0 finds the entry holding 1. A boolean does not equal a number: 1
  // gives "one" although the later entry "yes" holds true.
  const Case cases[] = {
      {"gender", "Female", "F"},
      {"gender", "Male", "M"},
      {"gender", "Other", "Other"},    // no entry carries it: its own text
      {"gender", "female", "female"},  // compared exactly
      {"twice", "Same", "B"},          // the last matching entry wins
      {"numbers", 1, "one"},
      {"numbers", 1.0, "one"},
      {"numbers", true, "yes"},
      {"numbers", 0.5, "half"},
      {"numbers", 2, "2"},
      {"plain", "Cardiology & Vascular", "Cardiology & Vascular"},
      {"plain", 25, "25"},
      {"plain", 2.5, "2.5"},
      {"plain", false, "false"},
  };
  for (const Case& c : cases) {
    // find returns a pointer that is dereferenced unchecked, so each property named in the table
    // must exist in the mappings above.
    EXPECT_EQ(options.filterMapping.find(c.property)->fromMappedValue(c.value), c.expected)
        << c.property << " " << c.value.dump();
  }
}

// Checks the written form down to the order of its keys, which is why the keys are collected into
// a vector before they are compared.
TEST(SearchOptionsReading, Writers) {
  const Json source = directoryJson("doctors-options.json");
  const SearchOptionsForType options = SearchOptionsForType::fromJson(source);
  const Json written = options.toJson();
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"sort_by_code", "output_mode", "max_radius_miles", "fieldMappings"}));
  EXPECT_EQ(written["sort_by_code"], source["sort_by_code"]);
  EXPECT_EQ(written["max_radius_miles"], source["max_radius_miles"]);

  const Json gender = written["fieldMappings"]["gender"];
  keys.clear();
  for (const auto& [key, value] : gender.items()) keys.push_back(key);
  // There is no filterType among the written keys, while optional fields without a value are still
  // written, as nulls; the defaultValue check below relies on that.
  EXPECT_EQ(keys, (std::vector<std::string>{"clientProperty", "criteriaProperty", "dataType", "nullable", "valueMap",
                                            "description", "defaultValue"}));
  EXPECT_EQ(gender["clientProperty"], "gender");
  EXPECT_EQ(gender["valueMap"], source["fieldMappings"]["gender"]["valueMap"]);
  EXPECT_TRUE(gender["defaultValue"].is_null());

  // Read back, everything but the filter types (which are not written) comes back.
  const SearchOptionsForType again = SearchOptionsForType::fromJson(written);
  // Nulls written for unset fields must read back as unset, otherwise the second writing would
  // differ from the first.
  EXPECT_EQ(again.toJson(), written);
  EXPECT_EQ(clientProperties(again), clientProperties(options));
  // The fixture says pickOne, but the written document has no filterType, so reading it falls back
  // to hidden. Write-and-read is therefore not a faithful copy of the options.
  EXPECT_EQ(again.filterMapping.find("gender")->filterType, SearchResultFilterType::hidden);
}

// --- Loading from the back end ----------------------------------------------------

TEST(SearchOptionsLoading, LoadsDoctorsThenLocations) {
  DirectoryServer backend;
  // The doctors' reply is slow: the locations' request must wait for it.
  sample::Reply slow = sample::Reply::json(200, directoryJson("doctors-options.json"));
  // Long enough to tell waiting from not waiting: requests sent together would arrive almost at
  // the same time, whereas the second must now arrive about 300 ms after the first.
  slow.delayMs = 300;
  backend.server.script("GET", doctorsPath, slow);

  const SearchOptions options = run(optionsService().getSearchOptions());
  EXPECT_EQ(options.doctorOptions.defaultSortOption().code, "APP");
  EXPECT_EQ(options.locationOptions.defaultSortOption().code, "D");
  EXPECT_TRUE(options.locationOptions.filterMapping.contains("holdMyPlace"));

  const auto journal = backend.server.journal();
  // The journal lists requests in order of arrival, and the size must hold before entries 0 and 1
  // are read.
  ASSERT_EQ(journal.size(), 2);
  EXPECT_EQ(journal[0].path, doctorsPath);
  EXPECT_EQ(journal[1].path, locationsPath);
  // The bound is 50 ms below the scripted delay, which leaves room for timer inaccuracy without
  // accepting requests that overlap.
  EXPECT_GE(journal[0].received.msecsTo(journal[1].received), 250);
  for (const auto& request : journal) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    // These requests must go out without credentials and without any query parameters.
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_TRUE(request.query.isEmpty());
  }
}

// Whichever of the two requests fails, the whole load fails with one and the same message, so the
// caller cannot tell a 404 from a 503. How far the load got shows in the number of location
// requests.
TEST(SearchOptionsLoading, FailedDoctorsRequestStopsTheLoad) {
  struct Case {
    const char* why;
    std::function<void(DirectoryServer&)> arrange;
    // 0 when the doctors' request fails, since the second is then not sent; 1 when the locations'
    // request itself is the one that fails.
    int locationRequests;
  };
  const Case cases[] = {
      {"doctors 500", [](DirectoryServer& b) { b.server.script("GET", doctorsPath, sample::Reply::text(500, "down")); },
       0},
      {"doctors 404",
       [](DirectoryServer& b) {
         b.server.script("GET", doctorsPath, sample::Reply::json(404, {{"error", "x"}}));
       },
       0},
      {"locations 503",
       [](DirectoryServer& b) { b.server.script("GET", locationsPath, sample::Reply::text(503, "busy")); }, 1},
  };
  for (const Case& c : cases) {
    DirectoryServer backend;
    // Scripts the failure before the load starts; a path that is not scripted answers with its
    // usual fixture.
    c.arrange(backend);
    LogCapture capture;
    EXPECT_EQ(loadError([] { return optionsService().getSearchOptions(); }), "Failed to load search options") << c.why;
    EXPECT_EQ(backend.requestsTo(locationsPath).size(), c.locationRequests) << c.why;
    EXPECT_TRUE(capture.logged("Search options request failed")) << c.why;
    // The text appears twice because the log line holds a fixed message followed by the error's
    // own text, and here the two are the same.
    EXPECT_TRUE(capture.logged("Failed to load search options Failed to load search options")) << c.why;
    // The whole load logs the failure once more with the error on the next line.
    EXPECT_TRUE(capture.logged("Failed to load search options \x1b[0m")) << c.why;
  }
}

// A refused connection must surface as the same message as an error status, not as a network-level
// error text.
TEST(SearchOptionsLoading, NoBackEndFailsTheLoad) {
  installFakePlatform();
  webContext();
  webContext().environment().setApiBaseUrl(closedPortUrl());
  LogCapture capture;
  EXPECT_EQ(loadError([] { return optionsService().getSearchOptions(); }), "Failed to load search options");
  // The environment is shared with the other tests, so the usual address has to come back. The
  // check above is non-fatal, so this line is also reached when the message differs.
  webContext().environment().setApiBaseUrl(defaultServicesEndpoint());
}

// Replies with status 200 whose body is unusable. Unlike a failed request, these pass the reader's
// own message on to the caller, so the bad key can be found from the error.
TEST(SearchOptionsLoading, RepliesThatDoNotRead) {
  struct Case {
    const char* why;
    sample::Reply reply;
    std::string error;  // "" for a successful empty option set
  };
  const Case cases[] = {
      {"array", sample::Reply::json(200, Json::array()), "SearchOptionsForType: type must be object, but is array"},
      {"null", sample::Reply::json(200, nullptr), "SearchOptionsForType: type must be object, but is null"},
      {"bad filter type",
       sample::Reply::json(
           200, withValue(directoryJson("doctors-options.json"), "/fieldMappings/isPCP/filterType", "Boolean")),
       "SearchOptionsForType.fieldMappings.isPCP.filterType: Unknown filter type: Boolean"},
      {"not JSON", sample::Reply::text(200, "<html>"), "parse_error"},
      {"no distance options",
       sample::Reply::json(200, withoutKey(directoryJson("doctors-options.json"), "/max_radius_miles")), ""},
  };
  for (const Case& c : cases) {
    DirectoryServer backend;
    backend.server.script("GET", doctorsPath, c.reply);
    LogCapture capture;
    // An empty error selects the branch for a load that succeeds.
    if (c.error.empty()) {
      const SearchOptions options = run(optionsService().getSearchOptions());
      // Three empty lists and no mappings, even though the reply had mappings.
      EXPECT_TRUE(options.doctorOptions.sortOptions.isEmpty());
      EXPECT_TRUE(options.doctorOptions.outputModeOptions.isEmpty());
      EXPECT_TRUE(options.doctorOptions.distanceOptions.isEmpty());
      EXPECT_TRUE(options.doctorOptions.filterMapping.isEmpty());
      // A doctors' reply without its distance list is not a failure, so the load goes on and the
      // locations are still read in full.
      EXPECT_EQ(options.locationOptions.sortOptions.size(), 3);
    } else {
      const std::string error = loadError([] { return optionsService().getSearchOptions(); });
      // Looks for the text anywhere in the message, because a JSON parse error carries position
      // details around "parse_error" that the table does not repeat.
      EXPECT_NE(error.find(c.error), std::string::npos) << c.why << ": " << error;
      EXPECT_TRUE(capture.logged("Failed to load search options ")) << c.why;
      // The doctors' reply is read before the locations are requested, so a reading error stops
      // the load just as a failed request does.
      EXPECT_TRUE(backend.requestsTo(locationsPath).isEmpty()) << c.why;
    }
  }
}
