/*
 * Checks how a provider or location record is requested by ID and how the reply becomes a response
 * object, then checks the fixture data the sample back end serves. Most tests start a
 * DirectoryServer, optionally script one reply, and call fetch, which sends a real request through
 * a new service. The outcomes fall into three groups: a record is read, a response comes back
 * without a record but with the requested ID, or a malformed reply throws to the caller. The
 * fixture tests at the end need no request.
 */
#include "directory-support.h"

#include "services/search-detail-service.h"
#include "net/http-client.h"

#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;
using namespace corvane::testing;

namespace {

const QString detailPath = "/api/v1/provider-search/detail";

// The constructor takes longitude before latitude. The same point is the centre of the area that
// the location fixtures are checked against.
SearchDetailServiceParameters referencePoint(const QString& id, bool includeMetadata = true) {
  return SearchDetailServiceParameters(id, -118.18131, 33.78091, includeMetadata);
}

// The base URL is handed over as a function, so it is looked up when the service asks for it.
// Service and client are new for each call, and nothing carries over from one fetch to the next.
SearchDetailServiceResponse fetch(const QString& id) {
  SearchDetailService service([] { return webContext().environment().apiBaseUrl(); },
                              std::make_shared<HttpClient>(testNetwork()));
  return run(service.getSearchDetail(referencePoint(id)));
}

// Returns an empty text when nothing was thrown. Searching that for a non-empty message finds
// nothing, so a missing exception fails the calling test as well.
std::string fetchError(const QString& id) {
  try {
    fetch(id);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(DetailService, Url) {
  installFakePlatform();
  webContext();
  webContext().environment().setApiBaseUrl("https://api.corvane.example");
  struct Case {
    SearchDetailServiceParameters parameters;
    QString expected;
  };
  // Spaces become %20 and not +, and é becomes its two UTF-8 bytes, %C3%A9. The marks -_.!~*'()
  // stay as they are. Numbers are written in their shortest form: -118.0 gives -118, while 33.5
  // keeps its fraction.
  const Case cases[] = {
      {referencePoint("12345"),
       "https://api.corvane.example/api/v1/provider-search/detail?ID=12345&longitude=-118.18131&latitude=33.78091"
       "&include_metadata=true"},
      {referencePoint("P2001", false),
       "https://api.corvane.example/api/v1/provider-search/detail?ID=P2001&longitude=-118.18131&latitude=33.78091"
       "&include_metadata=false"},
      {referencePoint(QString::fromUtf8("a b&c=d/e?f#g+h%\u00e9")),
       "https://api.corvane.example/api/v1/provider-search/detail?ID=a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%25%C3%A9"
       "&longitude=-118.18131&latitude=33.78091&include_metadata=true"},
      {referencePoint("-_.!~*'()AZaz09"),
       "https://api.corvane.example/api/v1/provider-search/detail?ID=-_.!~*'()AZaz09&longitude=-118.18131"
       "&latitude=33.78091&include_metadata=true"},
      {SearchDetailServiceParameters("x", -118.0, 33.5, true),
       "https://api.corvane.example/api/v1/provider-search/"
       "detail?ID=x&longitude=-118&latitude=33.5&include_metadata=true"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.parameters.searchDetailURL(webContext().environment().apiBaseUrl()), c.expected);
  // The environment is shared with later tests. The checks above are non-fatal, so this line is
  // reached even when one of them fails.
  webContext().environment().setApiBaseUrl(defaultServicesEndpoint());
}

TEST(DetailService, FetchesADoctor) {
  DirectoryServer backend;
  const SearchDetailServiceResponse r = fetch("P2002");
  // Fatal, because the lines below dereference the optional doctor.
  ASSERT_TRUE(r.doctor);
  EXPECT_FALSE(r.location);
  EXPECT_EQ(r.doctor->providerId, "P2002");
  EXPECT_EQ(r.doctor->wholeName, "Daniel Nguyen, MD, FACC");
  EXPECT_EQ(r.doctor->locations().size(), 2);
  EXPECT_EQ(r.id, "P2002");
  EXPECT_EQ(r.idType, "doctor");
  EXPECT_TRUE(r.duration);
  EXPECT_EQ(r.parameters.id, "P2002");
  EXPECT_TRUE(r.parameters.includeMetadata);
  // responseData keeps the reply as received, next to the typed doctor, so its "detail" must equal
  // the fixture record unchanged.
  EXPECT_EQ(r.responseData["detail"], fixtureRecord("doctor-details.json", "provider_id", "P2002"));
  EXPECT_TRUE(r.responseData.contains("metadata"));

  const auto requests = backend.requestsTo(detailPath);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].headers.value("accept"), "application/json");
  EXPECT_FALSE(requests[0].headers.contains("authorization"));
  // Compares the target as it arrived at the server, so a change made by the HTTP layer would show
  // here and not in the Url test.
  EXPECT_EQ(requests[0].rawTarget,
            detailPath + "?ID=P2002&longitude=-118.18131&latitude=33.78091&include_metadata=true");
}

// The Url test covers the text the service builds; this one covers what is sent. A URL class that
// encodes again would turn %20 into %2520, or decode some of the marks.
TEST(DetailService, QueryGoesOutAsEncoded) {
  DirectoryServer backend;
  const QString id = QString::fromUtf8("a b&c=d/e?f#g+h%\u00e9'(x)!~*");
  LogCapture capture;
  const SearchDetailServiceResponse r = fetch(id);  // no such record: 404
  // The 404 reply brings no record, and the response takes its id from the request.
  EXPECT_EQ(r.id, id);
  const auto requests = backend.requestsTo(detailPath);
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].rawTarget, detailPath +
                                       "?ID=a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%25%C3%A9'(x)!~*"
                                       "&longitude=-118.18131&latitude=33.78091&include_metadata=true");
  // Decoding the query gives back the exact ID, so no character was lost or encoded twice.
  EXPECT_EQ(requests[0].query.queryItemValue("ID", QUrl::FullyDecoded), id);
}

TEST(DetailService, FetchesALocation) {
  DirectoryServer backend;
  const SearchDetailServiceResponse r = fetch("L1007");
  EXPECT_FALSE(r.doctor);
  ASSERT_TRUE(r.location);
  EXPECT_EQ(r.location->name, "Tallowmere Cardiology Institute");
  EXPECT_EQ(r.location->providers().size(), 2);
  EXPECT_EQ(r.idType, "location");
  EXPECT_EQ(r.id, "L1007");
}

TEST(DetailService, EveryFixtureRecordIsServed) {
  DirectoryServer backend;
  for (const char* file : {"doctor-details.json", "location-details.json"}) {
    for (const Json& record : directoryJson(file)) {
      // The key that is present decides the kind: doctor records have provider_id, location
      // records have location_id.
      const bool doctor = record.contains("provider_id");
      const QString id = QString::fromStdString(record[doctor ? "provider_id" : "location_id"].get<std::string>());
      const SearchDetailServiceResponse r = fetch(id);
      EXPECT_EQ(r.doctor.has_value(), doctor) << id.toStdString();
      // Together with the line above, this requires exactly one of the two records to be set for
      // each ID.
      EXPECT_EQ(r.location.has_value(), !doctor) << id.toStdString();
    }
  }
}

// Both "provider" and "doctor" are read as a doctor, and letter case counts. An unknown or missing
// type is no error: neither record is set, but the ID and the raw reply are still there.
TEST(DetailService, ReplyTypes) {
  const Json doctor = fixtureRecord("doctor-details.json", "provider_id", "P2001");
  struct Case {
    const char* why;
    Json reply;
    bool hasDoctor;
    bool hasLocation;
  };
  const Case cases[] = {
      {"provider", Json{{"ID", "P2001"}, {"id_type", "provider"}, {"detail", doctor}}, true, false},
      {"doctor", Json{{"ID", "P2001"}, {"id_type", "doctor"}, {"detail", doctor}}, true, false},
      {"other type", Json{{"ID", "P2001"}, {"id_type", "pharmacy"}, {"detail", doctor}}, false, false},
      {"no type", Json{{"ID", "P2001"}, {"detail", doctor}}, false, false},
      {"Doctor in capitals", Json{{"ID", "P2001"}, {"id_type", "Doctor"}, {"detail", doctor}}, false, false},
  };
  for (const Case& c : cases) {
    // A new server for each case, so a scripted reply cannot affect the next one.
    DirectoryServer backend;
    backend.server.script("GET", detailPath, sample::Reply::json(200, c.reply));
    const SearchDetailServiceResponse r = fetch("P2001");
    EXPECT_EQ(r.doctor.has_value(), c.hasDoctor) << c.why;
    EXPECT_EQ(r.location.has_value(), c.hasLocation) << c.why;
    EXPECT_EQ(r.responseData, c.reply) << c.why;
    EXPECT_EQ(r.id, "P2001") << c.why;
    // None of these replies has a duration key, and the field stays unset instead of becoming an
    // empty text.
    EXPECT_FALSE(r.duration) << c.why;
  }
}

// An HTTP error is logged, while a 200 reply without a detail is not. For the caller both look
// alike: the requested ID, the parameters and no record.
TEST(DetailService, FailedRequestsGiveAResponseWithoutRecord) {
  struct Case {
    const char* why;
    std::optional<sample::Reply> reply;  // none: the real route
    QString id;
    bool logged;
  };
  const Case cases[] = {
      {"unknown ID (404)", std::nullopt, "P9999", true},
      {"server error", sample::Reply::text(500, "boom"), "P2001", true},
      {"no detail key", sample::Reply::json(200, {{"ID", "P2001"}, {"id_type", "doctor"}}), "P2001", false},
      {"null body", sample::Reply::json(200, nullptr), "P2001", false},
      {"empty body", sample::Reply::text(200, ""), "P2001", false},
  };
  for (const Case& c : cases) {
    DirectoryServer backend;
    // Without a scripted reply the server's own route answers, which gives 404 for P9999.
    if (c.reply) backend.server.script("GET", detailPath, *c.reply);
    LogCapture capture;
    const SearchDetailServiceResponse r = fetch(c.id);
    EXPECT_FALSE(r.doctor) << c.why;
    EXPECT_FALSE(r.location) << c.why;
    EXPECT_EQ(r.id, c.id) << c.why;
    // Holds for the reply without a detail key too: its ID and id_type are not carried over, so
    // responseData is empty and idType is unset.
    EXPECT_EQ(r.responseData, Json::object()) << c.why;
    EXPECT_FALSE(r.idType) << c.why;
    EXPECT_EQ(r.parameters.id, c.id) << c.why;
    EXPECT_EQ(capture.logged("Error getting search detail for " + c.id), c.logged) << c.why;
  }
}

// A refused connection is treated like an HTTP error: logged, and answered with a response without
// a record.
TEST(DetailService, NoBackEndGivesAResponseWithoutRecord) {
  installFakePlatform();
  webContext();
  webContext().environment().setApiBaseUrl(closedPortUrl());
  LogCapture capture;
  const SearchDetailServiceResponse r = fetch("P2001");
  EXPECT_FALSE(r.doctor || r.location);
  EXPECT_EQ(r.id, "P2001");
  EXPECT_TRUE(capture.logged("Error getting search detail for P2001"));
  webContext().environment().setApiBaseUrl(defaultServicesEndpoint());
}

// Unlike failed requests, replies of the wrong shape are not turned into an empty response: the
// exception passes through getSearchDetail. The message gives the path to the bad value, such as
// SearchDetailServiceResponse.detail.provider_id.
TEST(DetailService, RepliesThatDoNotReadReachTheCaller) {
  const Json doctor = fixtureRecord("doctor-details.json", "provider_id", "P2001");
  struct Case {
    const char* why;
    sample::Reply reply;
    // A part of the expected message. The "not JSON" case gives only the parser's error name,
    // since the rest of that text belongs to the JSON library.
    std::string error;
  };
  const Case cases[] = {
      {"array body", sample::Reply::json(200, Json::array({1})),
       "SearchDetailServiceResponse: type must be object, but is array"},
      {"detail not an object", sample::Reply::json(200, {{"id_type", "doctor"}, {"detail", "P2001"}}),
       "SearchDetailServiceResponse.detail: type must be object, but is string"},
      {"detail without ID",
       sample::Reply::json(200, Json{{"id_type", "doctor"}, {"detail", withoutKey(doctor, "/provider_id")}}),
       "SearchDetailServiceResponse.detail.provider_id: required key is missing"},
      {"location detail that is a doctor", sample::Reply::json(200, Json{{"id_type", "location"}, {"detail", doctor}}),
       "SearchDetailServiceResponse.detail.location_id: required key is missing"},
      {"ID not a text", sample::Reply::json(200, Json{{"ID", 2001}, {"id_type", "doctor"}, {"detail", doctor}}),
       "SearchDetailServiceResponse.ID: type must be string, but is number"},
      {"not JSON", sample::Reply::text(200, "<html>"), "parse_error"},
  };
  for (const Case& c : cases) {
    DirectoryServer backend;
    backend.server.script("GET", detailPath, c.reply);
    const std::string error = fetchError("P2001");
    // Adds the full message to the output, since a failed search would otherwise show only two
    // positions.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.why << ": " << error;
  }
}

// Calls fromJson directly, without server or client, to check the reading alone.
TEST(DetailService, ResponseReadsAHandEditedReply) {
  const SearchDetailServiceParameters parameters = referencePoint("L1003", false);
  Json reply = Json::object();
  reply["ID"] = "L1003";
  reply["id_type"] = "location";
  reply["duration"] = "3ms";
  reply["detail"] = fixtureRecord("location-details.json", "location_id", "L1003");
  // A key the response has no field for. It does not stop the reading, and it stays in
  // responseData.
  reply["extra"] = {1, 2};
  const SearchDetailServiceResponse r = SearchDetailServiceResponse::fromJson(reply, parameters);
  ASSERT_TRUE(r.location);
  EXPECT_EQ(r.location->name, "Tallowmere Pharmacy - Belmont Shore");
  EXPECT_EQ(r.duration, "3ms");
  EXPECT_EQ(r.responseData, reply);
  EXPECT_FALSE(r.parameters.includeMetadata);
}

// --- The sample back end's fixtures -------------------------------------------

TEST(DirectoryFixtures, KeepNumberKindsAndTheReferenceArea) {
  // Reals stay reals (2.0 is not 2) and counts stay integers.
  std::function<void(const Json&, const std::string&)> check = [&](const Json& value, const std::string& key) {
    if (value.is_object()) {
      for (const auto& [k, v] : value.items()) check(v, k);
    } else if (value.is_array()) {
      // Elements are checked under the name of their array, so the numbers in a "coordinates"
      // array are held to the same rule as a single coordinate.
      for (const Json& v : value) check(v, key);
    } else if (key == "distance" || key == "average" || key == "longitude" || key == "latitude" ||
               key == "coordinates") {
      // Null is accepted as an unknown value; a whole number such as 2 is not, because it would be
      // read as an integer kind.
      EXPECT_TRUE(value.is_number_float() || value.is_null()) << key << " " << value.dump();
    } else if (key == "count" || key == "provider_count" || key == "year_graduated" || key == "sequence") {
      EXPECT_TRUE(value.is_number_integer()) << key << " " << value.dump();
    }
  };
  for (const char* file : {"doctors.json", "doctor-details.json", "locations.json", "location-details.json"}) {
    check(directoryJson(file), "");
  }
  int wholeDistances = 0;
  for (const Json& l : directoryJson("locations.json")) {
    const double lon = l["coordinates"]["longitude"].get<double>();
    const double lat = l["coordinates"]["latitude"].get<double>();
    // Allows 0.1 degree either way on each axis; for latitude that is about 11 km.
    EXPECT_LT(std::abs(lon - -118.18131), 0.1);
    EXPECT_LT(std::abs(lat - 33.78091), 0.1);
    if (l["distance"].get<double>() == std::floor(l["distance"].get<double>())) ++wholeDistances;
  }
  // Without at least one whole distance in the data, the check for reals would never meet a value
  // that could have lost its decimal point.
  EXPECT_GT(wholeDistances, 0);  // e.g. 1.0, kept as a real
  // Looks at the text itself, because 1.0 and 1 compare equal once they are parsed.
  EXPECT_NE(QString::fromUtf8(sample::directoryFixture("locations.json")).indexOf("\"distance\": 1.0"), -1);
}

TEST(DirectoryFixtures, ListDoctorsPointAtListedLocations) {
  QSet<QString> names;
  // The link from a doctor to a location is checked by name, so renaming a location in one file
  // alone fails here.
  for (const Json& l : directoryJson("locations.json")) names << QString::fromStdString(l["name"].get<std::string>());
  for (const Json& d : directoryJson("doctors.json")) {
    EXPECT_TRUE(names.contains(QString::fromStdString(d["address"]["location_name"].get<std::string>())));
  }
  // A wrong file name throws and does not give empty data, so a misspelt name cannot pass as an
  // empty fixture.
  EXPECT_THROW(sample::directoryFixture("missing.json"), std::runtime_error);
}
