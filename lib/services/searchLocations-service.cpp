/*
 * Runs the locations' list search by building a URL and keyword from the bag and passing both,
 * with the client and preview handler, to fetchSearchResponse, whose result or exception goes
 * straight to the caller.
 */
#include "searchLocations-service.h"

#include "net/http-client.h"
#include "services/searchDoctors-service.h"

namespace corvane {

SearchLocationsService::SearchLocationsService(std::function<QString()> apiBaseUrl,
                                               std::shared_ptr<HttpClient> client_)
    : client(std::move(client_)), apiBaseUrl_(std::move(apiBaseUrl)) {
  if (!client) {
    // Only a client made here gets the list reply cap; one passed in keeps its own settings.
    client = std::make_shared<HttpClient>();
    client->maxBodyBytes = maxSearchReplyBytes;
  }
}

QCoro::Task<SearchResponse> SearchLocationsService::getMatches(SearchLocationsParameters parameters,
                                                               SearchOptionsForType options,
                                                               SearchPreviewHandler onPreview) {
  // Everything the call needs is taken before it waits: the service may be gone by then.
  std::shared_ptr<HttpClient> http = client;
  const QString url = parameters.searchLocationsURL(apiBaseUrl_(), options.filterMapping);
  const Json& keyword = parameters[QStringLiteral("keyword")];
  // Stays without a value when the bag's keyword is not a string, such as a number.
  std::optional<QString> keywordText;
  if (keyword.is_string()) keywordText = jsonText(keyword);
  auto fetch =
      fetchSearchResponse(std::move(http), url, keywordText, SearchResponseType::locations, std::move(onPreview));
  co_return co_await std::move(fetch);
}

}  // namespace corvane
