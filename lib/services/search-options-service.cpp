#include "search-options-service.h"

#include "net/http-client.h"
#include "utilities/json-limits.h"
#include "utilities/worker.h"
#include "net/reply-limits.h"
#include "utilities/app-log.h"

namespace corvane {

SearchOptionsService::SearchOptionsService(std::function<QString()> apiBaseUrl, std::shared_ptr<Network> network,
                                           RequestOwner owner)
    : apiBaseUrl_(std::move(apiBaseUrl)), network_(std::move(network)), owner_(std::move(owner)) {}

QCoro::Task<SearchOptionsForType> SearchOptionsService::getSearchOptions(SearchOptionsType type) {
  try {
    const QString url = apiBaseUrl_() + "/api/v1/provider-search/" + memberName(type) + "/options";
    HttpClient client(network_, owner_);
    applyReplyLimit(client, ReplyKind::searchOptions);
    client.headers.insert(QStringLiteral("accept"), QStringLiteral("application/json"));
    std::optional<HttpResponse> response;
    try {
      auto call = client.get(url);
      response = co_await std::move(call);
    } catch (const HttpException& e) {
      clog.error("Search options request failed (" + memberName(type) + "): " + errorText(e), StackTrace::current());
      throw std::runtime_error("Failed to load search options");
    }
    // Read on a worker: a reply at its cap takes a good part of a second to read.
    auto read = runOnWorker(
        [body = std::move(response->body)] { return SearchOptionsForType::fromReply(parseJsonChecked(body)); });
    co_return co_await std::move(read);
  } catch (const std::exception& e) {
    clog.error("Failed to load search options " + errorText(e), StackTrace::current());
    throw;
  }
}

QCoro::Task<SearchOptions> SearchOptionsService::getSearchOptions() {
  SearchOptionsService self = *this;  // the service may be a temporary: keep a copy in the call
  try {
    SearchOptions options;
    auto doctors = self.getSearchOptions(SearchOptionsType::doctors);
    options.doctorOptions = co_await std::move(doctors);
    // Asked only once the doctors' options have arrived and been read.
    auto locations = self.getSearchOptions(SearchOptionsType::locations);
    options.locationOptions = co_await std::move(locations);
    co_return options;
  } catch (const std::exception& e) {
    clog.exceptionError("Failed to load search options ", e, StackTrace::current());
    throw;
  }
}

}  // namespace corvane
