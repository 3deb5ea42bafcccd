/*
 * Turns one discovered environment into JSON and puts a host's environments in order. Neither
 * method changes the object it is called on.
 */
#include "environment.h"

#include <algorithm>

namespace corvane {

namespace discovery {

Json Environment::toJson() const {
  Json json = Json::object();
  json["key"] = key.toStdString();
  json["name"] = name.toStdString();
  json["description"] = description.toStdString();
  json["isDefault"] = isDefault;
  json["isEnabled"] = isEnabled;
  json["sortOrder"] = sortOrder;
  json["apiVersion"] = apiVersion.toStdString();
  return json;
}

}  // namespace discovery

std::vector<discovery::Environment> ApiHostDiscovery::sortedEnvironments() const {
  std::vector<discovery::Environment> sorted = environments;
  // The sort must be stable, since std::sort could swap environments of equal order, such as two
  // left at 0.
  std::stable_sort(sorted.begin(), sorted.end(), [](const discovery::Environment& a, const discovery::Environment& b) {
    return a.sortOrder < b.sortOrder;
  });
  return sorted;
}

}  // namespace corvane
