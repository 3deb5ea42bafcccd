// The list replies and their facets, the two list services and the type-ahead
// service against the sample back end: good replies, failed requests and replies
// that do not read.

#include "models/search-response-model.h"
#include "net/http-client.h"
#include "search-support.h"
#include "services/search-doctors-service.h"
#include "services/search-locations-service.h"
#include "services/search-typeahead-service.h"

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Builds one facet with its description present and its optional parts null, so a test varies only
// the type and the options, or patches a single key afterwards. The options are taken by value and
// moved in.
Json facet(const char* type, Json options) {
  return Json{{"clientProperty", "prop"},  {"description", "Facet"},      {"filterType", type},
              {"filterProperty", nullptr}, {"criteriaProperty", nullptr}, {"options", std::move(options)},
              {"valueMap", nullptr}};
}

// Runs shouldDisplay over each kind of facet. The rule depends on the type: a choice of one needs
// two options, a choice of several needs one, a boolean needs a "true" count above zero, and a
// group needs a child that is itself shown.
TEST(SearchResponseFilters, WhenAFacetIsShown) {
  struct Case {
    const char* what;
    Json json;
    bool shown;
  };
  Json allHidden = facet("group", Json::object());
  // Both children have an option with a count above zero, so it is their types that keep them, and
  // with them the group, from being shown.
  allHidden["groupChildren"] = Json::array({facet("hidden", {{"a", 1}}), facet("alias", {{"b", 2}})});
  // The copy is taken before the third child is added, so the two groups have the same hidden
  // children and differ only in the boolean one, whose "true" count is 2.
  Json oneShown = allHidden;
  oneShown["groupChildren"].push_back(facet("boolean", {{"true", 2}, {"false", 9}}));
  // The cases stand in pairs on both sides of a limit. For the booleans the "false" count is 12 in
  // both cases, which shows that only the count of "true" matters: 0 hides the facet and 3 shows
  // it.
  const std::vector<Case> cases = {
      {"pickOne with one option", facet("pickOne", {{"All", 4}}), false},
      {"pickOne with two", facet("pickOne", {{"All", 4}, {"Female", 2}}), true},
      {"boolean true 0", facet("boolean", {{"true", 0}, {"false", 12}}), false},
      {"boolean true 3", facet("boolean", {{"true", 3}, {"false", 12}}), true},
      {"pickMultiple empty", facet("pickMultiple", Json::object()), false},
      {"pickMultiple one", facet("pickMultiple", {{"Cardiology", 1}}), true},
      {"hidden", facet("hidden", {{"a", 1}}), false},
      {"alias", facet("alias", {{"a", 1}}), false},
      {"group of hidden children", allHidden, false},
      {"group with a shown child", oneShown, true},
  };
  // The expectations do not stop the loop, so one wrong case does not hide the others; the
  // streamed name tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(SearchResponseFilters::fromJson(c.json).shouldDisplay(), c.shown) << c.what;
}

TEST(SearchResponseFilters, ReadingAndItsFailures) {
  LogCapture log;
  // A facet with children is a group whatever its type says.
  Json group = facet("pickOne", Json::object());
  group["groupChildren"] = Json::array({facet("boolean", {{"true", 1}})});
  const auto read = SearchResponseFilters::fromJson(group);
  EXPECT_EQ(read.filterType, SearchResultFilterType::group);
  // groupChildren is optional, so the test has to stop here before the next line reads through it.
  ASSERT_TRUE(read.groupChildren);
  EXPECT_EQ(read.groupChildren->size(), 1);

  // A facet without a description is replaced by the empty facet, which is never shown.
  const auto broken = SearchResponseFilters::fromJson(withoutKey(facet("pickMultiple", {{"a", 1}}), "/description"));
  // The facet that was sent has the client property "prop", so an empty one shows that the whole
  // facet was replaced and not just its missing description.
  EXPECT_EQ(broken.clientProperty, "");
  // The replacement is a pickMultiple without options. That is the combination which the display
  // cases above expect to be hidden, so a broken facet needs no special handling when facets are
  // shown.
  EXPECT_EQ(broken.filterType, SearchResultFilterType::pickMultiple);
  EXPECT_TRUE(broken.options.isEmpty());
  EXPECT_FALSE(broken.shouldDisplay());
  EXPECT_TRUE(log.logged("SearchResponseFilters.fromJson "));

  // Unknown types and counts that are not whole numbers fail the same way.
  EXPECT_EQ(SearchResponseFilters::fromJson(facet("PickOne", {{"a", 1}, {"b", 1}})).clientProperty, "");
  // The count is the text "1". A text that spells a whole number is still refused, and it costs
  // the whole facet, not only the one option.
  EXPECT_EQ(SearchResponseFilters::fromJson(facet("pickMultiple", {{"a", "1"}})).clientProperty, "");

  // The value map in text form; trueCount from the last "true".
  Json mapped = facet("boolean", {{"true", 2}, {"false", 1}, {"true", 5}});
  // One value is text and the other a number, to see what the reader makes of a mixed map.
  mapped["valueMap"] = {{"F", "Female"}, {"N", 3}};
  const auto withMap = SearchResponseFilters::fromJson(mapped);
  ASSERT_TRUE(withMap.valueMap);
  // The map is kept as a list of pairs, so at(1) is the second entry, "N". Its number 3 has become
  // the text "3".
  EXPECT_EQ(withMap.valueMap->at(1).second, "3");
  // Writing gives back the text form, so the number 3 does not survive a round trip as a number.
  EXPECT_EQ(withMap.toJson()["valueMap"], (Json{{"F", "Female"}, {"N", "3"}}));
}

TEST(SearchResponseFilters, SortOptions) {
  auto facetRead = SearchResponseFilters::fromJson(facet("pickMultiple", {{"A", 5}, {"B", 9}, {"C", 9}, {"D", 1}}));
  // The named values come first, in the order they are named and whatever their counts: C with 9,
  // then D with only 1. The rest follow by falling count, B with 9 before A with 5.
  facetRead.sortOptions({"C", "D"});
  QStringList order;
  for (const auto& option : facetRead.options) order << option.value;
  EXPECT_EQ(order, QStringList({"C", "D", "B", "A"}));
  // sortOptions works in place, so this call starts from C, D, B, A. With no names only the counts
  // decide: 9, 9, 5, 1. B comes before C although the last call left C ahead, so the order of
  // equal counts is not simply what was there before.
  facetRead.sortOptions({});
  order.clear();
  for (const auto& option : facetRead.options) order << option.value;
  EXPECT_EQ(order, QStringList({"B", "C", "A", "D"}));
}

TEST(SearchResponse, ReadsAReplyAndSharesIt) {
  // Holds just the two keys a reply must have, "matches" and "criteria"; the failure cases further
  // down show that leaving out either one is refused. There is no facet list, which reads as no
  // facets.
  auto reply = std::make_shared<const Json>(Json{{"matches", Json::array()}, {"criteria", Json::object()}});
  const auto response = SearchResponse::fromJson(std::nullopt, SearchResponseType::doctors, reply);
  EXPECT_EQ(response.matchCount(), 0);
  EXPECT_TRUE(response.filters.isEmpty());
  EXPECT_EQ(response.responseData().get(), reply.get());  // not copied
  // The criteria are empty, so these three values are absent. They are not filled with a default,
  // and a caller must check them before use.
  EXPECT_FALSE(response.sortOrder());
  EXPECT_FALSE(response.sortOrderCode());
  EXPECT_FALSE(response.maxRadiusMiles());
}

// ---------------------------------------------------------------- services

class SearchServices : public ::testing::Test {
 protected:
  // Belongs to the fixture, so it is still there when the services, which the tests create as
  // local objects, are destroyed.
  SearchServer server;
  // The services take their base address as a function. The address is copied into the closure, so
  // the function stays valid on its own and does not refer to the fixture.
  std::function<QString()> url() {
    const QString base = server.baseUrl();
    return [base] { return base; };
  }
  // The defaults go in first and the keyword after them, so a default cannot replace the keyword
  // under test.
  SearchDoctorsParameters doctorsFor(const QString& keyword) {
    SearchDoctorsParameters bag;
    bag.initDefaults(server.options->doctorOptions);
    bag.set("keyword", keyword.toStdString());
    return bag;
  }
};

// Searches through both list services with the back end's own options, and once more for a keyword
// that matches nothing.
TEST_F(SearchServices, DoctorsAndLocationsFromTheSampleBackEnd) {
  SearchDoctorsService doctors(url(), searchListClient(testNetwork()));
  const auto found = run(doctors.getMatches(doctorsFor("cardiology"), server.options->doctorOptions));
  EXPECT_GT(found.recordCount(), 0);
  EXPECT_EQ(found.type, SearchResponseType::doctors);
  // doctorsFor sets nothing but the keyword, so this code, the radius below and the "D" of the
  // locations search come from the defaults or the back end and not from the test.
  EXPECT_EQ(found.sortOrderCode(), "APP");
  EXPECT_EQ(found.maxRadiusMiles(), 25);
  EXPECT_FALSE(found.filters.isEmpty());
  // This is the key the facets are read from. The raw reply stays reachable next to the values
  // read from it.
  EXPECT_TRUE(found.responseData()->contains("filter_counts"));

  SearchLocationsParameters bag;
  bag.initDefaults(server.options->locationOptions);
  bag.set("keyword", "lab");
  SearchLocationsService locations(url(), searchListClient(testNetwork()));
  const auto places = run(locations.getMatches(bag, server.options->locationOptions));
  EXPECT_GT(places.recordCount(), 0);
  EXPECT_EQ(places.sortOrderCode(), "D");

  // A search that finds nothing is a result, not a failure.
  const auto none = run(doctors.getMatches(doctorsFor("zzzzqqq"), server.options->doctorOptions));
  EXPECT_EQ(none.matchCount(), 0);
  // The criteria are read for an empty result as well, so the radius is the same 25 as in the
  // search that found doctors.
  EXPECT_EQ(none.maxRadiusMiles(), 25);
}

TEST_F(SearchServices, KeywordsReachTheBackEndUnchanged) {
  // Several of these characters have a meaning in a query: & and = separate parameters, # starts a
  // fragment, % starts an escape and + can stand for a space. The letters outside ASCII must
  // arrive as UTF-8. If one of them were sent unescaped, the keyword would be cut or changed.
  const QString keyword = QString::fromUtf8("a&b=c#d%e+f g Müller?/é");
  SearchDoctorsService doctors(url(), searchListClient(testNetwork()));
  run(doctors.getMatches(doctorsFor(keyword), server.options->doctorOptions));
  // Guards the calls of first() below, which need a list that is not empty.
  ASSERT_EQ(server.doctorSearches().size(), 1);
  EXPECT_EQ(queryValue(server.doctorSearches().first(), "keyword"), keyword);
  EXPECT_EQ(queryValue(server.doctorSearches().first(), "sort_by_code"), "APP");  // nothing spilled over

  TypeaheadService typeahead(url(), testNetwork());
  run(typeahead.getTypeaheadSuggestions(TypeaheadParameters(keyword, true, false)));
  ASSERT_EQ(server.typeaheads().size(), 1);
  EXPECT_EQ(queryValue(server.typeaheads().first(), "keyword"), keyword);
  // As with the sort code, a whole value here shows that the & and = of the keyword did not break
  // into the other parameters.
  EXPECT_EQ(queryValue(server.typeaheads().first(), "max_rows"), "10");
}

// Scripts one bad reply after another and expects each search to throw, with the same piece of
// text in the exception and in the log.
TEST_F(SearchServices, FailedRequestsAndBadRepliesAreFailuresWithTheReadersMessage) {
  struct Case {
    const char* what;
    sample::Reply reply;
    std::string message;  // part of the failure's text
  };
  // A record that reads well. withValue changes only its provider_id, so the type of that one
  // value is the only possible cause of the failure.
  const Json record = fixtureJson("doctors.json").at(0);
  // The cases go from the outside in: the status, the syntax of the body, the shape of the reply,
  // then a value inside a record. From the shape onwards the expected text names the key at fault.
  const std::vector<Case> cases = {
      {"server error", sample::Reply::json(500, Json{{"error", "boom"}}), "500"},
      {"not JSON", sample::Reply::text(200, "<html>maintenance</html>"), "parse error"},
      {"empty body", sample::Reply::text(200, ""), "parse error"},
      {"not an object", sample::Reply::json(200, Json::array()), "type must be object"},
      {"no matches", sample::Reply::json(200, Json{{"criteria", Json::object()}}), "matches: required key is missing"},
      {"no criteria", sample::Reply::json(200, Json{{"matches", Json::array()}}), "criteria: required key is missing"},
      {"criteria not an object", sample::Reply::json(200, Json{{"matches", Json::array()}, {"criteria", "x"}}),
       "criteria: type must be object"},
      {"record of the wrong type",
       sample::Reply::json(
           200, Json{{"matches", Json::array({withValue(record, "/provider_id", 7)})}, {"criteria", Json::object()}}),
       "provider_id: type must be string"},
      {"matches not a list", sample::Reply::json(200, Json{{"matches", 3}, {"criteria", Json::object()}}),
       "matches: type must be array"},
  };
  // One service handles all the cases, so a failed search must leave it fit for the next one.
  SearchDoctorsService doctors(url(), searchListClient(testNetwork()));
  for (const Case& c : cases) {
    // A fresh capture for each case, so that a message logged by an earlier case cannot satisfy
    // the check for this one.
    LogCapture log;
    server.server.script("GET", "/api/v1/provider-search/doctors", c.reply, 1);
    try {
      run(doctors.getMatches(doctorsFor("x"), server.options->doctorOptions));
      // Reached only if the search returned a result. It does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      EXPECT_TRUE(log.logged(QString::fromStdString(c.message))) << c.what;
    }
  }
}

// Follows one long reply with a callback for the first records, then repeats the search with the
// reply altered in late places. The callback must run once, before the result, and also when the
// rest of the reply turns out to be bad.
TEST(SearchServicesLongReplies, TheFirstRecordsComeFirstThenTheRest) {
  SearchServer server(400);
  const QString base = server.baseUrl();
  SearchDoctorsParameters bag;
  bag.initDefaults(server.options->doctorOptions);
  bag.set("keyword", "medicine");
  SearchDoctorsService doctors([base] { return base; }, searchListClient(testNetwork()));
  std::vector<std::pair<int, int>> previews;  // records read, matches known
  // The callback keeps a reference to previews, so the list has to outlive the search.
  const auto whole = run(doctors.getMatches(bag, server.options->doctorOptions, [&](const SearchResponse& preview) {
    previews.emplace_back(preview.recordCount(), preview.matchCount());
    EXPECT_FALSE(preview.isComplete());
    EXPECT_EQ(preview.sortOrderCode(), "APP");  // the criteria come before the matches
  }));
  // Stops the test before previews[0] is read if no preview came.
  ASSERT_EQ(previews.size(), 1u);
  // A preview does not know the total yet: it gives the number of records it holds as the match
  // count too, although the whole reply has 50.
  EXPECT_EQ(previews[0], std::make_pair(searchPreviewRecords, searchPreviewRecords));
  EXPECT_FALSE(whole.filters.isEmpty());
  EXPECT_TRUE(whole.isComplete());
  EXPECT_EQ(whole.recordCount(), 50);
  EXPECT_EQ(whole.responseData()->at("matches").size(), 50u);
  // Compares the record read for row 30 with entry 30 of the raw list, so a shift between rows and
  // list entries would show.
  EXPECT_EQ(whole.doctor(30).providerId,
            QString::fromStdString(whole.responseData()->at("matches")[30]["provider_id"]));

  // A record past the first ones that does not read fails the search after its preview.
  server.adjust = [](const sample::Request&, sample::Reply& reply) {
    // The body is parsed, changed and written out again, so it stays good JSON and fails on the
    // type of one value, not on its syntax.
    Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    // The index must be below the 50 matches of the reply and past the records of the preview;
    // within them the preview itself would not read.
    body["matches"][40]["provider_id"] = 17;
    reply.body = QByteArray::fromStdString(body.dump());
  };
  LogCapture log;
  // The count checked below is to cover only the search that follows.
  previews.clear();
  try {
    run(doctors.getMatches(bag, server.options->doctorOptions,
                           [&](const SearchResponse& p) { previews.emplace_back(p.recordCount(), p.matchCount()); }));
    ADD_FAILURE() << "no failure";
  } catch (const JsonReadError& e) {
    // The message gives the full path with the record's index, so the bad entry can be found in a
    // reply of 50.
    EXPECT_STREQ(e.what(), "SearchResponse.matches[40].provider_id: type must be string, but is number");
  }
  // The preview was handed out before match 40 was read, so a caller can see first records and
  // then a failure. It must be ready to take them back.
  EXPECT_EQ(previews.size(), 1u);
  EXPECT_TRUE(log.logged("Error reading doctor matches"));

  // Text that is not JSON far into a long reply fails the search after its first
  // records showed: a stray character or a NUL after the end, invalid UTF-8 or a lone
  // surrogate in a late record.
  const std::vector<std::pair<const char*, std::function<void(QByteArray&)>>> spoilers = {
      {"text after the end", [](QByteArray& body) { body.append(" @"); }},
      {"NUL after the end", [](QByteArray& body) { body.append(QByteArray(" \0 ", 3)); }},
      {"invalid UTF-8 in the last record",
       [](QByteArray& body) { body.insert(body.lastIndexOf("\"provider_id\":\"") + 15, "\xC3\x28"); }},
      {"lone surrogate in the last record",
       [](QByteArray& body) { body.insert(body.lastIndexOf("\"provider_id\":\"") + 15, "\\udfff"); }},
  };
  for (const auto& [name, spoil] : spoilers) {
    SCOPED_TRACE(name);
    // Replaces the previous adjustment, so the spoilers do not add up and match 40 is good again.
    // The function is copied into the closure and does not depend on the loop variable.
    server.adjust = [spoil = spoil](const sample::Request&, sample::Reply& reply) { spoil(reply.body); };
    try {
      run(doctors.getMatches(bag, server.options->doctorOptions));
      ADD_FAILURE() << "no failure";
    } catch (const Json::parse_error& e) {
      // Bad syntax arrives as a parse_error with a byte position, while a wrong value in good JSON
      // came as a JsonReadError with a path.
      EXPECT_NE(std::string(e.what()).find("parse error at byte"), std::string::npos) << e.what();
    }
  }
}

namespace {

// The whole reading of a reply's text, or its failure's message.
std::string readWhole(const QByteArray& text, bool fromParsedJson) {
  // A success and a failure both become one string, so the two ways of reading can be compared
  // with a single check.
  try {
    const SearchResponse response = fromParsedJson
                                        ? SearchResponse::fromJson(std::nullopt, SearchResponseType::doctors,
                                                                   std::make_shared<const Json>(parseJsonChecked(text)))
                                        : SearchResponse::fromText(std::nullopt, SearchResponseType::doctors, text);
    std::string read = std::to_string(response.recordCount()) + " matches, criteria " + response.criteria.dump() +
                       ", " + std::to_string(response.filters.size()) + " facets";
    // Reads each row while still inside the try block, so a record that fails only when it is
    // asked for is reported like any other failure.
    for (int row = 0; row < response.recordCount(); ++row) read += ", " + response.doctor(row).providerId.toStdString();
    return read;
  } catch (const std::exception& e) {
    // The table test below recognises a failure by the start of this text, so the two must be
    // changed together.
    return std::string("failed: ") + e.what();
  }
}

// A doctor's record in list form.
std::string doctorText(const std::string& id) {
  // Only the id differs from the fixture's record, so the generated doctors all read well and are
  // told apart by their ids.
  Json record = fixtureJson("doctors.json").at(0);
  record["provider_id"] = id;
  return record.dump();
}

// A reply of `count` doctors "p0", "p1", ... between `before` and `after`.
std::string doctorsText(int count, const std::string& before = R"({"criteria": {"sort_by_code": "D"}, "matches": [)",
                        const std::string& after = "]}") {
  // `before` must end inside the open list of matches and `after` must close it, unless the text
  // is meant to be broken.
  std::string text = before;
  // The comma goes only between the generated doctors. A caller that puts a record of its own in
  // front or behind therefore brings its own comma.
  for (int i = 0; i < count; ++i) text += (i ? ", " : "") + doctorText("p" + std::to_string(i));
  return text + after;
}

}  // namespace

// The reading of a reply's text and the reading of its parsed JSON accept, refuse and
// give the same, with the same messages; the quick first read shows only what the
// whole reading gives.
TEST(SearchResponseFromText, ReadsAsTheParsedReplyIsRead) {
  // Is an object, as a match must be, but has a number for its id: it passes as JSON and fails as
  // a record.
  const std::string bad = R"({"provider_id": 7})";
  // The names are more than labels: a case whose first records are replaced by a second "matches"
  // must have the word "later" in its name, because the end of the loop looks for it. Texts with a
  // NUL inside are given with a length, as a plain C string would end there.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a plain reply", doctorsText(30)},
      {"keys written with escapes", doctorsText(30, R"({"crit\u0065ria": {"sort_by_code": "D"}, "m\u0061tches": [)")},
      {"an escaped key of the same name, later", doctorsText(30) + R"(, "m\u0061tches": [)" + doctorText("x") + "]}"},
      {"a later key of the same name",
       doctorsText(30, R"({"criteria": {}, "matches": [)",
                   R"(], "matches": [)" + doctorText("late") + R"(], "criteria": {"a": 1}})")},
      {"a later \"matches\" that is not a list",
       doctorsText(30, R"({"criteria": {}, "matches": [)", R"(], "matches": 3})")},
      {"the criteria after the matches",
       doctorsText(30, R"({"matches": [)", R"(], "criteria": {"sort_by_code": "Z"}})")},
      {"no criteria", doctorsText(30, R"({"matches": [)")},
      {"criteria not an object", doctorsText(30, R"({"criteria": [], "matches": [)")},
      {"no matches", R"({"criteria": {}})"},
      {"matches null", R"({"criteria": {}, "matches": null})"},
      {"a record that does not read, late", doctorsText(30, R"({"criteria": {}, "matches": [)", ", " + bad + "]}")},
      {"a record that does not read, then a syntax error",
       doctorsText(30, R"({"criteria": {}, "matches": [)" + bad + ", ", "] x}")},
      {"a match that is not an object", doctorsText(30, R"({"criteria": {}, "matches": [7, )")},
      {"facets", doctorsText(30, R"({"criteria": {}, "filter_counts": [{"clientProperty": "a"}], "matches": [)")},
      {"facets not a list", doctorsText(30, R"({"criteria": {}, "filter_counts": 4, "matches": [)")},
      {"text after the end", doctorsText(30) + " x"},
      {"white space after the end", doctorsText(30) + " \r\n\t "},
      {"a NUL after the end", doctorsText(30) + std::string(1, '\0')},
      {"a NUL and text after the end", doctorsText(30) + std::string("\0 x", 3)},
      {"a NUL in the first records", doctorsText(30, std::string("{\"criteria\": {},\0 \"matches\": [", 30))},
      {"a NUL in a text",
       doctorsText(30, std::string("{\"note\": \"a\0b\", \"matches\": [", 29), R"(], "criteria": {}})")},
      {"nested too deep", doctorsText(30) + std::string(70, '[')},
      {"cut short", doctorsText(30).substr(0, 200)},
      {"a list, not an object", "[" + doctorText("a") + "]"},
      {"a text, not an object", R"("matches")"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The conversion goes by the length of the string, so the NUL characters inside some cases are
    // kept.
    const QByteArray text = QByteArray::fromStdString(c.text);
    const std::string whole = readWhole(text, false);
    // Covers failures too: the two readings must fail with the same words.
    EXPECT_EQ(whole, readWhole(text, true));
    // The quick read shows the first records of what the whole reading gives, or nothing.
    const std::optional<SearchResponse> preview =
        SearchResponse::preview(std::nullopt, SearchResponseType::doctors, text, 4);
    // A missing preview is a correct answer for any case here; then only the comparison above
    // counts.
    if (!preview) continue;
    EXPECT_FALSE(preview->isComplete());
    EXPECT_EQ(preview->recordCount(), 4);
    if (whole.starts_with("failed")) continue;  // the failure replaces the first records
    // Read from the same byte array as the preview, because continues() refuses a reading of a
    // copy, even one with equal bytes.
    const SearchResponse read = SearchResponse::fromText(std::nullopt, SearchResponseType::doctors, text);
    // A second list of matches can replace the one the preview was taken from. The rows shown are
    // then not those of the whole reading, and comparing them would be wrong.
    if (!read.continues(*preview)) {
      EXPECT_NE(std::string(c.what).find("later"), std::string::npos) << "only a later key replaces the first records";
      continue;
    }
    for (int row = 0; row < 4; ++row) EXPECT_EQ(preview->doctor(row).toJson(), read.doctor(row).toJson()) << row;
  }
}

// Shows where the quick reading ends, and the replies for which it gives nothing.
TEST(SearchResponsePreview, StopsAtTheFirstRecordPastTheOnesShown) {
  const QByteArray text = QByteArray::fromStdString(doctorsText(5));
  const auto preview = SearchResponse::preview(std::nullopt, SearchResponseType::doctors, text, 2);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->recordCount(), 2);
  EXPECT_EQ(preview->doctor(1).providerId, "p1");
  // The criteria stand before the matches in this text, so the preview already has them.
  EXPECT_EQ(preview->sortOrderCode(), "D");
  // What lies past the first records is not read: it may be anything.
  const QByteArray spoiled = text.left(text.indexOf("p3") + 2) + QByteArray("\0 not JSON", 10);
  // The text is cut at "p3", the id of the fourth doctor, and goes on with characters that are not
  // JSON. With two records wanted, p0 and p1 are shown and p2 proves that there are more, so the
  // reading stops before the cut.
  const auto early = SearchResponse::preview(std::nullopt, SearchResponseType::doctors, spoiled, 2);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->doctor(0).providerId, "p0");
  // The whole reading has to reach the end, so the same text that gave a preview fails here.
  EXPECT_THROW(SearchResponse::fromText(std::nullopt, SearchResponseType::doctors, spoiled), Json::parse_error);

  // No preview: a reply of no more matches than it would show, a reply whose first
  // matches do not read, or lie too far into the text.
  EXPECT_FALSE(SearchResponse::preview(std::nullopt, SearchResponseType::doctors, text, 5));
  // There are six matches for the two wanted, so the number is not the reason: the first one has a
  // number as its id and does not read.
  EXPECT_FALSE(
      SearchResponse::preview(std::nullopt, SearchResponseType::doctors,
                              QByteArray::fromStdString(doctorsText(5, R"({"matches": [{"provider_id": 1}, )")), 2));
  // The note alone is as long as the scan limit, so the list of matches begins beyond it.
  const std::string far =
      R"({"note": ")" + std::string(SearchResponse::maxPreviewScanBytes, 'n') + R"(", "matches": [)";
  EXPECT_FALSE(SearchResponse::preview(std::nullopt, SearchResponseType::doctors,
                                       QByteArray::fromStdString(doctorsText(5, far)), 2));
  // Here the long text is inside the criteria, which a preview has to read and not merely pass
  // over, so this meets the separate limit on what is read.
  const std::string large =
      R"({"criteria": {"note": ")" + std::string(SearchResponse::maxPreviewReadBytes, 'n') + R"("}, "matches": [)";
  EXPECT_FALSE(SearchResponse::preview(std::nullopt, SearchResponseType::doctors,
                                       QByteArray::fromStdString(doctorsText(5, large)), 2));
}

// A reply read from its text keeps the text, not records: each match is read when it
// is asked for, and the whole reply is parsed only for the inspector.
TEST(SearchResponseFromText, MatchesAreReadWhenAskedForAndTheReplyWhenTheInspectorAsks) {
  const Json records = fixtureJson("doctors.json");
  Json body{{"search_type", "doctors"}, {"criteria", {{"sort_by_code", "D"}}}, {"matches", Json::array()}};
  for (int i = 0; i < 30; ++i) {
    // The fixture's records are reused in turn until there are 30. The ids T0 to T29 set below
    // keep repeated records apart and let a row be checked against its index.
    Json record = records.at(static_cast<size_t>(i) % records.size());
    record["provider_id"] = "T" + std::to_string(i);
    body["matches"].push_back(std::move(record));
  }
  // Written with indentation, so the reader has to cope with line breaks and spaces between the
  // parts.
  const QByteArray text = QByteArray::fromStdString(body.dump(2));
  // The reference for the comparisons below: the same reply read from its parsed form, with its
  // own copy of the body.
  const auto parsed =
      SearchResponse::fromJson(QStringLiteral("card"), SearchResponseType::doctors, std::make_shared<const Json>(body));

  const auto preview = SearchResponse::preview(QStringLiteral("card"), SearchResponseType::doctors, text, 4);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->recordCount(), 4);
  EXPECT_EQ(*preview->responseData(), Json::object());  // not before the whole reply is read
  // Rows 0 to 3 exist, so 4 is the first one outside.
  EXPECT_THROW((void)preview->doctor(4), std::out_of_range);
  // A reply of doctors has no locations, so even row 0 is out of range.
  EXPECT_THROW((void)preview->location(0), std::out_of_range);

  const auto whole = SearchResponse::fromText(QStringLiteral("card"), SearchResponseType::doctors, text);
  ASSERT_EQ(whole.recordCount(), 30);
  // Holds because text, type and keyword are those of the preview. The first refusal below makes a
  // copy of the bytes, so equal content is not enough: both must come from the same buffer.
  EXPECT_TRUE(whole.continues(*preview));
  // Not the text the preview was read from, nor read with its keyword.
  EXPECT_FALSE(SearchResponse::fromText(QStringLiteral("card"), SearchResponseType::doctors,
                                        QByteArray(text.constData(), text.size()))
                   .continues(*preview));
  EXPECT_FALSE(SearchResponse::fromText(std::nullopt, SearchResponseType::doctors, text).continues(*preview));
  // Rows 3 and 4 lie on either side of the preview's end; 0 and 29 are the first and the last.
  for (int row : {0, 3, 4, 29}) {
    // The same record as the reader makes of the parsed reply (specialties in keyword order).
    EXPECT_EQ(whole.doctor(row).toJson(), parsed.doctor(row).toJson()) << row;
    EXPECT_EQ(whole.doctor(row).providerId, QString("T%1").arg(row));
  }
  {
    // Keeps the parsed reply alive for the next two checks. The inner block then lets go of it, so
    // the call after the block has no held copy to give.
    const std::shared_ptr<const Json> data = whole.responseData();
    EXPECT_EQ(*data, body);
    EXPECT_EQ(whole.responseData().get(), data.get());  // one copy while it is held
  }
  EXPECT_EQ(*whole.responseData(), body);  // parsed again once let go
}

TEST(SearchResponseFromText, EveryPartOfTheReplyIsCheckedAndTheLastKeyOfANameCounts) {
  const Json record = fixtureJson("doctors.json").at(0);
  const std::string one = record.dump();
  struct Case {
    const char* what;
    std::string text;
    int records;          // read once complete; -1: the completion fails
    std::string message;  // part of the failure's text
  };
  // 1e999 is past the largest double, about 1.8e308. In the second text ten bytes come before
  // \xff: the brace, "note" with its quotes, the colon, a space and a quote, 1 + 6 + 1 + 1 + 1.
  // The error is therefore at byte 11, counted from 1.
  const std::vector<Case> cases = {
      {"a number no kind holds, outside the matches",
       "{\"matches\": [" + one + "], \"criteria\": {}, \"duration\": 1e999}", -1, "a value that cannot be read"},
      {"text that is not UTF-8, outside the matches", "{\"note\": \"\xff\xfe\", \"matches\": [], \"criteria\": {}}", -1,
       "parse error at byte 11"},
      {"text that is not UTF-8, in a match", "{\"criteria\": {}, \"matches\": [" + one + ", {\"name\": \"\xc3\"}]}", -1,
       "parse error at byte"},
      {"two keys \"matches\": the later one",
       "{\"matches\": [" + one + ", " + one + ", " + one + "], \"criteria\": {}, \"matches\": [" + one + "]}", 1, ""},
  };
  for (const Case& c : cases) {
    const QByteArray text = QByteArray::fromStdString(c.text);
    try {
      const auto whole = SearchResponse::fromText(std::nullopt, SearchResponseType::doctors, text);
      // For a text that should fail, getting this far is itself a failure, since no count equals
      // -1. In the last case the first list has three records and the later one has one, so 1 is
      // expected.
      EXPECT_EQ(whole.recordCount(), c.records) << c.what;
      EXPECT_EQ(whole.responseData()->at("matches").size(), static_cast<size_t>(c.records)) << c.what;
    } catch (const std::exception& e) {
      EXPECT_EQ(c.records, -1) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST_F(SearchServices, AQueryThatCannotBeBuiltSendsNothing) {
  // A copy, so the mapping added next does not change the server's own options.
  SearchOptionsForType options = server.options->doctorOptions;
  // Declares the keyword a date. The value "x" then makes the building of the query fail with
  // invalid_argument.
  options.filterMapping.insert(SearchFieldMap::fromJson("keyword", Json{{"dataType", "date"}}));
  SearchDoctorsService doctors(url(), searchListClient(testNetwork()));
  EXPECT_THROW(run(doctors.getMatches(doctorsFor("x"), options)), std::invalid_argument);
  // The exception alone would not tell whether a request had gone out before it.
  EXPECT_TRUE(server.doctorSearches().isEmpty());
}

TEST_F(SearchServices, TypeaheadReplies) {
  TypeaheadService typeahead(url(), testNetwork());
  EXPECT_EQ(typeahead.client->timeoutMs, TypeaheadService::transferTimeoutMs);

  const auto found = run(typeahead.getTypeaheadSuggestions(TypeaheadParameters("car", true, false)));
  // Guards first() here and further down, where this suggestion serves as the pattern for the bad
  // reply and the round trip.
  ASSERT_FALSE(found.isEmpty());
  // The typed text itself comes back as the first suggestion.
  EXPECT_EQ(found.first().matchType, "keyword");
  EXPECT_EQ(found.first().matchString, "car");

  // A failed request gives no suggestions (logged).
  {
    LogCapture log;
    server.server.script("GET", "/api/v1/provider-search/typeahead", sample::Reply::json(404, Json::object()), 1);
    // The caller gets an empty list and no exception, so typing can go on; the log is the only
    // sign of the failure.
    EXPECT_TRUE(run(typeahead.getTypeaheadSuggestions(TypeaheadParameters("car", true, false))).isEmpty());
    EXPECT_TRUE(log.logged("Error getting typeahead suggestions"));
  }
  // A reply without suggestions has nothing to suggest, as a failed request.
  for (const Json& body : {Json{{"criteria", Json::object()}}, Json::object(), Json{{"typeahead_results", nullptr}}}) {
    LogCapture log;
    server.server.script("GET", "/api/v1/provider-search/typeahead", sample::Reply::json(200, body), 1);
    EXPECT_TRUE(run(typeahead.getTypeaheadSuggestions(TypeaheadParameters("car", true, false))).isEmpty())
        << body.dump();
    // The list is empty here as well, so only the log tells a reply with nothing to suggest from
    // one that could not be read.
    EXPECT_FALSE(log.logged("Error reading typeahead suggestions")) << body.dump();
  }
  // A reply that does not read is a failure.
  Json bad = Json{{"typeahead_results", Json::array({found.first().toJson()})}};
  // The entry was written by a suggestion that reads well, so the missing match_type is its only
  // fault.
  bad["typeahead_results"][0].erase("match_type");
  // Fails on three levels: an entry without a required key, a list that is a text, and a body that
  // is not an object.
  for (const Json& body : {bad, Json{{"typeahead_results", "x"}}, Json::array()}) {
    LogCapture log;
    server.server.script("GET", "/api/v1/provider-search/typeahead", sample::Reply::json(200, body), 1);
    EXPECT_THROW(run(typeahead.getTypeaheadSuggestions(TypeaheadParameters("car", true, false))), JsonReadError)
        << body.dump();
    EXPECT_TRUE(log.logged("Error reading typeahead suggestions"));
  }
  // A suggestion's record round trip.
  EXPECT_EQ(TypeaheadSuggestion::fromJson(found.first().toJson()), found.first());
}

// Checks the labels word for word, including the two spaces after what is shown. The wording
// depends on the group and on what is shown: the same location is "at location" for doctors,
// "named" for locations and "with location named" for both.
TEST(TypeaheadSuggestion, SpokenLabels) {
  TypeaheadSuggestion s;
  s.matchString = "Main Campus";
  s.groupDisplayName = "Location";
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::doctors, s), "Show doctors  at location Main Campus");
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::locations, s), "Show locations  named Main Campus");
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::doctorsAndLocations, s),
            "Show doctors and locations  with location named Main Campus");
  s.groupDisplayName = "Specialty";
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::doctors, s), "Show doctors  with a specialty of Main Campus");
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::locations, s),
            "Show locations  with doctors that have specialty of Main Campus");
  s.groupDisplayName = "Doctor";
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::locations, s), "Show locations  with doctor named Main Campus");
  s.groupDisplayName = "Keyword";
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::doctors, s), "Show doctors  matching keyword Main Campus");
  // A group without wording of its own gets the general form, with its name put in as it is.
  s.groupDisplayName = "Condition";
  EXPECT_EQ(typeaheadSemanticsLabel(TypeaheadShowing::doctors, s), "Show doctors  with Condition matching Main Campus");
  EXPECT_EQ(s.toString(),
            "TypeaheadSuggestion{groupDisplayName: \"Condition\", matchString: \"Main Campus\", searchField: \"\"}");
  EXPECT_EQ(typeaheadShowing(true, true), TypeaheadShowing::doctorsAndLocations);
  // Asking for neither kind counts as asking for both, so a label has something to name.
  EXPECT_EQ(typeaheadShowing(false, false), TypeaheadShowing::doctorsAndLocations);
}

}  // namespace
}  // namespace corvane::testing
