#pragma once

#include "models/brands.h"
#include "models/environment.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace corvane {

// Which environments each API host of a brand offers. The answer comes from a table
// built into the app (no host is contacted) and is kept per brand for five minutes.
class EnvironmentDiscoveryService {
 public:
  using Clock = std::function<QDateTime()>;
  using Cache = std::map<QString, std::shared_ptr<const BrandDiscovery>>;

  // `clock` gives the local time (tests pass their own).
  explicit EnvironmentDiscoveryService(Clock clock = &QDateTime::currentDateTime);

  // The brand's hosts with their environments: the cached record while it is younger
  // than 300 seconds, else a new one (cached only when the brand has API hosts).
  // Throws when the brand's "apiHosts" holds something other than texts.
  QCoro::Task<std::shared_ptr<const BrandDiscovery>> discoverEnvironments(BrandPtr brand);
  // One host's environments for a brand (from the built-in table; cannot fail).
  static QCoro::Task<ApiHostDiscovery> _queryHost(QString host, QString brandId);

  // Brand id (exact text) to its last record; never pruned.
  const Cache& discoveryCache() const { return *cache_; }

  static constexpr qint64 cacheLifetimeMs = 300 * 1000;

 private:
  Clock clock_;
  // Shared with running discoveries, so a result stored after the service has gone
  // lands in memory that still exists.
  std::shared_ptr<Cache> cache_;
};

}  // namespace corvane
