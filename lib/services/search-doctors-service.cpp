#include "search-doctors-service.h"

#include "net/http-client.h"
#include "utilities/app-log.h"
#include "utilities/json-limits.h"
#include "utilities/worker.h"

#include <QUrl>

#include <stdexcept>

namespace corvane {

QCoro::Task<SearchResponse> fetchSearchResponse(std::shared_ptr<HttpClient> client, QString url,
                                                std::optional<QString> keyword, SearchResponseType type,
                                                SearchPreviewHandler onPreview) {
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
  std::optional<SearchResponse> preview;
  try {
    if (response.body.size() > maxSearchReplyBytes)
      throw HttpException(HttpException::Kind::tooLarge,
                          QString("The reply from %1 is larger than %2 bytes")
                              .arg(QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery))
                              .arg(maxSearchReplyBytes));
    // The text is kept as the transfer handed it over: without spare room, and shared
    // with the transfer's result for a while, so a change to it here (a squeeze, an
    // append) would copy all of it on this thread.
    if (onPreview) preview = SearchResponse::preview(keyword, type, response.body, searchPreviewRecords);
  } catch (const std::exception& e) {
    clog.exceptionError("Error reading " + kind + " matches: ", e, StackTrace::current());
    throw;
  }
  // A long reply shows its first records at once; the whole text is read on a worker
  // thread, so that a large reply never holds up the window.
  if (preview) onPreview(*preview);
  std::optional<SearchResponse> whole;
  std::exception_ptr failure;
  try {
    auto reading = runOnWorker(
        [keyword, type, body = std::move(response.body)] { return SearchResponse::fromText(keyword, type, body); });
    whole = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    clog.exceptionError("Error reading " + kind + " matches: ", failure, StackTrace::current());
    std::rethrow_exception(failure);
  }
  co_return std::move(*whole);
}

std::shared_ptr<HttpClient> searchListClient(std::shared_ptr<Network> network, QObject* owner) {
  auto client = std::make_shared<HttpClient>(std::move(network), owner);
  client->maxBodyBytes = maxSearchReplyBytes;
  return client;
}

std::optional<QString> searchKeywordText(const Json& keyword) {
  if (!keyword.is_string()) return std::nullopt;
  return jsonText(keyword);
}

SearchDoctorsService::SearchDoctorsService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client_)
    : client(std::move(client_)), apiBaseUrl_(std::move(apiBaseUrl)) {
  if (!client) throw std::invalid_argument("SearchDoctorsService needs an HTTP client");
}

QCoro::Task<SearchResponse> SearchDoctorsService::getMatches(SearchDoctorsParameters parameters,
                                                             SearchOptionsForType options,
                                                             SearchPreviewHandler onPreview) {
  // Everything the call needs is taken before it waits: the service may be gone by then.
  std::shared_ptr<HttpClient> http = client;
  const QString url = parameters.searchDoctorsURL(apiBaseUrl_(), options.filterMapping);
  const std::optional<QString> keyword = searchKeywordText(parameters[QStringLiteral("keyword")]);
  auto fetch = fetchSearchResponse(std::move(http), url, keyword, SearchResponseType::doctors, std::move(onPreview));
  co_return co_await std::move(fetch);
}

}  // namespace corvane
