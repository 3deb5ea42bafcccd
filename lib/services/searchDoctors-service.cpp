/*
 * Searches for doctors and holds the request-and-read step that list searches share. getMatches
 * builds the URL and keyword from its bag, then fetchSearchResponse sends the GET, checks the
 * size, parses the body and builds the response. Sending and reading have separate try blocks, so
 * the log tells which of the two failed; both rethrow to the caller.
 */
#include "searchDoctors-service.h"

#include "net/http-client.h"
#include "utilities/app-log.h"

namespace corvane {

QCoro::Task<SearchResponse> fetchSearchResponse(std::shared_ptr<HttpClient> client, QString url,
                                                std::optional<QString> keyword, SearchResponseType type) {
  const QString kind = type == SearchResponseType::doctors ? QStringLiteral("doctor") : QStringLiteral("location");
  client->headers.insert(QStringLiteral("accept"), QStringLiteral("application/json"));
  HttpResponse response;
  try {
    auto call = client->get(url);
    response = co_await std::move(call);
  } catch (const HttpException& e) {
    clog.exceptionError("Error getting " + kind + " matches: ", e, StackTrace::current());
    throw;
  }
  try {
    // The limit itself is allowed: 64 * 1024 * 1024 = 67108864 bytes pass, one more throws and is
    // logged by the catch below.
    if (response.body.size() > maxSearchReplyBytes)
      throw std::runtime_error("the reply is larger than " + std::to_string(maxSearchReplyBytes) + " bytes");
    auto body = std::make_shared<const Json>(response.json());
    co_return SearchResponse::fromJson(keyword, type, std::move(body));
  } catch (const std::exception& e) {
    clog.exceptionError("Error reading " + kind + " matches: ", e, StackTrace::current());
    throw;
  }
}

SearchDoctorsService::SearchDoctorsService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client_)
    : client(client_ ? std::move(client_) : std::make_shared<HttpClient>()), apiBaseUrl_(std::move(apiBaseUrl)) {}

QCoro::Task<SearchResponse> SearchDoctorsService::getMatches(SearchDoctorsParameters parameters,
                                                             SearchOptionsForType options) {
  // Everything the call needs is taken before it waits: the service may be gone by then.
  std::shared_ptr<HttpClient> http = client;
  const QString url = parameters.searchDoctorsURL(apiBaseUrl_(), options.filterMapping);
  // The bag is this coroutine's own copy, so the reference stays good; a keyword that is not a
  // string leaves keywordText without a value.
  const Json& keyword = parameters[QStringLiteral("keyword")];
  std::optional<QString> keywordText;
  if (keyword.is_string()) keywordText = jsonText(keyword);
  auto fetch = fetchSearchResponse(std::move(http), url, keywordText, SearchResponseType::doctors);
  co_return co_await std::move(fetch);
}

}  // namespace corvane
