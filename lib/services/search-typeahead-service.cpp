/*
 * Fetches type-ahead suggestions with one GET and treats the two ways to fail differently: a
 * failed request is logged and becomes an empty list, while a reply that arrived but cannot be
 * read is logged and thrown. Both constructors end with a non-null client, on which
 * getTypeaheadSuggestions relies.
 */
#include "search-typeahead-service.h"

#include "net/http-client.h"
#include "utilities/app-log.h"

#include <stdexcept>

namespace corvane {

namespace {
// Far more than a page of suggestions ever needs.
constexpr qint64 maxTypeaheadReplyBytes = 1024 * 1024;
}  // namespace

TypeaheadService::TypeaheadService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client_)
    : client(std::move(client_)), apiBaseUrl_(std::move(apiBaseUrl)) {
  if (!client) throw std::invalid_argument("TypeaheadService needs an HTTP client");
}

TypeaheadService::TypeaheadService(std::function<QString()> apiBaseUrl, std::shared_ptr<Network> network,
                                   RequestOwner owner)
    : TypeaheadService(std::move(apiBaseUrl), std::make_shared<HttpClient>(std::move(network), std::move(owner))) {
  // The delegated constructor has already set and checked the client, so it can be configured
  // here; both time limits are the same 8000 ms.
  client->timeoutMs = transferTimeoutMs;
  client->deadlineMs = transferTimeoutMs;
  client->maxBodyBytes = maxTypeaheadReplyBytes;
}

QCoro::Task<QList<TypeaheadSuggestion>> TypeaheadService::getTypeaheadSuggestions(TypeaheadParameters parameters) {
  // Everything the call needs is taken before it waits: the service may be gone by then.
  std::shared_ptr<HttpClient> http = client;
  const QString url = parameters.typeaheadURL(apiBaseUrl_());
  http->headers.insert(QStringLiteral("accept"), QStringLiteral("application/json"));
  HttpResponse response;
  try {
    auto call = http->get(url);
    response = co_await std::move(call);
  } catch (const HttpException& e) {
    clog.exceptionError("Error getting typeahead suggestions: ", e, StackTrace::current());
    co_return QList<TypeaheadSuggestion>{};
  }
  try {
    // Checked here too, because a client handed in by the caller may have another cap: 1048576
    // bytes still pass, 1048577 throw into the catch below.
    if (response.body.size() > maxTypeaheadReplyBytes)
      throw std::runtime_error("the reply is larger than " + std::to_string(maxTypeaheadReplyBytes) + " bytes");
    co_return readTypeaheadReply(response.json());
  } catch (const std::exception& e) {
    clog.exceptionError("Error reading typeahead suggestions: ", e, StackTrace::current());
    throw;
  }
}

}  // namespace corvane
