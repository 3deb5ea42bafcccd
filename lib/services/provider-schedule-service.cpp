/*
 * Fetches one provider's schedule and sorts the outcome: a failed request gives a response with
 * just the ID, a usable reply gives the schedule or the reply's own duration and error, and a
 * refused body throws. getProviderSchedule adjusts the shared client, awaits the GET and passes
 * the reply to a worker, where replyJson checks the body before a field is read. The adjustments
 * stay on the client after the call.
 */
#include "provider-schedule-service.h"

#include "utilities/app-log.h"
#include "utilities/extensions.h"
#include "utilities/json-limits.h"
#include "net/http-client.h"
#include "utilities/worker.h"
#include "net/reply-limits.h"

#include <optional>

namespace corvane {

QString ProviderScheduleServiceParameters::providerScheduleURL(const QString& apiBaseUrl) const {
  return apiBaseUrl + "/api/v1/scheduling/provider-schedule?ID=" + StringExtensions::encodeUriComponent(id());
}

ProviderScheduleService::ProviderScheduleService(std::shared_ptr<HttpClient> httpClient_, BaseUrl apiBaseUrl)
    : httpClient(std::move(httpClient_)), apiBaseUrl_(std::move(apiBaseUrl)) {
  // The checks look at the members, because the parameters have already been moved from.
  if (!httpClient) throw std::invalid_argument("ProviderScheduleService needs an HTTP client");
  if (!apiBaseUrl_) throw std::invalid_argument("ProviderScheduleService needs the API base URL");
}

// Wraps a fixed URL in a function that returns the same text for each request, and delegates so
// that the client check applies here too.
ProviderScheduleService::ProviderScheduleService(std::shared_ptr<HttpClient> httpClient_, QString apiBaseUrl)
    : ProviderScheduleService(std::move(httpClient_), [url = std::move(apiBaseUrl)] { return url; }) {}

namespace {

// The reply body as a JSON value; refuses a body that is not JSON. (The client
// refuses one that is too large.)
Json replyJson(const HttpResponse& response, const QString& id) {
  // A blank body is not valid JSON and would fail to parse; as null it leads to a response with
  // only the ID and status.
  if (response.body.trimmed().isEmpty()) return Json(nullptr);
  Json body;
  try {
    body = parseJsonChecked(response.body);
  } catch (const Json::parse_error& e) {
    // Too deep nesting also arrives as a parse_error, so it is told apart before the general
    // message is used.
    if (isNestedTooDeep(e)) {
      throw ProviderScheduleReplyError(
          QStringLiteral("Provider schedule reply for %1 is nested deeper than %2 levels").arg(id).arg(kMaxJsonDepth));
    }
    throw ProviderScheduleReplyError("Provider schedule reply for " + id + " is not JSON");
  }
  // Null passes like a blank body. An array for ID 42 throws "Provider schedule reply for 42 is
  // not a JSON object but array".
  if (!body.is_null() && !body.is_object()) {
    throw ProviderScheduleReplyError("Provider schedule reply for " + id + " is not a JSON object but " +
                                     QString::fromLatin1(body.type_name()));
  }
  return body;
}

}  // namespace

QCoro::Task<ProviderScheduleResponse> ProviderScheduleService::getProviderSchedule(
    ProviderScheduleServiceParameters parameters) {
  // The service may be gone before the reply: keep what the call needs in the call.
  std::shared_ptr<HttpClient> http = httpClient;
  const QString url = parameters.providerScheduleURL(apiBaseUrl_());
  http->headers.insert(QStringLiteral("accept"), QStringLiteral("application/json"));
  // A shorter time-out set by the creator is kept: 5000 stays 5000, while 0 and 60000 both become
  // 20000.
  if (http->timeoutMs <= 0 || http->timeoutMs > requestTimeoutMs) http->timeoutMs = requestTimeoutMs;
  applyReplyLimit(*http, ReplyKind::providerSchedule);

  std::optional<HttpResponse> response;
  try {
    auto call = http->get(url);
    response = co_await std::move(call);
  } catch (const HttpException& e) {
    // A reply past the cap is refused, not taken for a lost connection.
    if (e.kind() == HttpException::Kind::tooLarge) {
      throw ProviderScheduleReplyError(QStringLiteral("Provider schedule reply for %1 is too large (over %2 bytes)")
                                           .arg(parameters.id())
                                           .arg(http->maxBodyBytes));
    }
    // Other HTTP failures are only logged; `response` stays empty, which the check below turns
    // into the ID-only response.
    clog.exceptionError("HttpException " + errorText(e), e, StackTrace::current());
  }

  if (!response) {
    ProviderScheduleResponse result;
    result.id = parameters.id();
    co_return result;
  }
  // Parsed and read on a worker: a reply may be megabytes.
  auto read = runOnWorker([response = std::move(*response), parameters] {
    ProviderScheduleResponse result;
    result.id = parameters.id();
    const Json body = replyJson(response, parameters.id());
    if (!body.is_null()) {
      // Only the key's presence counts, so a null "schedule" takes this path too. fromResponse
      // receives the status itself, as this return skips the assignment below.
      if (body.contains("schedule"))
        return ProviderScheduleResponse::fromResponse(body, response.statusCode, parameters.doctor);
      JsonFields fields(body, "ProviderScheduleResponse");
      result.duration = fields.optString("duration");
      result.errorMessage = fields.optString("error");
    }
    result.statusCode = response.statusCode;
    return result;
  });
  co_return co_await std::move(read);
}

}  // namespace corvane
