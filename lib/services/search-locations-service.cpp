/*
 * Runs the locations' list search: getMatches turns the parameter bag into a URL and a keyword,
 * then leaves the sending, logging and reading to fetchSearchResponse, which the doctors' search
 * uses as well. Failures reach the caller as that function throws them.
 */
#include "search-locations-service.h"

#include "net/http-client.h"
#include "services/search-doctors-service.h"

#include <stdexcept>

namespace corvane {

SearchLocationsService::SearchLocationsService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client_)
    : client(std::move(client_)), apiBaseUrl_(std::move(apiBaseUrl)) {
  // Tests the member, since client_ has already been moved from; getMatches can then rely on a
  // client.
  if (!client) throw std::invalid_argument("SearchLocationsService needs an HTTP client");
}

QCoro::Task<SearchResponse> SearchLocationsService::getMatches(SearchLocationsParameters parameters,
                                                               SearchOptionsForType options,
                                                               SearchPreviewHandler onPreview) {
  // Everything the call needs is taken before it waits: the service may be gone by then.
  std::shared_ptr<HttpClient> http = client;
  const QString url = parameters.searchLocationsURL(apiBaseUrl_(), options.filterMapping);
  const std::optional<QString> keyword = searchKeywordText(parameters[QStringLiteral("keyword")]);
  auto fetch = fetchSearchResponse(std::move(http), url, keyword, SearchResponseType::locations, std::move(onPreview));
  co_return co_await std::move(fetch);
}

}  // namespace corvane
