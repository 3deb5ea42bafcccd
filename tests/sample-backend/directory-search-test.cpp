// The provider directory of the sample back end: list searches, type-ahead, detail
// replies and the generated directory, at the HTTP level.

#include "directory-data.h"
#include "directory-routes.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "sample-backend-test-support.h"
#include "sample-settings.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace corvane::sample;
using namespace corvane::sample::testing;
using Json = nlohmann::ordered_json;

namespace {

// The four paths are named objects for a reason: the table in ListSearchesFindSortAndFilter holds
// references to them and tells doctor rows from location rows by address, not by text.
const QString doctorsPath = QStringLiteral("/api/v1/provider-search/doctors");
const QString locationsPath = QStringLiteral("/api/v1/provider-search/locations");
const QString typeaheadPath = QStringLiteral("/api/v1/provider-search/typeahead");
const QString detailPath = QStringLiteral("/api/v1/provider-search/detail");

// Keeps the order of the matches, so comparing the result with a list checks the sorting as well
// as the set. `at` throws when a match lacks the key, so a record of the wrong kind fails the test
// instead of adding an empty ID.
std::vector<std::string> idsOf(const Json& matches, const char* key) {
  std::vector<std::string> ids;
  for (const Json& match : matches) ids.push_back(match.at(key).get<std::string>());
  return ids;
}

// A facet of a reply by client property, looking into groups too.
const Json* facet(const Json& reply, const std::string& property) {
  // The pointer returned points into `reply`, so the reply must be a named value that outlives it.
  // A facet is compared before its children, which is how a group can be found by its own
  // property. The search goes one level down. The const `operator[]` needs the key to be there,
  // while `groupChildren`, which plain facets lack, is looked up with `find`.
  for (const Json& f : reply.at("filter_counts")) {
    if (f["clientProperty"] == property) return &f;
    if (const auto children = f.find("groupChildren"); children != f.end()) {
      for (const Json& child : *children) {
        if (child["clientProperty"] == property) return &child;
      }
    }
  }
  return nullptr;
}

// Gives each test its own server with the directory routes and a client for it, so nothing one
// test does to a server reaches the next. Expected IDs and counts in the tests on this class rest
// on the fixtures alone, as no records are generated by default.
class DirectoryTest : public ::testing::Test {
 protected:
  // Google Test calls this before it constructs the first fixture of a suite, so
  // ensureApplication() has run before the server and client members exist. GeneratedDirectoryTest
  // is a suite of its own and inherits it, so the call is made again there and must bear
  // repeating.
  static void SetUpTestSuite() { ensureApplication(); }

  // TEST_F needs a fixture it can construct without arguments, hence the default of 0. The routes
  // are registered before the server listens, so no request can arrive ahead of them. The check is
  // an EXPECT_ because the ASSERT_ macros return from the function, which does not compile in a
  // constructor.
  explicit DirectoryTest(int generated = 0) {
    SampleSettings settings;
    settings.directorySize = generated;
    registerDirectoryRoutes(server, settings);
    EXPECT_TRUE(server.listen());
  }

  // A helper that returns a value cannot use the ASSERT_ macros either, so a status other than 200
  // is recorded as a failure, with the path and the body, and an empty object is returned. The
  // body is parsed only on a 200. Tests of refusals call `client` directly, since this would count
  // their 400 as a failure.
  Json getJson(const QString& pathAndQuery) {
    const Fetched reply = client.get(pathAndQuery);
    EXPECT_EQ(reply.status.toInt(), 200) << pathAndQuery.toStdString() << ": " << reply.body.toStdString();
    return reply.status.toInt() == 200 ? reply.json() : Json::object();
  }

  // Declared before `client`, which is made from it: members are built in this order and destroyed
  // in reverse, so the server is there for the client's whole life.
  SampleServer server;
  Client client{server};
};

// Adds 400 generated doctors and their locations to the fixtures. The tests that name exact
// matches stay on the base class, where generated records cannot slip into their results.
class GeneratedDirectoryTest : public DirectoryTest {
 protected:
  GeneratedDirectoryTest() : DirectoryTest(400) {}
};

// --- list searches -----------------------------------------------------------------

TEST_F(DirectoryTest, ListSearchesFindSortAndFilter) {
  // The fixtures: twelve doctors and twelve locations, all within six miles of the
  // reference point; Lakewood is 5.8 miles from it.
  struct Case {
    // Shown by SCOPED_TRACE when a row fails, to tell which one it was.
    const char* why;
    // A reference, not a copy: the loop compares its address with that of `doctorsPath` to choose
    // the ID key.
    const QString& path;
    // Goes into the URL as it stands, so it must be percent-encoded already: `internal%20keo` is
    // the two words "internal" and "keo".
    const char* query;
    // The whole expected result in its expected order, not a sample of it. Where the query has
    // `max_rows`, these are the first rows after sorting; an empty list means that a valid search
    // finds no one.
    std::vector<std::string> ids;
  } cases[] = {
      {"keyword, by distance; a tie goes by name",
       doctorsPath,
       "keyword=cardio&sort_by_code=D",
       {"P2003", "P2002", "P2012"}},
      {"every word of the keyword", doctorsPath, "keyword=internal%20keo", {"P2008"}},
      {"by last name, first rows", doctorsPath, "sort_by_code=N&max_rows=4", {"P2007", "P2006", "P2008", "P2010"}},
      {"by rating, then number of ratings",
       doctorsPath,
       "sort_by_code=R&max_rows=4",
       {"P2003", "P2001", "P2011", "P2005"}},
      {"soonest appointment first", doctorsPath, "sort_by_code=APP&max_rows=3", {"P2009", "P2001", "P2008"}},
      {"range from the reference point", doctorsPath, "sort_by_code=D&max_radius_miles=1", {"P2009", "P2008", "P2007"}},
      {"range from another point",
       doctorsPath,
       "longitude=-118.129&latitude=33.853&max_radius_miles=2&sort_by_code=D",
       {"P2004", "P2006"}},
      {"any of a list filter's values",
       doctorsPath,
       "specialties=Cardiology&specialties=Dermatology&sort_by_code=N",
       {"P2010", "P2002", "P2012"}},
      {"gender by its query code",
       doctorsPath,
       "gender=F&sort_by_code=N",
       {"P2007", "P2011", "P2001", "P2005", "P2003", "P2009"}},
      {"gender by its name", doctorsPath, "gender=Female&sort_by_code=N&max_rows=2", {"P2007", "P2011"}},
      {"yes-or-no filters together",
       doctorsPath,
       "is_pcp=true&sees_children=true&sort_by_code=N",
       {"P2003", "P2009", "P2004"}},
      {"a filter value no one has", doctorsPath, "languages=Klingon", {}},
      {"doctor's name", doctorsPath, "name_match=NGUYEN&sort_by_code=N", {"P2002", "P2012"}},
      {"practicing location's name",
       doctorsPath,
       "location_name=Bixby%20Knolls&sort_by_code=N",
       {"P2008", "P2002", "P2011", "P2001"}},
      {"an unknown key is ignored", doctorsPath, "name_match=Okafor&colour=blue", {"P2001"}},
      {"locations by distance", locationsPath, "max_rows=4", {"L1011", "L1009", "L1012", "L1002"}},
      {"locations by rating", locationsPath, "sort_by_code=R&max_rows=3", {"L1005", "L1007", "L1003"}},
      {"location yes-or-no filters", locationsPath, "open_now=true&accept_walk_ins=true", {"L1011", "L1002", "L1010"}},
      {"location type", locationsPath, "location_type=Urgent%20Care&sort_by_code=N", {"L1002", "L1011"}},
      {"locations by a provider's name", locationsPath, "name_match=okafor", {"L1001"}},
      {"pharmacies included", locationsPath, "keyword=pharmacy", {"L1003"}},
      {"pharmacies left out", locationsPath, "keyword=pharmacy&include_pharmacies=false", {}},
      {"a pharmacy asked for by name", locationsPath, "location_name=Pharmacy&include_pharmacies=false", {"L1003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Json reply = getJson(c.path + u'?' + QLatin1String(c.query));
    // The key depends on which path object the row refers to. A row holding an equal string in
    // another object would be read with `location_id`, and `at` would throw on a doctor.
    EXPECT_EQ(idsOf(reply["matches"], &c.path == &doctorsPath ? "provider_id" : "location_id"), c.ids);
  }
}

TEST_F(DirectoryTest, RepliesCarryTheCriteriaAndDistancesFromTheSearchPoint) {
  // `provider_ids` marks providers and does not filter: P2006 is not named in it and is still
  // found. No radius is given, so the criteria in the reply must show the default that was
  // applied.
  const Json reply = getJson(doctorsPath +
                             "?longitude=-118.129&latitude=33.853&max_rows=2&sort_by_code=D"
                             "&keyword=sports&provider_ids=P2004&provider_ids=P2001");
  EXPECT_EQ(reply["search_type"], "doctors");
  const Json& criteria = reply["criteria"];
  EXPECT_EQ(criteria["sort_by_code"], "D");
  EXPECT_EQ(criteria["sort_description"], "Distance");  // as the sort dialog names it
  EXPECT_EQ(criteria["max_radius_miles"], 25);          // the options' default
  // The type needs its own check, because the JSON library compares numbers by value: 25.0 would
  // pass the equality above as well. The same goes for the distance of 0.0 below.
  EXPECT_TRUE(criteria["max_radius_miles"].is_number_integer());
  EXPECT_EQ(criteria["keyword"], "sports");
  EXPECT_EQ(criteria["provider_ids"], Json::array({"P2004", "P2001"}));

  const Json& matches = reply["matches"];
  // An ASSERT_, so that the test stops here if there are fewer than two matches, before
  // `matches[0]` and `matches[1]` are read.
  ASSERT_EQ(idsOf(matches, "provider_id"), (std::vector<std::string>{"P2004", "P2006"}));
  // P2004 practises in Lakewood and at the sports-medicine site: its closest place
  // is its address, at 0.0 miles (a real, not an integer).
  EXPECT_TRUE(matches[0]["distance"].is_number_float());
  EXPECT_EQ(matches[0]["distance"], 0.0);
  EXPECT_EQ(matches[0]["address"]["location_name"], "Tallowmere Family Medicine - Lakewood");
  // An exact comparison, so the reply must carry the distance already rounded to 1.6. It agrees
  // with the list search from the same point, where a radius of 2 miles finds these same two
  // doctors.
  EXPECT_EQ(matches[1]["distance"], 1.6);
  EXPECT_EQ(matches[1]["address"]["location_name"], "Tallowmere Orthopedics & Sports Medicine");
  // The asker's own providers.
  EXPECT_EQ(matches[0]["on_my_careteam"], 1);
  // P2006 is missing from `provider_ids`, so its mark is 0, while P2004 is named there and has 1.
  EXPECT_EQ(matches[1]["on_my_careteam"], 0);
  // The app reads the matches with its list-form readers.
  for (const Json& match : matches)
    EXPECT_NO_THROW(corvane::Doctor::fromJson(QStringLiteral("sports"), match)) << match.dump();
}

TEST_F(DirectoryTest, FacetsCountWhatEachOtherChoiceWouldGive) {
  // Three choices are made so that each facet below can be seen to leave out its own choice and
  // keep the other two.
  const Json reply = getJson(doctorsPath + "?specialties=Cardiology&gender=M&is_pcp=false");
  EXPECT_EQ(idsOf(reply["matches"], "provider_id").size(), 2u);  // P2002, P2012

  // A facet counts the doctors that every other choice lets through.
  const Json* specialties = facet(reply, "specialties");
  ASSERT_TRUE(specialties);
  EXPECT_EQ((*specialties)["filterType"], "pickMultiple");
  EXPECT_EQ((*specialties)["description"], "Specialty");
  EXPECT_EQ((*specialties)["criteriaProperty"], "specialties");
  // With the specialty choice set aside, the men who are not PCPs remain, so Dermatology and
  // others are counted although only Cardiology was chosen. A doctor may have several specialties,
  // so the counts need not add up to the number of doctors. An ordered_json object is compared as
  // a sequence, so the order of the options is checked too.
  EXPECT_EQ((*specialties)["options"], (Json{{"Cardiology", 2},
                                             {"Dermatology", 1},
                                             {"Interventional Cardiology", 1},
                                             {"Orthopedic Surgery", 1},
                                             {"Sports Medicine", 1}}));

  const Json* gender = facet(reply, "gender");
  ASSERT_TRUE(gender);
  EXPECT_EQ((*gender)["filterType"], "pickOne");
  // Setting the gender choice aside leaves the cardiologists who are not PCPs: two, both men.
  // "All" is their total, and a gender that none of them has gets no option.
  EXPECT_EQ((*gender)["options"], (Json{{"All", 2}, {"Male", 2}}));
  // Lists every query code whatever the counts are. The options go by name and the codes by
  // letter; a list search takes either, as its `gender=F` and `gender=Female` rows show.
  EXPECT_EQ((*gender)["valueMap"], (Json{{"F", "Female"}, {"M", "Male"}, {"X", "Nonbinary"}}));

  // Yes-or-no facets come in groups, each child with its query key.
  const Json* group = facet(reply, "providerType");
  ASSERT_TRUE(group);
  EXPECT_EQ((*group)["filterType"], "group");
  EXPECT_EQ((*group)["description"], "Provider Type");
  const Json* pcp = facet(reply, "isPCP");
  ASSERT_TRUE(pcp);
  EXPECT_EQ((*pcp)["filterType"], "boolean");
  EXPECT_EQ((*pcp)["criteriaProperty"], "is_pcp");
  // The choice `is_pcp=false` is set aside, yet neither of the two male cardiologists is a PCP: 0
  // true, 2 false. Unlike the gender options, a yes-or-no facet keeps both keys even when one
  // counts 0.
  EXPECT_EQ((*pcp)["options"], (Json{{"true", 0}, {"false", 2}}));
  EXPECT_EQ((*facet(reply, "seesAdults"))["options"], (Json{{"true", 2}, {"false", 0}}));
  EXPECT_EQ((*facet(reply, "seesPatients"))["description"], "Ages Treated");
  EXPECT_TRUE(facet(reply, "usesHealthSystemsEmr"));

  // A chosen value no record has stays on offer, at 0.
  const Json none = getJson(doctorsPath + "?languages=Klingon");
  EXPECT_EQ((*facet(none, "languages"))["options"]["Klingon"], 0);
}

// A known key with a value that cannot be read gets a 400 and an error text, whereas an unknown
// key is ignored, as the `colour=blue` row of the list searches shows. Some rows depend on the
// path: `APP` sorts doctors but is refused for locations. Others lack something: the type-ahead
// without a keyword, the detail without an ID.
TEST_F(DirectoryTest, QueriesThatDoNotReadAreRefused) {
  struct Case {
    const QString& path;
    const char* query;
  } cases[] = {
      {doctorsPath, "sort_by_code=XYZ"},     {locationsPath, "sort_by_code=APP"},
      {doctorsPath, "max_rows=0"},           {doctorsPath, "max_rows=ten"},
      {doctorsPath, "longitude=abc"},        {doctorsPath, "latitude=95"},
      {doctorsPath, "is_pcp=yes"},           {doctorsPath, "max_radius_miles=0"},
      {doctorsPath, "max_radius_miles=2.5"}, {locationsPath, "output_mode=for_app_grid"},
      {typeaheadPath, "max_rows=5"},         {typeaheadPath, "keyword=abc&include_doctors=1"},
      {detailPath, "longitude=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Fetched reply = client.get(c.path + u'?' + QLatin1String(c.query));
    EXPECT_EQ(reply.status.toInt(), 400);
    EXPECT_TRUE(reply.json()["error"].is_string());
  }
  // This query reads well but names no record, so the answer is 404 and not 400.
  EXPECT_EQ(client.get(detailPath + "?ID=NOPE").status.toInt(), 404);
}

// --- type-ahead --------------------------------------------------------------------

TEST_F(DirectoryTest, TypeaheadSuggestsByGroupFromTheRightDirectory) {
  // Begins with `&`, so it must follow a query that already has its first parameter.
  const QString tail = QStringLiteral(
      "&max_rows=10&include_metadata=false&use_promise_await_all=true"
      "&longitude=-118.18131&latitude=33.78091&max_radius_miles=5000");
  // Fetches the suggestions, checks the shape of each row, and boils each down to
  // "match_type:match_string", such as "specialty:Cardiology". Comparing these lists checks the
  // groups, their order and the order within them at once.
  const auto rows = [&](const char* head) {
    std::vector<std::string> out;
    const Json reply = getJson(typeaheadPath + u'?' + QLatin1String(head) + tail);
    for (const Json& row : reply["typeahead_results"]) {
      EXPECT_TRUE(row["match_type_sequence"].is_number_integer());
      // Either null or a real number; an integer such as 2 would fail, which equality by value
      // would not notice.
      EXPECT_TRUE(row["distance"].is_null() || row["distance"].is_number_float()) << row.dump();
      for (const char* key :
           {"group_name", "group_display_name", "match_string", "id", "search_field", "search_value", "match_type"})
        EXPECT_TRUE(row[key].is_string()) << key;
      out.push_back(row["match_type"].get<std::string>() + ':' + row["match_string"].get<std::string>());
    }
    return out;
  };

  // The keyword itself first; words that start with it before words that hold it.
  EXPECT_EQ(rows("keyword=card&include_doctors=true&include_locations=false"),
            (std::vector<std::string>{"keyword:card", "specialty:Cardiology", "specialty:Interventional Cardiology",
                                      "specialty:Pediatric Cardiology", "location:Tallowmere Cardiology Institute",
                                      "location_type:Cardiology", "service:Cardiac Rehabilitation",
                                      "service:Echocardiography"}));
  // Doctor names, with their distance and ID.
  const Json doctors = getJson(typeaheadPath + "?keyword=nguyen&include_doctors=true&include_locations=false" + tail);
  // Three rows: the keyword itself, then the two doctors named Nguyen, whom the list search by
  // name finds as P2002 and P2012. That is why Daniel is at index 1.
  ASSERT_EQ(doctors["typeahead_results"].size(), 3u);
  const Json& daniel = doctors["typeahead_results"][1];
  EXPECT_EQ(daniel["match_string"], "Daniel Nguyen, MD, FACC");
  EXPECT_EQ(daniel["id"], "P2002");
  // The client's name for the field, not the query key `name_match` that the list searches take.
  EXPECT_EQ(daniel["search_field"], "nameMatch");
  EXPECT_EQ(daniel["group_display_name"], "Doctor");
  EXPECT_EQ(daniel["distance"], 1.9);
  // Pharmacies are offered on the locations' search only.
  EXPECT_EQ(rows("keyword=pharm&include_doctors=false&include_locations=true"),
            (std::vector<std::string>{"keyword:pharm", "pharmacy:Tallowmere Pharmacy - Belmont Shore",
                                      "location_type:Pharmacy"}));
  // The location type goes along with the pharmacy here, although a doctors' search does offer
  // other location types, as "location_type:Cardiology" above shows.
  EXPECT_EQ(rows("keyword=pharm&include_doctors=true&include_locations=false"),
            (std::vector<std::string>{"keyword:pharm"}));
  // An encoded keyword reads back whole; max_rows holds.
  const Json encoded = getJson(typeaheadPath + "?keyword=a%20%26%20b&include_doctors=true" + tail);
  // The query must be split at `&` before it is decoded. Decoded first, `a%20%26%20b` would break
  // at its own `&` and leave "a " as the keyword.
  EXPECT_EQ(encoded["criteria"]["keyword"], "a & b");
  // Goes without `tail`, which has a `max_rows` of its own.
  const Json few = getJson(typeaheadPath + "?keyword=e&max_rows=3&include_doctors=true");
  EXPECT_EQ(few["typeahead_results"].size(), 3u);
  // An empty keyword is a valid request that finds nothing (getJson expects the 200), unlike a
  // missing one, which is refused with a 400.
  EXPECT_EQ(getJson(typeaheadPath + "?keyword=")["typeahead_results"], Json::array());
}

// --- detail and the generated directory ----------------------------------------------

TEST_F(DirectoryTest, FixtureDetailsComeAsTheyStand) {
  // Held in a variable because the parser is given pointers to its first and last bytes, which
  // must stay valid while it reads.
  const QByteArray bytes = directoryFixture(QStringLiteral("doctor-details.json"));
  const Json fixtures = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  const Json reply = getJson(detailPath + "?ID=P2002&longitude=-118.129&latitude=33.853&include_metadata=true");
  EXPECT_EQ(reply["id_type"], "doctor");
  // P2002 is the second record of the fixture file, so this depends on the order in that file. The
  // query gives a point of its own, but the fixture's detail comes back unchanged and the point
  // shows only in the metadata.
  EXPECT_EQ(reply["detail"], fixtures[1]);
  EXPECT_EQ(reply["metadata"]["longitude"], -118.129);
  // Biographies are HTML fragments with paragraphs, lists and links.
  const std::string bio = reply["detail"]["attributes"]["bio_html"].get<std::string>();
  for (const char* part : {"<p>", "<ul>", "<li>", "<a href=\"https://"})
    EXPECT_NE(bio.find(part), std::string::npos) << part;
}

TEST_F(GeneratedDirectoryTest, EveryRecordHasADetailThatTheAppReads) {
  // The same size as the fixture's server was given, so what is read here directly matches what is
  // served over HTTP.
  const std::shared_ptr<const Directory> directory = Directory::shared(400);
  ASSERT_EQ(directory->doctors().size(), 412u);    // 12 fixtures and 400 generated
  // 400 / 4 = 100 generated locations, and the 12 fixtures.
  ASSERT_EQ(directory->locations().size(), 112u);  // one generated location for four doctors

  // Over HTTP, one of each, from a point of the caller's.
  const Json doctorReply = getJson(detailPath + "?ID=GP000123&longitude=-118.0&latitude=33.9&include_metadata=true");
  EXPECT_EQ(doctorReply["ID"], "GP000123");
  EXPECT_EQ(doctorReply["id_type"], "doctor");
  const Json& doctor = doctorReply["detail"];
  const corvane::Doctor read = corvane::Doctor::fromDetailJson(doctor);
  // Without any place the loop below would check nothing and `closest` would stay at its starting
  // value.
  ASSERT_FALSE(read.locations().empty());
  // A start that no distance in miles reaches, so the first place replaces it.
  double closest = 1e9;
  for (const Json& place : doctor["locations"]) {
    // Each practicing location is in the directory and lists the doctor.
    const Json location =
        getJson(detailPath + "?ID=" + QString::fromStdString(place["location_id"].get<std::string>()));
    EXPECT_EQ(location["id_type"], "location");
    std::vector<std::string> providers = idsOf(location["detail"]["providers"], "provider_id");
    EXPECT_NE(std::find(providers.begin(), providers.end(), "GP000123"), providers.end());
    // The count is a field apart from the list and has to agree with it.
    EXPECT_EQ(location["detail"]["provider_count"], providers.size());
    closest = std::min(closest, place["distance"].get<double>());
  }
  // The doctor's own distance must be that of the nearest place. With places at 7.5 and 3.2 miles
  // it would have to be exactly 3.2, since both figures come from the same reply.
  EXPECT_EQ(doctor["distance"], closest);
  const std::string bio = doctor["attributes"]["bio_html"].get<std::string>();
  EXPECT_TRUE(bio.starts_with("<p>")) << bio;
  EXPECT_NE(bio.find("<a href=\"https://"), std::string::npos) << bio;

  // Every generated record, in both forms, reads with the app's readers.
  for (size_t i = 0; i < directory->doctors().size(); ++i) {
    SCOPED_TRACE(directory->doctors()[i].id);
    // Taken straight from the directory and not over HTTP: 412 doctors and 112 locations in two
    // forms each make 1,048 records. The index is the record's position in `doctors()`.
    EXPECT_NO_THROW(corvane::Doctor::fromDetailJson(directory->doctorDetail(static_cast<int>(i), referencePoint)));
    EXPECT_NO_THROW(
        corvane::Doctor::fromJson(std::nullopt, directory->doctorListRecord(static_cast<int>(i), 1.5, 0, false)));
  }
  for (size_t i = 0; i < directory->locations().size(); ++i) {
    SCOPED_TRACE(directory->locations()[i].id);
    EXPECT_NO_THROW(corvane::Location::fromDetailJson(directory->locationDetail(static_cast<int>(i), referencePoint)));
    EXPECT_NO_THROW(corvane::Location::fromJson(std::nullopt, directory->locationListRecord(static_cast<int>(i), 1.5)));
  }

  // The same size makes the same directory.
  const Directory again(400);
  // `again` is constructed directly, because a second call of Directory::shared could return the
  // very object it is compared with. Each directory looks up the index by ID for itself, so the
  // lookup is compared along with the record.
  EXPECT_EQ(again.doctorDetail(again.findDoctor("GP000400"), referencePoint),
            directory->doctorDetail(directory->findDoctor("GP000400"), referencePoint));
  EXPECT_EQ(again.locationDetail(again.findLocation("GL000100"), referencePoint),
            directory->locationDetail(directory->findLocation("GL000100"), referencePoint));
}

// Searches look at what the generator says of a record without making it: what they
// look at must be what the record shows.
TEST_F(GeneratedDirectoryTest, SearchesSeeWhatTheRecordsShow) {
  // Each entry holds the compact values that searches filter and sort by, and the detail is the
  // full record made from the same position. The loops below build that record and compare the two
  // field by field; a new searchable field needs its line here, or the two may drift apart
  // unnoticed.
  const std::shared_ptr<const Directory> directory = Directory::shared(400);
  // An entry keeps, for each ListKind, numbers that stand for texts in that kind's vocabulary.
  // This turns them back into lower-case text in the order held, so the order must match the
  // record's as well.
  const auto texts = [&](const DirectoryEntry& entry, ListKind kind) {
    std::vector<std::string> out;
    for (const int id : entry.lists[static_cast<size_t>(kind)])
      out.push_back(directory->vocabulary(kind).text(id).toLower().toStdString());
    return out;
  };
  // Vocabularies ignore letter case.
  const auto lower = [](const Json& array) {
    std::vector<std::string> out;
    for (const Json& text : array)
      out.push_back(QString::fromStdString(text.get<std::string>()).toLower().toStdString());
    return out;
  };
  // `bit` is a mask from the `flag` namespace, and several such masks share the one `flags` value.
  const auto has = [](const DirectoryEntry& entry, quint32 bit) { return (entry.flags & bit) != 0; };
  for (size_t i = 0; i < directory->doctors().size(); ++i) {
    const DirectoryEntry& entry = directory->doctors()[i];
    // A negative `generated` marks an entry that the generator did not make; only the generator's
    // own entries are compared here.
    if (entry.generated < 0) continue;
    SCOPED_TRACE(entry.id);
    const Json record = directory->doctorDetail(static_cast<int>(i), referencePoint);
    const Json& flags = record["flags"];
    EXPECT_EQ(entry.name.toStdString(), record["name"]["whole_name"]);
    EXPECT_EQ(texts(entry, ListKind::specialties), lower(record["specialties"]));
    EXPECT_EQ(texts(entry, ListKind::languages), lower(record["languages"]));
    EXPECT_EQ(texts(entry, ListKind::insurances), lower(record["insurances"]));
    // The gender is used as a vocabulary number on the next line, so a negative one has to stop
    // the test first.
    ASSERT_GE(entry.gender, 0);
    EXPECT_EQ(directory->genders().text(entry.gender).toStdString(), record["attributes"]["gender"]);
    EXPECT_EQ(has(entry, flag::isPcp), flags["is_pcp"]);
    EXPECT_EQ(has(entry, flag::isSpecialist), flags["is_specialist"]);
    EXPECT_EQ(has(entry, flag::acceptNewPatients), flags["accept_new_patients"]);
    EXPECT_EQ(has(entry, flag::openScheduling), flags["open_scheduling"]);
    EXPECT_EQ(has(entry, flag::videoVisits), flags["video_visits"]);
    EXPECT_EQ(has(entry, flag::seesChildren), flags["sees_children"]);
    EXPECT_EQ(has(entry, flag::seesGeriatrics), flags["sees_geriatrics"]);
    EXPECT_EQ(has(entry, flag::usesHealthSystemsEmr), record["uses_health_systems_emr"]);
    // Either both have a rating or neither does; the values are compared only when there is one to
    // read.
    EXPECT_EQ(entry.rating.has_value(), !record["rating"].is_null());
    if (entry.rating) {
      EXPECT_EQ(*entry.rating, record["rating"]["average"]);
    }
    // The entry keeps seconds since 1970 and the record keeps UTC text: 0 would read
    // "1970-01-01T00:00:00Z". With no appointment, the record has null.
    if (entry.soonest)
      EXPECT_EQ(QDateTime::fromSecsSinceEpoch(*entry.soonest, Qt::UTC).toString(Qt::ISODate).toStdString(),
                record["soonest_new_patient"]);
    else
      EXPECT_TRUE(record["soonest_new_patient"].is_null());
    // `points`, `related` and the record's `locations` run in parallel, so the sizes must agree
    // before one index is used for all of them.
    ASSERT_EQ(entry.points.size(), record["locations"].size());
    for (size_t p = 0; p < entry.points.size(); ++p) {
      const Json& place = record["locations"][p];
      EXPECT_EQ(entry.points[p].longitude, place["coordinates"]["longitude"]);
      EXPECT_EQ(entry.points[p].latitude, place["coordinates"]["latitude"]);
      // For a doctor, `related` holds positions in `locations()`, not IDs.
      EXPECT_EQ(directory->locations()[static_cast<size_t>(entry.related[p])].id, place["location_id"]);
    }
  }
  for (size_t i = 0; i < directory->locations().size(); ++i) {
    const DirectoryEntry& entry = directory->locations()[i];
    if (entry.generated < 0) continue;
    SCOPED_TRACE(entry.id);
    const Json record = directory->locationDetail(static_cast<int>(i), referencePoint);
    EXPECT_EQ(entry.name.toStdString(), record["name"]);
    EXPECT_EQ(entry.points.front().latitude, record["coordinates"]["latitude"]);
    EXPECT_EQ(texts(entry, ListKind::locationTypes), lower(record["location_type_names"]));
    EXPECT_EQ(texts(entry, ListKind::services), lower(record["service_names"]));
    EXPECT_EQ(texts(entry, ListKind::ailments), lower(record["ailments_treated"]));
    EXPECT_EQ(texts(entry, ListKind::languages), lower(record["languages"]));
    // The entry's list is compared with a single name, the medical group of the record's first
    // location type, wrapped in an array so that `lower` can take it.
    EXPECT_EQ(texts(entry, ListKind::affiliations),
              lower(Json::array({record["location_types"][0]["location_medical_group"]})));
    EXPECT_EQ(has(entry, flag::acceptWalkIns), record["flags"]["accept_walk_ins"]);
    EXPECT_EQ(has(entry, flag::onsiteLabDraws), record["flags"]["onsite_lab_draws"]);
    EXPECT_EQ(has(entry, flag::openNow), record["open_when"]["now"]);
    EXPECT_EQ(has(entry, flag::openTodayAfter5), record["open_when"]["today_after_5"]);
    EXPECT_EQ(has(entry, flag::openWeekends), record["open_when"]["weekends"]);
    EXPECT_EQ(has(entry, flag::holdMyPlace), record["reserve_my_spot"]["hold_my_place"]);
    // The record says this as a word and the entry as a bit, so the word is turned into a yes or
    // no first.
    EXPECT_EQ(has(entry, flag::pharmacy), record["attributes"]["location_or_pharmacy"] == "pharmacy");
    // For a location, `related` stands for its providers; only their number is compared.
    EXPECT_EQ(entry.related.size(), record["providers"].size());
  }
}

TEST_F(GeneratedDirectoryTest, SearchesAtScaleKeepRangeOrderAndCounts) {
  // `max_rows=500` is more than the 412 doctors there are, so no row is cut off and the number of
  // matches can be compared with facet counts below.
  const Json reply = getJson(doctorsPath + "?max_radius_miles=50&sort_by_code=D&max_rows=500&is_specialist=true");
  const Json& matches = reply["matches"];
  // Guards the loop: with few or no matches the checks on range and order would pass without
  // showing anything.
  ASSERT_GT(matches.size(), 50u);
  double last = 0;
  for (const Json& match : matches) {
    EXPECT_LE(match["distance"].get<double>(), 50.0);
    // Equal distances are allowed; only a step back towards the search point fails.
    EXPECT_GE(match["distance"].get<double>(), last);
    EXPECT_FALSE(match["is_pcp"].get<bool>() && !match["is_specialist"].get<bool>());
    last = match["distance"].get<double>();
  }

  // A facet's count is what choosing that value alone would find.
  const Json* specialties = facet(reply, "specialties");
  ASSERT_TRUE(specialties);
  // Only the first six options are tried, as each costs a request of its own. The loop breaks on
  // reaching a seventh.
  int checked = 0;
  for (const auto& [value, count] : (*specialties)["options"].items()) {
    if (checked++ == 6) break;
    // The names come from the reply as plain text, and a space or `&` in one would spoil the
    // query: "Sports Medicine" becomes "Sports%20Medicine".
    const QString chosen = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(value)));
    const Json one =
        getJson(doctorsPath + "?max_radius_miles=50&max_rows=500&is_specialist=true&specialties=" + chosen);
    EXPECT_EQ(one["matches"].size(), count.get<size_t>()) << value;
  }
  const Json* video = facet(reply, "videoVisits");
  ASSERT_TRUE(video);
  const Json withVideo =
      getJson(doctorsPath + "?max_radius_miles=50&max_rows=500&is_specialist=true&video_visits=true");
  // `video_visits` was not chosen in the first search, so its "true" count must equal what adding
  // that one choice finds.
  EXPECT_EQ(withVideo["matches"].size(), (*video)["options"]["true"].get<size_t>());
  const Json* isSpecialist = facet(reply, "isSpecialist");
  // This facet leaves out its own choice, but the value chosen was true, so its "true" count is
  // still the number of matches.
  EXPECT_EQ((*isSpecialist)["options"]["true"].get<size_t>(), matches.size());

  // Generated records are found by the type-ahead too.
  const Json suggestions = getJson(typeaheadPath + "?keyword=site%201&include_doctors=false&include_locations=true");
  // One generated location is enough: the list may also hold the keyword itself and fixture
  // records.
  bool generated = false;
  for (const Json& row : suggestions["typeahead_results"])
    generated = generated || row["id"].get<std::string>().starts_with("GL");
  EXPECT_TRUE(generated) << suggestions.dump();
}

// The rows mark the edges of what is accepted: a directory size may not be negative or reach
// 100001, and a reset code may not last 0 seconds. A refused value throws; it is not replaced with
// a default.
TEST(SampleSettingsTest, DirectoryAndResetSettingsFromEnvironment) {
  struct Case {
    const char* name;
    const char* value;
    bool accepted;
  } cases[] = {{"CORVANE_SAMPLE_DIRECTORY_SIZE", "5000", true},    {"CORVANE_SAMPLE_DIRECTORY_SIZE", "-1", false},
               {"CORVANE_SAMPLE_DIRECTORY_SIZE", "100001", false}, {"CORVANE_SAMPLE_RESET_CODE_SECONDS", "1", true},
               {"CORVANE_SAMPLE_RESET_CODE_SECONDS", "0", false},  {"CORVANE_SAMPLE_RESET_TOKEN_SECONDS", "x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + '=' + c.value);
    qputenv(c.name, c.value);
    if (c.accepted)
      EXPECT_NO_THROW(SampleSettings::fromEnvironment());
    else
      EXPECT_THROW(SampleSettings::fromEnvironment(), std::invalid_argument);
    // The environment belongs to the whole process, so each row clears its variable. If the
    // refused directory size stayed set, the row that accepts a reset code of 1 second would throw
    // because of it.
    qunsetenv(c.name);
  }
  qputenv("CORVANE_SAMPLE_DIRECTORY_SIZE", "5000");
  qputenv("CORVANE_SAMPLE_RESET_CODE_SECONDS", "30");
  const SampleSettings settings = SampleSettings::fromEnvironment();
  EXPECT_EQ(settings.directorySize, 5000);
  EXPECT_EQ(settings.resetCodeSeconds, 30);
  // A plain SampleSettings does not look at the environment: the variable is still set to 30 here,
  // and the default stays 600.
  EXPECT_EQ(SampleSettings{}.resetCodeSeconds, 600);
  // Cleared so that later tests in this process do not read these values.
  qunsetenv("CORVANE_SAMPLE_DIRECTORY_SIZE");
  qunsetenv("CORVANE_SAMPLE_RESET_CODE_SECONDS");
}

}  // namespace
