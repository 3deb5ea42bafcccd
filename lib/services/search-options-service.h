#pragma once

#include "net/http-client.h"
#include "net/network.h"

#include "models/search-options-model.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace corvane {

// Loads the provider search options from the back end.
class SearchOptionsService {
 public:
  // `apiBaseUrl` gives the API base URL at the time of each request.
  // `network`: the network the requests go through; `owner`: the object they belong to
  // (aborted when it goes, cancelled at once once it has gone).
  SearchOptionsService(std::function<QString()> apiBaseUrl, std::shared_ptr<Network> network, RequestOwner owner = {});

  // The options of one kind (GET .../provider-search/<kind>/options). A failed
  // request fails with "Failed to load search options"; a reply that is not a JSON
  // object, or that does not read, fails with the reading error.
  QCoro::Task<SearchOptionsForType> getSearchOptions(SearchOptionsType type);
  // The doctors' options, then (only once they have been read) the locations'.
  // Every failure is logged and passed on.
  QCoro::Task<SearchOptions> getSearchOptions();

 private:
  std::function<QString()> apiBaseUrl_;
  std::shared_ptr<Network> network_;
  RequestOwner owner_;
};

}  // namespace corvane
