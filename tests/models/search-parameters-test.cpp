// The parameter bags and the list query they write, the type-ahead URL, and the
// encoding of query texts.

#include "case-names.h"
#include "models/search-parameters-model.h"
#include "models/search-typeahead-model.h"
#include "search-support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace corvane::testing {
namespace {

// No request is sent to this address; the URLs are built and compared as text.
const QString base = QStringLiteral("http://127.0.0.1:9");

// Inserts the mappings in document order. That order matters, because the query's pairs follow the
// mappings and not the order in which the bag's values were set.
SearchFieldMappings mappings(const Json& document) {
  SearchFieldMappings out;
  for (const auto& [name, mapping] : document.items())
    out.insert(SearchFieldMap::fromJson(QString::fromStdString(name), mapping));
  return out;
}

// The mappings of the example in the search's documentation, plus list, boolean and
// value-map mappings.
const Json exampleMappings = {
    {"longitude", {{"dataType", "float"}}},
    {"latitude", {{"dataType", "float"}}},
    {"maxRadiusMiles", {{"criteriaProperty", "max_radius_miles"}, {"dataType", "int"}}},
    {"sortByCode", {{"criteriaProperty", "sort_by_code"}, {"dataType", "string"}}},
    {"keyword", {{"dataType", "string"}}},
};

// Without a question mark indexOf gives -1, so mid starts at 0 and the whole URL is returned.
QString queryOf(const QString& url) { return url.mid(url.indexOf('?') + 1); }

// One row of the table: the mappings to write with, the changes to a fresh bag, and the expected
// text after the question mark.
struct QueryCase {
  // Becomes part of the generated test's name, so it must be unique in the table and hold just
  // letters, digits and underscores.
  const char* name;
  Json mappings;
  // May be left empty with nullptr when the bag's initial values are what the case is about.
  std::function<void(SearchDoctorsParameters&)> set;
  QString query;
};
PRINTS_CASE_NAME(QueryCase)

class QueryUrlTable : public ::testing::TestWithParam<QueryCase> {};

// The question mark stays even when the query is empty, so NoMappingsGivesAnEmptyQuery expects a
// URL that ends in it.
TEST_P(QueryUrlTable, WritesTheExactQuery) {
  const QueryCase& c = GetParam();
  SearchDoctorsParameters bag;
  // Calling an empty std::function throws, hence the check.
  if (c.set) c.set(bag);
  const QString url = bag.searchDoctorsURL(base, mappings(c.mappings));
  EXPECT_EQ(url, base + "/api/v1/provider-search/doctors?" + c.query);
}

// A fresh bag already holds values such as the coordinates and a radius of 100, and they show up
// in a query as soon as a mapping names them. Text is encoded even under an int mapping: in
// "5&x=1" the & becomes %26 and the = becomes %3D, so the value cannot split into a second
// parameter.
INSTANTIATE_TEST_SUITE_P(
    Search, QueryUrlTable,
    ::testing::Values(
        QueryCase{
            "ExampleWithBlankAndAmpersand", exampleMappings, [](auto& b) { b.set("keyword", "heart & lung"); },
            "longitude=-118.18131&latitude=33.78091&max_radius_miles=100&sort_by_code=APP&keyword=heart%20%26%20lung"},
        QueryCase{"UnmappedNameStaysOut", exampleMappings, [](auto& b) { b.set("gender", "Female"); },
                  "longitude=-118.18131&latitude=33.78091&max_radius_miles=100&sort_by_code=APP"},
        QueryCase{"ListOnePairPerElement", Json{{"specialties", {{"dataType", "string[]"}}}},
                  [](auto& b) {
                    // A list repeats its key once per element instead of joining the elements into
                    // one value.
                    b.set("specialties", Json::array({"A", "B"}));
                  },
                  "specialties=A&specialties=B"},
        QueryCase{"EmptyListBetweenLeavesOneAmpersand",
                  Json{{"keyword", {{"dataType", "string"}}},
                       {"specialties", {{"dataType", "string[]"}}},
                       {"services", {{"dataType", "string[]"}}}},
                  [](auto& b) {
                    b.set("keyword", "x");
                    // An empty list writes no pair and must not leave its separator behind, which
                    // would give "keyword=x&&services=Lab".
                    b.set("specialties", Json::array());
                    b.set("services", Json::array({"Lab"}));
                  },
                  "keyword=x&services=Lab"},
        QueryCase{"EmptyListLastLeavesNoAmpersand",
                  Json{{"keyword", {{"dataType", "string"}}}, {"languages", {{"dataType", "string[]"}}}},
                  [](auto& b) {
                    b.set("keyword", "x");
                    // The same with nothing after it: the query must not end in an ampersand.
                    b.set("languages", Json::array());
                  },
                  "keyword=x"},
        QueryCase{"BooleanWithoutQueryKey", Json{{"showOnlyClosestResults", {{"dataType", "boolean"}}}}, nullptr,
                  "showOnlyClosestResults=false"},
        QueryCase{
            "ValueMapLastMatchWins",
            Json{{"gender", {{"dataType", "string"}, {"valueMap", {{"F", "Female"}, {"W", "Female"}, {"M", "Male"}}}}},
                 {"affiliations", {{"dataType", "string[]"}, {"valueMap", {{"TMG", "Tallowmere Medical Group"}}}}}},
            [](auto& b) {
              // Both F and W stand for "Female", and the later entry, W, is the one sent.
              b.set("gender", "Female");
              // The value map is applied to each element separately: the first becomes TMG, while
              // the second has no entry and is sent as its own text, encoded.
              b.set("affiliations", Json::array({"Tallowmere Medical Group", "Other Group"}));
            },
            "gender=W&affiliations=TMG&affiliations=Other%20Group"},
        QueryCase{"IntIsPlainText", Json{{"maxRows", {{"criteriaProperty", "max_rows"}, {"dataType", "int"}}}},
                  [](auto& b) { b.set("maxRows", 50); }, "max_rows=50"},
        QueryCase{"TextInANumberMappingIsEncoded",
                  Json{{"maxRows", {{"criteriaProperty", "max_rows"}, {"dataType", "int"}}}},
                  [](auto& b) { b.set("maxRows", "5&x=1"); }, "max_rows=5%26x%3D1"},
        QueryCase{"EveryReservedCharacterAndNonAscii", Json{{"keyword", {{"dataType", "string"}}}},
                  [](auto& b) { b.set("keyword", "a&b=c#d%e+f g Müller/é?"); },
                  "keyword=a%26b%3Dc%23d%25e%2Bf%20g%20M%C3%BCller%2F%C3%A9%3F"},
        QueryCase{"NoMappingsGivesAnEmptyQuery", Json::object(), nullptr, ""}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// Writes whole queries from the sample options, covering defaults, key names and order together.
TEST(SearchParameters, SampleOptionsGiveTheBackEndsQueries) {
  const auto options = sampleSearchOptions();
  SearchDoctorsParameters doctors;
  // Replaces the fresh bag's radius of 100 with the 25 marked as default in the options, and takes
  // max_rows=50 from the mapping's own default value.
  doctors.initDefaults(options->doctorOptions);
  doctors.set("keyword", "cardiology");
  // The keyword was set last but stands before show_only_closest_results, because the mappings
  // decide the order.
  EXPECT_EQ(queryOf(doctors.searchDoctorsURL(base, options->doctorOptions.filterMapping)),
            "longitude=-118.18131&latitude=33.78091&max_rows=50&max_radius_miles=25&sort_by_code=APP"
            "&output_mode=for_app_list&include_metadata=false&keyword=cardiology&show_only_closest_results=false");

  SearchLocationsParameters locations;
  // The locations have defaults of their own: radius 10 and sort code D, against 25 and APP for
  // the doctors.
  locations.initDefaults(options->locationOptions);
  EXPECT_EQ(queryOf(locations.searchLocationsURL(base, options->locationOptions.filterMapping)),
            "longitude=-118.18131&latitude=33.78091&max_radius_miles=10&sort_by_code=D&output_mode=for_app_list"
            "&include_metadata=false&include_locations=true&include_pharmacies=false");
}

// A value that does not fit its mapping's dataType raises invalid_argument instead of being
// converted or dropped, so a wrong query is not sent unnoticed. The text "true" is not taken for a
// boolean, nor a single text for a list.
TEST(SearchParameters, AValueThatCannotBeWrittenFailsTheBuild) {
  struct Case {
    Json mappings;
    std::function<void(SearchDoctorsParameters&)> set;
    std::string message;
  };
  // A mapping without a dataType can be read, but fails here once its field has a value; the
  // message then ends after the colon, as there is no name to report.
  const std::vector<Case> cases = {
      {Json{{"keyword", {{"dataType", "date"}}}}, [](auto& b) { b.set("keyword", "x"); }, "Unknown dataType: date"},
      {Json{{"keyword", Json::object()}}, [](auto& b) { b.set("keyword", "x"); }, "Unknown dataType: "},
      {Json{{"specialties", {{"dataType", "string[]"}}}}, [](auto& b) { b.set("specialties", "Cardiology"); },
       "specialties: a string[] parameter needs a list of texts, not string"},
      {Json{{"isPCP", {{"dataType", "boolean"}}}}, [](auto& b) { b.set("isPCP", "true"); },
       "isPCP: a boolean parameter needs true or false, not string"},
  };
  for (const Case& c : cases) {
    SearchDoctorsParameters bag;
    c.set(bag);
    try {
      bag.searchDoctorsURL(base, mappings(c.mappings));
      // Reached when the build did not throw; the failure is recorded and the remaining cases
      // still run.
      ADD_FAILURE() << "no failure for " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(SearchParameters, ClearAndDefaults) {
  const auto options = sampleSearchOptions();
  SearchDoctorsParameters doctors;
  doctors.initDefaults(options->doctorOptions);
  doctors.set("keyword", "x");
  doctors.set("isPCP", true);
  doctors.clear();
  // Only the fixed four come back; no sort, range or mapping defaults until initDefaults.
  EXPECT_EQ(queryOf(doctors.searchDoctorsURL(base, options->doctorOptions.filterMapping)),
            "longitude=-118.18131&latitude=33.78091&output_mode=for_app_list&include_metadata=false");
  // Clearing empties the values but does not remove the names, and a name without a value is left
  // out of the query. Keeping the places means values set later are still listed in the original
  // order.
  EXPECT_EQ(doctors.properties().size(), 35u);  // the names keep their places
  // Fills the cleared bag again, so a caller that clears and wants the usual search must call
  // initDefaults afterwards.
  doctors.initDefaults(options->doctorOptions);
  EXPECT_EQ(doctors["sortByCode"], "APP");
  EXPECT_EQ(doctors["maxRadiusMiles"], 25);
  EXPECT_EQ(doctors["maxRows"], 50);

  SearchLocationsParameters locations;
  // The two include flags have values in a fresh locations bag, and clear takes them away: they
  // are not among the four values that come back.
  locations.clear();
  EXPECT_TRUE(locations["includeLocations"].is_null());
  EXPECT_TRUE(locations["includePharmacies"].is_null());

  // Options that mark no default leave the back end's own default in place.
  SearchLocationsParameters noDefaults;
  // Empty options yield a default option with a null code, and that null overwrites the fresh
  // bag's sort code D and radius 100. Both parameters then drop out of the query.
  noDefaults.initDefaults(SearchOptionsForType{});
  EXPECT_TRUE(noDefaults["sortByCode"].is_null());
  EXPECT_TRUE(noDefaults["maxRadiusMiles"].is_null());
}

// hasData tells whether the user has entered something to search for. The values a fresh bag
// starts with, such as coordinates and radius, do not count.
TEST(SearchParameters, HasData) {
  SearchDoctorsParameters doctors;
  SearchLocationsParameters locations;
  EXPECT_FALSE(doctors.hasData());
  EXPECT_FALSE(locations.hasData());

  // What counts for a flag is that it has a value, not that the value is true.
  doctors.set("isPCP", false);  // a false flag is set
  EXPECT_TRUE(doctors.hasData());
  locations.set("openNow", true);  // the locations' own names never count
  EXPECT_FALSE(locations.hasData());

  SearchDoctorsParameters lists;
  // None of these four counts: the list and the text are empty, and myProviders and
  // showOnlyClosestResults are ignored even when they hold something.
  lists.set("specialties", Json::array());
  lists.set("keyword", "");
  lists.set("myProviders", Json::array({"P1"}));
  lists.set("showOnlyClosestResults", true);
  EXPECT_FALSE(lists.hasData());
  // One list with an element is enough to change the answer.
  lists.set("appointmentTypes", Json::array({"Video"}));
  EXPECT_TRUE(lists.hasData());
}

// The display name is a fixed filler, since the tests vary just the match type and the matched
// text.
TypeaheadSuggestion suggestion(const char* matchType, const char* match) {
  TypeaheadSuggestion s;
  s.matchType = matchType;
  s.matchString = match;
  s.groupDisplayName = "Group";
  return s;
}

// The match type decides which parameter receives the matched text, and whether it is stored as a
// plain text or wrapped in a list of one element.
TEST(SearchParameters, LoadFromSuggestionByMatchType) {
  struct Case {
    const char* matchType;
    const char* name;
    Json value;
  };
  // Doctor, location and pharmacy matches are stored as texts, the latter two under the same name.
  // Specialty, service, ailment and location_type need lists. An insurance_plan has no parameter
  // of its own here and goes into the keyword.
  const std::vector<Case> cases = {
      {"keyword", "keyword", "M"},
      {"doctor", "nameMatch", "M"},
      {"location", "locationName", "M"},
      {"pharmacy", "locationName", "M"},
      {"specialty", "specialties", Json::array({"M"})},
      {"service", "services", Json::array({"M"})},
      {"ailment", "ailments", Json::array({"M"})},
      {"location_type", "locationType", Json::array({"M"})},
      {"insurance_plan", "keyword", "M"},
  };
  for (const Case& c : cases) {
    SearchLocationsParameters bag;
    // A value set beforehand shows whether loading a suggestion touches the keyword: it is
    // replaced when the keyword is the target and must survive otherwise.
    bag.set("keyword", "before");
    bag.loadFromSuggestion(suggestion(c.matchType, "M"));
    EXPECT_EQ(bag[c.name], c.value) << c.matchType;
    if (std::string(c.name) != "keyword") {
      EXPECT_EQ(bag["keyword"], "before") << c.matchType;
    }
    EXPECT_TRUE(bag.hasData()) << c.matchType;
  }
}

// The text form lists names with values and skips those without. It uses the bag's own names, such
// as maxRadiusMiles, not the query keys.
TEST(SearchParameters, TextForm) {
  SearchLocationsParameters locations;
  EXPECT_EQ(locations.toString(),
            "longitude: -118.18131, latitude: 33.78091, maxRadiusMiles: 100, sortByCode: D, outputMode: for_app_list, "
            "includeMetadata: false, includeLocations: true, includePharmacies: false");
  // Though set last, specialties appears between includeMetadata and includeLocations, since each
  // name has a fixed place. The list is written in brackets without quotes.
  locations.set("specialties", Json::array({"A", "B"}));
  EXPECT_TRUE(
      locations.toString().endsWith("includeMetadata: false, specialties: [A, B], includeLocations: true, "
                                    "includePharmacies: false"));
}

// The type-ahead URL does not use field mappings: its keys and their order are fixed, and its
// limits of 10 rows and 5000 miles differ from those of the list search.
TEST(TypeaheadParameters, UrlInItsFixedOrder) {
  const TypeaheadParameters doctors("heart & lung", true, false);
  EXPECT_EQ(doctors.typeaheadURL(base),
            base +
                "/api/v1/provider-search/typeahead?keyword=heart%20%26%20lung&max_rows=10&include_doctors=true"
                "&include_locations=false&include_metadata=false&use_promise_await_all=true&longitude=-118.18131"
                "&latitude=33.78091&max_radius_miles=5000");
  const TypeaheadParameters locations("x", false, true);
  EXPECT_TRUE(locations.typeaheadURL(base).contains("include_doctors=false&include_locations=true"));
  // Asking for neither kind would leave nothing to suggest, so the doctors are switched on.
  const TypeaheadParameters neither("x", false, false);
  EXPECT_TRUE(neither.includeDoctors);
  EXPECT_FALSE(neither.includeLocations);
}

// Letters, digits and the marks in the first check pass through unchanged, the same set that
// JavaScript's encodeURIComponent leaves alone. A blank becomes %20, not a plus sign.
TEST(QueryEncoding, UriComponent) {
  EXPECT_EQ(encodeQueryComponent("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()");
  EXPECT_EQ(encodeQueryComponent(" &=#%+/?:@,;$\""), "%20%26%3D%23%25%2B%2F%3F%3A%40%2C%3B%24%22");
  // Other characters are encoded byte by byte from their UTF-8 form: Ä takes two bytes and gives
  // %C3%84, while 心 takes three and gives %E5%BF%83.
  EXPECT_EQ(encodeQueryComponent(QString::fromUtf8("Ärztin 心")), "%C3%84rztin%20%E5%BF%83");
  EXPECT_EQ(encodeQueryComponent(""), "");
}

}  // namespace
}  // namespace corvane::testing
