#pragma once

#include "models/search-options-model.h"
#include "models/search-parameters-model.h"
#include "models/search-response-model.h"
#include "services/search-doctors-service.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace corvane {

class HttpClient;

// The locations' list search (GET .../provider-search/locations?...).
class SearchLocationsService {
 public:
  // `apiBaseUrl` gives the API base URL at the time of each request; without a client
  // the service makes a plain one (no bearer token, no hooks).
  SearchLocationsService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client);

  std::shared_ptr<HttpClient> client;

  // As SearchDoctorsService::getMatches, for locations.
  QCoro::Task<SearchResponse> getMatches(SearchLocationsParameters parameters, SearchOptionsForType options,
                                         SearchPreviewHandler onPreview = {});

 private:
  std::function<QString()> apiBaseUrl_;
};

}  // namespace corvane
