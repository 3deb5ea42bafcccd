// Environment discovery: the built-in table, the five-minute cache, brands without hosts.

#include "fake-platform.h"
#include "test-helpers.h"

#include "models/brands.h"
#include "models/environment.h"
#include "services/environment-discovery-service.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A null leaves the apiHosts key out altogether, while an empty array is written as an empty list.
// This gives tests both ways for a brand to have no hosts.
BrandPtr brandWithHosts(const std::string& id, Json hosts) {
  Json b = {{"id", id}, {"healthSystemName", id}, {"productName", id}, {"themes", Json::object()}};
  if (!hosts.is_null()) b["apiHosts"] = hosts;
  return Brand::fromJson(b);
}

// A clock the test moves by hand.
struct FakeClock {
  QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
  // The function refers to this object and copies no time, so moving now takes effect at once. The
  // FakeClock therefore has to outlive the service that uses it, which holds where it is declared
  // first.
  EnvironmentDiscoveryService::Clock clock() {
    return [this] { return now; };
  }
};

}  // namespace

// The age counts from discoveredAt, and reading a record does not renew it: the one returned at
// 299 seconds is still replaced at 300. The results are compared as pointers, so equal means the
// same record and not merely equal contents.
TEST(EnvironmentDiscovery, RecordIsKeptFor299SecondsAndRemadeAt300) {
  FakeClock time;
  EnvironmentDiscoveryService service(time.clock());
  BrandPtr brand = brandWithHosts("corvane", {"https://a.example"});
  const auto first = run(service.discoverEnvironments(brand));
  EXPECT_EQ(first->discoveredAt, time.now);

  time.now = time.now.addSecs(299);
  EXPECT_EQ(run(service.discoverEnvironments(brand)), first);  // the same record object

  // Guards against rounding: an age rounded to whole seconds would be 300 here and make the record
  // stale too early.
  time.now = time.now.addMSecs(999);  // 299.999 s: still fresh
  EXPECT_EQ(run(service.discoverEnvironments(brand)), first);

  // Set from discoveredAt and not by another step, so the age is exactly 300 seconds, the first
  // value that counts as stale.
  time.now = first->discoveredAt.addSecs(300);
  const auto second = run(service.discoverEnvironments(brand));
  EXPECT_NE(second, first);
  EXPECT_EQ(second->discoveredAt, time.now);
  EXPECT_EQ(service.discoveryCache().at("corvane"), second);  // the stale one is replaced
}

// The environments depend on the brand's id alone. Each host in the brand's list gets the full
// set, in the order in which the hosts are given.
TEST(EnvironmentDiscovery, TableGivesEachHostItsBrandsEnvironments) {
  LogCapture capture;
  EnvironmentDiscoveryService service;
  const auto vellmoor =
      run(service.discoverEnvironments(brandWithHosts("vellmoor", {"https://v1.example", "https://v2.example"})));
  ASSERT_EQ(vellmoor->hosts.size(), 2u);
  EXPECT_EQ(vellmoor->hosts[0].host, "https://v1.example");
  EXPECT_EQ(vellmoor->hosts[1].host, "https://v2.example");
  for (const ApiHostDiscovery& host : vellmoor->hosts) {
    // Fatal, because the entries are read by index below.
    ASSERT_EQ(host.environments.size(), 2u);
    EXPECT_EQ(host.environments[0].toJson(),
              Json::parse(
                  R"({"key":"dev","name":"Development","description":"Development environment for testing new features",
                              "isDefault":true,"isEnabled":true,"sortOrder":1,"apiVersion":"v1.2.0"})"));
    EXPECT_EQ(
        host.environments[1].toJson(),
        Json::parse(R"({"key":"prod","name":"Production","description":"Live environment serving real patient data",
                              "isDefault":false,"isEnabled":true,"sortOrder":2,"apiVersion":"v1.1.0"})"));
  }
  EXPECT_TRUE(capture.wasPrinted("Querying https://v2.example for brand vellmoor"));

  // Any other id (letter case counts): one "dev" per host.
  for (const std::string id : {"corvane", "Vellmoor"}) {
    SCOPED_TRACE(id);
    const auto other =
        run(service.discoverEnvironments(brandWithHosts(id, {"https://o1.example", "https://o2.example"})));
    ASSERT_EQ(other->hosts.size(), 2u);
    for (const ApiHostDiscovery& host : other->hosts) {
      ASSERT_EQ(host.environments.size(), 1u);
      EXPECT_EQ(host.environments[0].key, "dev");
      EXPECT_EQ(host.environments[0].description, "Primary development environment");
      EXPECT_TRUE(host.environments[0].isDefault);
    }
  }
}

// Runs once without the key and once with an empty list; both give a record with no hosts, and the
// cache stays without an entry.
TEST(EnvironmentDiscovery, BrandWithoutHostsIsNeverCached) {
  EnvironmentDiscoveryService service;
  for (Json hosts : {Json(nullptr), Json::array()}) {
    SCOPED_TRACE(hosts.dump());
    BrandPtr brand = brandWithHosts("nohosts", hosts);
    const auto first = run(service.discoverEnvironments(brand));
    EXPECT_TRUE(first->hosts.empty());
    const auto again = run(service.discoverEnvironments(brand));
    // The first record is still held here, so a new one cannot have its address, and unequal
    // pointers prove that it was built again.
    EXPECT_NE(again, first);  // built again
    EXPECT_EQ(service.discoveryCache().count("nohosts"), 0u);
  }
}

TEST(EnvironmentDiscovery, HostsThatAreNotTextsFailTheDiscovery) {
  EnvironmentDiscoveryService service;
  // The first host is valid and the second is a number. The call throws as a whole, and the check
  // below shows that the valid host leaves no partial record in the cache.
  EXPECT_THROW(run(service.discoverEnvironments(brandWithHosts("corvane", {"https://a.example", 7}))), std::exception);
  EXPECT_TRUE(service.discoveryCache().empty());
}

TEST(EnvironmentDiscovery, SortedEnvironmentsFollowSortOrder) {
  ApiHostDiscovery host{"h", {}};
  // b2 is put in before b1 with the same order 2. A sort that used the key to settle ties would
  // swap them, so the expected list shows that ties keep the order of insertion.
  for (auto [key, order] : {std::pair{"c", 3}, std::pair{"a", 1}, std::pair{"b2", 2}, std::pair{"b1", 2}}) {
    discovery::Environment e;
    e.key = key;
    e.sortOrder = order;
    host.environments.push_back(e);
  }
  QStringList keys;
  for (const auto& e : host.sortedEnvironments()) keys << e.key;
  EXPECT_EQ(keys, QStringList({"a", "b2", "b1", "c"}));  // equal orders keep their order
  // "c" has the highest order but is still first, so the sorting worked on a copy.
  EXPECT_EQ(host.environments[0].key, "c");              // the record itself is unchanged
}

TEST(EnvironmentDiscovery, EnvironmentJsonKeysInOrder) {
  discovery::Environment e{"prod", "Production", "Live", false, false, 2, "v1"};
  const Json json = e.toJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : json.items()) keys.push_back(k);
  // Compared as a list, so the order counts: sorted by name, "apiVersion" would come first instead
  // of last.
  EXPECT_EQ(keys, (std::vector<std::string>{"key", "name", "description", "isDefault", "isEnabled", "sortOrder",
                                            "apiVersion"}));
  EXPECT_FALSE(json.at("isEnabled").get<bool>());
}
