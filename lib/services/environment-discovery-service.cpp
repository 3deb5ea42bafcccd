/*
 * Builds a brand's discovery record from a built-in table and keeps it in a shared cache keyed by
 * brand id. A discovery first tries the cached record; when that is missing or too old, it starts
 * one query per API host, gathers the answers and replaces the cache entry. Records are handed out
 * as pointers to const, so a caller can keep an old one after its replacement.
 */
#include "environment-discovery-service.h"

#include "utilities/app-log.h"

#include <vector>

namespace corvane {

namespace {

std::vector<discovery::Environment> environmentsFor(const QString& brandId) {
  // The match is case-sensitive; an id in other capitals gets the single dev entry below.
  if (brandId == QLatin1String("vellmoor")) {
    return {
        {"dev", "Development", "Development environment for testing new features", true, true, 1, "v1.2.0"},
        {"prod", "Production", "Live environment serving real patient data", false, true, 2, "v1.1.0"},
    };
  }
  return {{"dev", "Development", "Primary development environment", true, true, 1, "v1.2.0"}};
}

}  // namespace

EnvironmentDiscoveryService::EnvironmentDiscoveryService(Clock clock)
    : clock_(std::move(clock)), cache_(std::make_shared<Cache>()) {}

QCoro::Task<ApiHostDiscovery> EnvironmentDiscoveryService::_queryHost(QString host, QString brandId) {
  printLine("Querying " + host + " for brand " + brandId);
  co_return ApiHostDiscovery{host, environmentsFor(brandId)};
}

QCoro::Task<std::shared_ptr<const BrandDiscovery>> EnvironmentDiscoveryService::discoverEnvironments(BrandPtr brand) {
  // Copies in the frame: the service itself may go while a discovery runs.
  std::shared_ptr<Cache> cache = cache_;
  Clock clock = clock_;
  const QString brandId = brand->id;

  std::shared_ptr<const BrandDiscovery> cached;
  if (const auto found = cache->find(brandId); found != cache->end()) cached = found->second;
  if (cached) {
    const QDateTime now = clock();
    // At 299,999 ms the record is still served; at 300,000 ms it is rebuilt. A clock set back
    // gives a negative age, which also counts as fresh.
    if (cached->discoveredAt.msecsTo(now) < cacheLifetimeMs) co_return cached;
  }

  const QStringList hosts = brand->apiHostList();
  auto record = std::make_shared<BrandDiscovery>();
  // Returned without caching, so hosts added to the brand later are seen at the next call.
  if (hosts.isEmpty()) {
    record->discoveredAt = clock();
    co_return record;
  }
  // All hosts at once, then the answers in host order.
  std::vector<QCoro::Task<ApiHostDiscovery>> queries;
  queries.reserve(hosts.size());
  for (const QString& host : hosts) queries.push_back(_queryHost(host, brandId));
  for (auto& query : queries) {
    ApiHostDiscovery answer = co_await std::move(query);
    record->hosts.push_back(std::move(answer));
  }
  record->discoveredAt = clock();
  (*cache)[brandId] = record;
  co_return record;
}

}  // namespace corvane
