#pragma once

#include <QDateTime>
#include <QString>

#include "utilities/ordered-json.h"

#include <vector>

namespace corvane {

// The records of environment discovery live in their own namespace: the session's
// `Environment` (API base URL, brands) already holds the plain name.
namespace discovery {

// One environment an API host offers ("dev", "prod").
struct Environment {
  QString key;
  QString name;
  QString description;
  bool isDefault = false;
  bool isEnabled = true;
  int sortOrder = 0;
  QString apiVersion;

  // {"key", "name", "description", "isDefault", "isEnabled", "sortOrder", "apiVersion"}
  Json toJson() const;
  bool operator==(const Environment&) const = default;
};

}  // namespace discovery

// One API host of a brand with the environments it offers.
struct ApiHostDiscovery {
  QString host;  // as the brand's "apiHosts" gives it
  std::vector<discovery::Environment> environments;

  // The environments by ascending sort order (a new list; equal orders keep their order).
  std::vector<discovery::Environment> sortedEnvironments() const;
};

// Every API host of a brand with its environments, and when that was found out.
struct BrandDiscovery {
  std::vector<ApiHostDiscovery> hosts;
  QDateTime discoveredAt;
};

}  // namespace corvane
