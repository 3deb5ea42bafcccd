#include "password-reset-service.h"

#include "net/http-client.h"
#include "net/reply-limits.h"
#include "utilities/json-limits.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace corvane {

namespace {

const char* const kNetworkError = "Network error occurred";
const char* const kUnexpectedError = "An unexpected error occurred";
const char* const kTooManyAttempts = "Too many attempts. Please try again later.";
const char* const kCodeNotSent = "Failed to send reset code";
const char* const kInvalidCode = "Invalid or expired code";
const char* const kNotReset = "Failed to reset password";

// The reply's body as a JSON object; throws when it is none (or nested too deep). The
// client has already refused a body over ReplyKind::passwordReset's cap.
Json replyObject(const QByteArray& body) {
  Json json = parseJsonChecked(body);
  if (!json.is_object()) throw std::runtime_error("The reply is not a JSON object");
  return json;
}

// The text under `key`: none when the key is absent or null; throws for any other kind.
std::optional<std::string> optionalText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::runtime_error(std::string("The reply's \"") + key + "\" is not a text");
  return it->get<std::string>();
}

// The text under `key`, or `fallback` when there is no text there.
std::string textOr(const Json& object, const char* key, const char* fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

Json failure(const std::string& message) { return Json{{"success", false}, {"message", message}}; }

// The outcome of one POST: the 200 reply, or the result map of any other outcome.
struct Posted {
  std::optional<HttpResponse> ok;
  Json result;
};

// A failed request (no reply, or a status outside 200..299). Throws when the reply's
// body is not a JSON object or its "error" is not a text.
Json failedRequest(const HttpException& error, const char* refused, const char* tooMany) {
  if (!error.response()) return failure(kNetworkError);
  const Json body = replyObject(error.response()->body);
  const std::optional<std::string> text = optionalText(body, "error");
  return failure(text.value_or(error.statusCode() == 429 ? tooMany : refused));
}

QCoro::Task<Posted> postJson(std::shared_ptr<HttpClient> client, QString url, Json body, const char* refused,
                             const char* tooMany) {
  std::optional<HttpException> failed;
  try {
    client->headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    auto request = client->post(url, QByteArray::fromStdString(body.dump()));
    HttpResponse response = co_await std::move(request);
    if (response.statusCode == 200) co_return Posted{std::move(response), Json()};
    // Another success status is a refusal.
    const Json reply = replyObject(response.body);
    co_return Posted{std::nullopt, failure(optionalText(reply, "error").value_or(refused))};
  } catch (const HttpException& e) {
    failed = e;
  } catch (const std::exception&) {
    co_return Posted{std::nullopt, failure(kUnexpectedError)};
  }
  // Outside the handlers above: a refusal that cannot be read fails the operation.
  co_return Posted{std::nullopt, failedRequest(*failed, refused, tooMany)};
}

}  // namespace

PasswordResetService::PasswordResetService(std::shared_ptr<HttpClient> client_, std::function<QString()> apiBaseUrl,
                                           TokenInstaller installTokens)
    : client(std::move(client_)), apiBaseUrl_(std::move(apiBaseUrl)), installTokens_(std::move(installTokens)) {
  if (!client) throw std::invalid_argument("PasswordResetService needs an HTTP client");
  if (client->timeoutMs <= 0 || client->timeoutMs > requestTimeoutMs) client->timeoutMs = requestTimeoutMs;
  if (client->deadlineMs <= 0 || client->deadlineMs > requestTimeoutMs) client->deadlineMs = requestTimeoutMs;
}

QCoro::Task<PasswordResetResult> PasswordResetService::requestPasswordReset(QString identifier, QString method) {
  const std::shared_ptr<HttpClient> http = client;
  const QString url = apiBaseUrl_() + "/api/v1/auth/request-password-reset";
  Json body = {{"method", method.toStdString()}, {"identifier", identifier.toStdString()}};
  auto post = postJson(http, url, std::move(body), kCodeNotSent, kTooManyAttempts);
  Posted posted = co_await std::move(post);
  if (!posted.ok) co_return posted.result;
  try {
    const Json reply = replyObject(posted.ok->body);
    co_return Json{{"success", true}, {"message", textOr(reply, "message", "Reset code sent successfully")}};
  } catch (const std::exception&) {
    co_return failure(kUnexpectedError);
  }
}

QCoro::Task<PasswordResetResult> PasswordResetService::verifyResetCode(QString identifier, QString method,
                                                                       QString code) {
  const std::shared_ptr<HttpClient> http = client;
  const QString url = apiBaseUrl_() + "/api/v1/auth/verify-reset-code";
  Json body = {
      {"method", method.toStdString()}, {"identifier", identifier.toStdString()}, {"resetCode", code.toStdString()}};
  auto post = postJson(http, url, std::move(body), kInvalidCode, kInvalidCode);
  Posted posted = co_await std::move(post);
  if (!posted.ok) co_return posted.result;
  try {
    const Json reply = replyObject(posted.ok->body);
    // Without a reset token the code bought nothing: the patient cannot go on.
    const auto token = reply.find("resetToken");
    if (token == reply.end() || !token->is_string() || token->get<std::string>().empty()) {
      co_return failure(kInvalidCode);
    }
    const auto expiresIn = reply.find("expiresIn");
    co_return Json{
        {"success", true}, {"resetToken", *token}, {"expiresIn", expiresIn == reply.end() ? Json() : *expiresIn}};
  } catch (const std::exception&) {
    co_return failure(kUnexpectedError);
  }
}

QCoro::Task<PasswordResetResult> PasswordResetService::resetPassword(QString newPassword, QString resetToken) {
  const std::shared_ptr<HttpClient> http = client;
  const TokenInstaller installTokens = installTokens_;
  const QString baseUrl = apiBaseUrl_();
  const QString url = baseUrl + "/api/v1/auth/reset-password";
  Json body = {{"resetToken", resetToken.toStdString()}, {"newPassword", newPassword.toStdString()}};
  auto post = postJson(http, url, std::move(body), kNotReset, kNotReset);
  Posted posted = co_await std::move(post);
  if (!posted.ok) co_return posted.result;

  // A 200 means the password has been changed, whatever else the reply holds.
  Json reply = Json::object();
  try {
    reply = replyObject(posted.ok->body);
  } catch (const std::exception&) {
  }
  bool autoLogin = false;
  const auto token = reply.find("token");
  const auto refresh = reply.find("refreshToken");
  if (installTokens && token != reply.end() && token->is_string() && refresh != reply.end() && refresh->is_string()) {
    try {
      auto install = installTokens(QString::fromStdString(token->get<std::string>()),
                                   QString::fromStdString(refresh->get<std::string>()), baseUrl);
      autoLogin = co_await std::move(install);
    } catch (const std::exception&) {
      autoLogin = false;  // not stored: the patient signs in with the new password
    }
  }
  co_return Json{{"success", true},
                 {"message", textOr(reply, "message", "Password reset successfully")},
                 {"autoLogin", autoLogin}};
}

std::shared_ptr<HttpClient> PasswordResetService::plainClient(std::shared_ptr<Network> network, QObject* owner) {
  auto client = std::make_shared<HttpClient>(std::move(network), owner);
  applyReplyLimit(*client, ReplyKind::passwordReset);
  return client;
}

}  // namespace corvane
