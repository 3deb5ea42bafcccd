#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include "utilities/ordered-json.h"

#include <optional>

namespace corvane {

// The two kinds of token the back end hands out at sign-in.
enum class OAuthTokenType { bearerToken, refreshToken };

// "OAuthTokenType.bearerToken", "OAuthTokenType.refreshToken".
QString toString(OAuthTokenType type);
// The keychain entry of a kind: "token" for the bearer token, "refreshToken" for the refresh token.
QString storageKey(OAuthTokenType type);

// One JSON Web Token (header.payload.signature). Only the payload is read; every
// getter decodes it afresh from `value`, nothing is cached.
//
// Secrets: the token text is never logged and never part of an error text. It is
// kept only in memory and in the system keychain (no plain-text fallback: when the
// keychain cannot be reached, storing fails and the caller stays signed out).
class OAuthToken {
 public:
  explicit OAuthToken(OAuthTokenType type, std::optional<QString> value = std::nullopt)
      : value(std::move(value)), type(type) {}

  std::optional<QString> value;  // none while the token is empty
  OAuthTokenType type;

  // The decoded payload (a JSON object); an empty object when there is no value or
  // the payload cannot be decoded (the failure is logged as "Error decoding token: ...").
  Json tokenValues() const;
  // The payload's "claims" object; an empty object when absent or not an object.
  Json claims() const;
  // The expiry ("exp", seconds since 1970-01-01 UTC; a fraction of a second is kept
  // to the millisecond) as a local date-time; none without "exp". An "exp" that is
  // not a number, or lies outside the representable range, gives none and is logged.
  std::optional<QDateTime> expiration() const;
  // True when the expiry lies before the present moment; false when there is none.
  bool isExpired() const;
  // True when the token has a value, its payload decodes (with a well-formed "exp"
  // when it has one) and it is not expired. A token that cannot be read is never valid.
  bool isValid() const;
  // The patient id from the claims: "patientId", else "patient_id", else "patientID";
  // the first key present decides (none when it holds null). A number is given as its
  // decimal text; any other kind gives none.
  std::optional<QString> patientID() const;

  // The keychain entry of this token's kind.
  QString storageKey() const { return corvane::storageKey(type); }

  // Writes the value under the kind's key. An empty token cannot be stored (throws
  // std::logic_error). A keychain failure is logged and thrown to the caller.
  QCoro::Task<void> saveStoredToken();
  // Reads the stored value into `value` (none when nothing is stored). When the
  // keychain cannot be read, the failure is logged and the token stays empty.
  QCoro::Task<void> loadStoredToken();
  // Empties `value` and removes the key. A keychain failure is logged, not thrown:
  // the token is empty in memory either way.
  QCoro::Task<void> clearStoredToken();

 private:
  // The payload, or none after a logged decoding failure (none also without value).
  std::optional<Json> decodePayload() const;
};

}  // namespace corvane
