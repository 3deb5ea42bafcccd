#pragma once

#include "auth-routes.h"
#include "sample-server.h"
#include "sample-settings.h"

#include <QString>

#include <functional>
#include <memory>

namespace corvane::sample {

// Where a new reset code goes: `destination` names the e-mail address or the phone
// ("the phone ending in 0187"). A local run has no mail and no text messages.
using ResetCodeDelivery = std::function<void(const QString& destination, const QString& code, int lifetimeSeconds)>;

// The reset routes' clock: milliseconds since the epoch.
using ResetClock = std::function<qint64()>;

// Prints "Password reset code for <destination>: <code> (valid for ...)" on the back
// end's standard output. The reset token and passwords are never printed.
ResetCodeDelivery consoleCodeDelivery();

// Password reset by a one-time code, for the sample account. JSON bodies; every
// refusal is a 4xx reply {"error": "<text to show>"}:
//   POST /api/v1/auth/request-password-reset  {"method": "email"|"sms", "identifier": ...}
//     The identifier is the account's e-mail address ("email") or the last four digits
//     of its phone ("sms"). A match makes a random six-digit code that lives
//     settings.resetCodeSeconds and goes to `deliver`; any well-formed request answers
//     the same 200 {"message": ...}, so the reply does not tell whether an account
//     matched. More than five requests for one identifier within 15 minutes: 429.
//   POST /api/v1/auth/verify-reset-code  {"method", "identifier", "resetCode"}
//     200 {"resetToken": ..., "expiresIn": settings.resetTokenSeconds}; the code is
//     used up. A wrong or expired code: 400; the fifth wrong code in a row voids the
//     code and answers 429, as does every try after it until a new code is asked for
//     (or 15 minutes pass).
//   POST /api/v1/auth/reset-password  {"resetToken", "newPassword"}
//     Sets the account's password (at least 8 characters) and answers 200 with
//     {"message", "token", "refreshToken"}, a token pair minted as sign-in does. Every
//     reset token and code outstanding is void afterwards.
// Codes, tokens and the limits' windows go by `clock` (the wall clock when empty).
void registerPasswordResetRoutes(SampleServer& server, const SampleSettings& settings,
                                 std::shared_ptr<SampleAccount> account,
                                 ResetCodeDelivery deliver = consoleCodeDelivery(), ResetClock clock = {});

}  // namespace corvane::sample
