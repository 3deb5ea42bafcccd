#pragma once

#include "net/network.h"

#include <QCoroTask>
#include <QString>

#include "utilities/ordered-json.h"

#include <functional>
#include <memory>

namespace corvane {

class HttpClient;

// The outcome of one reset request: "success" (true only for a 200 reply) and either
// the payload or the "message" the screens show unchanged.
using PasswordResetResult = Json;

// The client of the back end's three password-reset endpoints: ask for a one-time
// code by e-mail ("email") or text message ("sms"), trade the code for a reset token,
// set the new password with that token.
//
// Every operation turns the outcome into a result map and does not throw, with one
// exception: a refusal (a status outside 200..299) whose body is not a JSON object, or
// whose "error" is not a text, makes the operation fail; the screens catch that and
// show their own text. The service logs nothing: codes, reset tokens and passwords
// never reach a log line.
class PasswordResetService {
 public:
  // Takes over the token pair a reset answered with, as a sign-in would: true when
  // both tokens were installed and stored, bound to `apiBaseUrl` (the host that issued
  // them). A failure to store may also be thrown.
  using TokenInstaller = std::function<QCoro::Task<bool>(QString token, QString refreshToken, QString apiBaseUrl)>;

  // Longest time one reset request may take, in milliseconds.
  static constexpr int requestTimeoutMs = 30000;

  // `client`: a plain client of the service's own (no hooks, no bearer token); its
  // transfer time-out and deadline are capped at requestTimeoutMs.
  // `apiBaseUrl` gives the API base URL at the time of each request. `installTokens`
  // may be empty: a reset then never signs the patient in.
  PasswordResetService(std::shared_ptr<HttpClient> client, std::function<QString()> apiBaseUrl,
                       TokenInstaller installTokens = {});

  std::shared_ptr<HttpClient> client;
  // A plain client over `network` with ReplyKind::passwordReset's size cap and deadline;
  // its requests belong to `owner` (aborted when it goes).
  static std::shared_ptr<HttpClient> plainClient(std::shared_ptr<Network> network, QObject* owner = nullptr);

  // POST /api/v1/auth/request-password-reset {"method", "identifier"}.
  // 200: "success" true and "message" (the reply's or "Reset code sent successfully").
  QCoro::Task<PasswordResetResult> requestPasswordReset(QString identifier, QString method);
  // POST /api/v1/auth/verify-reset-code {"method", "identifier", "resetCode"}.
  // 200 with a "resetToken" text: "success" true, "resetToken" and "expiresIn" (as the
  // reply gave it, null when absent). A 200 without a reset token is an invalid code.
  QCoro::Task<PasswordResetResult> verifyResetCode(QString identifier, QString method, QString code);
  // POST /api/v1/auth/reset-password {"resetToken", "newPassword"}.
  // 200: "success" true, "message" (the reply's or "Password reset successfully") and
  // "autoLogin": true only when the reply's "token" and "refreshToken" were both
  // installed and stored. The password has been changed on every 200, so a pair that
  // cannot be taken over still gives "success" true (with "autoLogin" false).
  QCoro::Task<PasswordResetResult> resetPassword(QString newPassword, QString resetToken);

 private:
  std::function<QString()> apiBaseUrl_;
  TokenInstaller installTokens_;
};

}  // namespace corvane
