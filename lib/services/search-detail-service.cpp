/*
 * Looks up one doctor or location by ID and position, and returns it as a typed record along with
 * the raw JSON. getSearchDetail builds the URL, awaits the GET through the shared client and hands
 * the body to a worker, which parses it and calls fromJson when there is a "detail". Failed
 * requests, blank bodies and objects without "detail" all end in the same response: the requested
 * ID and an empty JSON object.
 */
#include "search-detail-service.h"

#include "utilities/app-log.h"
#include "utilities/extensions.h"
#include "net/http-client.h"
#include "utilities/json-limits.h"
#include "utilities/worker.h"
#include "net/reply-limits.h"

#include <QLocale>

#include <stdexcept>

namespace corvane {

namespace {
// Gives the shortest text that reads back as the same double. The default precision of six digits
// would cut -122.419416 to -122.419 and shift the position.
QString realText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }
}  // namespace

QString SearchDetailServiceParameters::searchDetailURL(const QString& apiBaseUrl) const {
  // With longitude -71.5, latitude 42.25 and metadata on, the query ends in
  // "&longitude=-71.5&latitude=42.25&include_metadata=true".
  return apiBaseUrl + "/api/v1/provider-search/detail?ID=" + StringExtensions::encodeUriComponent(id) +
         "&longitude=" + realText(longitude) + "&latitude=" + realText(latitude) +
         "&include_metadata=" + (includeMetadata ? "true" : "false");
}

SearchDetailServiceResponse::SearchDetailServiceResponse(std::optional<QString> id_,
                                                         SearchDetailServiceParameters parameters_, Json responseData_)
    : responseData(std::move(responseData_)), id(std::move(id_)), parameters(std::move(parameters_)) {}

SearchDetailServiceResponse SearchDetailServiceResponse::fromJson(const Json& json,
                                                                  const SearchDetailServiceParameters& parameters) {
  JsonFields f(json, "SearchDetailServiceResponse");
  SearchDetailServiceResponse r(std::nullopt, parameters, json);
  r.idType = f.optString("id_type");
  // An empty optional equals neither text, so a reply without "id_type" leaves both records empty
  // and its "detail" only in responseData.
  if (r.idType == QStringLiteral("doctor") || r.idType == QStringLiteral("provider")) {
    r.doctor = f.object("detail", Doctor::fromDetailJson);
  } else if (r.idType == QStringLiteral("location")) {
    r.location = f.object("detail", Location::fromDetailJson);
  }
  // This ID comes from the reply, not from the parameters, so it can differ from the one
  // requested.
  r.id = f.optString("ID");
  r.duration = f.optString("duration");
  return r;
}

SearchDetailService::SearchDetailService(std::function<QString()> apiBaseUrl, std::shared_ptr<HttpClient> client_)
    : client(std::move(client_)), apiBaseUrl_(std::move(apiBaseUrl)) {
  if (!client) throw std::invalid_argument("SearchDetailService needs an HTTP client");
}

QCoro::Task<SearchDetailServiceResponse> SearchDetailService::getSearchDetail(
    SearchDetailServiceParameters parameters) {
  // The service may be gone before the reply: keep the client in this call.
  std::shared_ptr<HttpClient> http = client;
  const QString url = parameters.searchDetailURL(apiBaseUrl_());
  http->headers.insert(QStringLiteral("accept"), QStringLiteral("application/json"));
  applyReplyLimit(*http, ReplyKind::searchDetail);
  std::optional<HttpResponse> response;
  try {
    auto call = http->get(url);
    response = co_await std::move(call);
  } catch (const HttpException& e) {
    // Every HttpException ends here, one for an oversized reply included; the caller sees no
    // detail rather than an error.
    clog.exceptionError("Error getting search detail for " + parameters.id + ": ", e, StackTrace::current());
  }
  if (!response || response->body.trimmed().isEmpty())
    co_return SearchDetailServiceResponse(parameters.id, parameters, Json::object());
  // Parsed and read on a worker: a reply may be megabytes.
  auto read = runOnWorker([body = std::move(response->body), parameters] {
    const Json json = parseJsonChecked(body);
    if (!json.is_null()) {
      // contains() is false on an array or a text, so without this check such a reply would pass
      // for one without detail.
      if (!json.is_object()) {
        throw JsonReadError("SearchDetailServiceResponse", {},
                            std::string("type must be object, but is ") + json.type_name());
      }
      if (json.contains("detail")) return SearchDetailServiceResponse::fromJson(json, parameters);
    }
    // Reached for JSON null and for an object without "detail"; other fields of that object, such
    // as "duration", are dropped.
    return SearchDetailServiceResponse(parameters.id, parameters, Json::object());
  });
  co_return co_await std::move(read);
}

}  // namespace corvane
