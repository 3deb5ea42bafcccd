/*
 * Decodes the payload of a JSON Web Token, answers questions about its claims and expiry, and
 * moves the token text to and from the keychain. The getters all go through decodePayload(), which
 * turns a decoding exception into a log entry and an empty result. readExpiry() then keeps a
 * missing expiry apart from an unusable one, since only the second makes a token invalid. The
 * three storage coroutines share one key per token kind but treat failure differently: saving
 * passes it on, while loading and clearing log it and leave the value empty.
 */
#include "oauth-token.h"

#include "platform/secure-storage.h"
#include "utilities/app-log.h"
#include "utilities/json-limits.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

#include <cmath>
#include <stdexcept>
#include <variant>

namespace corvane {

QString toString(OAuthTokenType type) {
  return type == OAuthTokenType::bearerToken ? "OAuthTokenType.bearerToken" : "OAuthTokenType.refreshToken";
}

// Saving, loading and clearing all find the entry through this name, so changing either string
// would leave tokens stored earlier out of reach.
QString storageKey(OAuthTokenType type) { return type == OAuthTokenType::refreshToken ? "refreshToken" : "token"; }

namespace {

// Decoding errors describe what is wrong, never what the token holds.
class TokenDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void logDecodingError(const std::exception& error) {
  clog.exceptionError("Error decoding token: " + errorText(error), error, StackTrace::current(2));
}

Json decodePayloadOrThrow(const QString& token) {
  const QStringList parts = token.split('.');
  if (parts.size() != 3) throw TokenDecodingError("Invalid token");

  // The token form of base64url drops the trailing '=' signs. They are put back until the length
  // is a multiple of four: a payload of 6 characters gets two.
  QByteArray payload = parts[1].toLatin1();
  while (payload.size() % 4 != 0) payload.append('=');
  const auto decoded =
      QByteArray::fromBase64Encoding(payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw TokenDecodingError("Invalid token: the payload is not base64url");

  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call. The conversion runs when the result becomes a QString, so hasError() can only be
  // asked after that.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(decoded.decoded);
  if (utf8.hasError()) throw TokenDecodingError("Invalid token: the payload is not UTF-8 text");

  Json json;
  try {
    json = parseJsonChecked(text);
  } catch (const Json::parse_error& e) {
    // Give the position only, never the payload.
    if (isNestedTooDeep(e)) throw TokenDecodingError("Invalid token: the payload is nested too deeply");
    throw TokenDecodingError(e.byte > 0
                                 ? "Invalid token: the payload is not JSON (at byte " + std::to_string(e.byte) + ")"
                                 : std::string("Invalid token: the payload is not JSON"));
  }
  if (!json.is_object()) throw TokenDecodingError("Invalid token: the payload is not a JSON object");
  return json;
}

// Two separate empty types, because isValid() accepts a token without an expiry but rejects one
// whose expiry cannot be used.
struct NoExpiry {};
struct BadExpiry {};
using Expiry = std::variant<NoExpiry, BadExpiry, qint64>;  // milliseconds since the epoch

// Readable dates: well inside what QDateTime and the date formatter handle.
constexpr double kMaxExpiryMs = 8.64e15;

Expiry readExpiry(const Json& payload) {
  // Only a missing key counts as no expiry. An "exp" that is present but null or a string is a bad
  // one.
  const auto it = payload.find("exp");
  if (it == payload.end()) return NoExpiry{};
  double ms = 0;
  if (it->is_number_integer() || it->is_number_unsigned() || it->is_number_float()) {
    ms = std::floor(it->get<double>() * 1000.0);
  } else {
    return BadExpiry{};
  }
  // The range is checked on the double before the integer multiplication below, so that one cannot
  // overflow: the limit of 8.64e15 lies far under the qint64 maximum of about 9.2e18. A fractional
  // 1700000000.5 becomes 1700000000500.
  if (!std::isfinite(ms) || std::fabs(ms) > kMaxExpiryMs) return BadExpiry{};
  if (it->is_number_integer()) return it->get<qint64>() * 1000;  // exact for whole seconds
  if (it->is_number_unsigned()) return static_cast<qint64>(it->get<quint64>()) * 1000;
  return static_cast<qint64>(ms);
}

}  // namespace

std::optional<Json> OAuthToken::decodePayload() const {
  if (!value) return std::nullopt;
  try {
    return decodePayloadOrThrow(*value);
  } catch (const std::exception& e) {
    logDecodingError(e);
    return std::nullopt;
  }
}

Json OAuthToken::tokenValues() const {
  auto payload = decodePayload();
  return payload ? std::move(*payload) : Json::object();
}

Json OAuthToken::claims() const {
  if (!value) return Json::object();
  const auto payload = decodePayload();
  if (!payload) return Json::object();
  const auto it = payload->find("claims");
  if (it == payload->end()) return Json::object();
  if (!it->is_object()) {
    logDecodingError(TokenDecodingError("Invalid token: \"claims\" is not a JSON object"));
    return Json::object();
  }
  return *it;
}

std::optional<QDateTime> OAuthToken::expiration() const {
  const auto payload = decodePayload();
  if (!payload) return std::nullopt;
  const Expiry expiry = readExpiry(*payload);
  if (std::holds_alternative<BadExpiry>(expiry)) {
    logDecodingError(TokenDecodingError("Invalid token: \"exp\" is not a readable time"));
    return std::nullopt;
  }
  if (std::holds_alternative<NoExpiry>(expiry)) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(std::get<qint64>(expiry));
}

bool OAuthToken::isExpired() const {
  const auto expiry = expiration();
  // An undecodable token has no expiry and so is not expired; a false here does not mean the token
  // can be used. Ask isValid() for that.
  return expiry && *expiry < QDateTime::currentDateTime();
}

bool OAuthToken::isValid() const {
  if (!value) return false;
  const auto payload = decodePayload();
  if (!payload) return false;
  // Reads the expiry itself instead of calling expiration(), which gives none both for a missing
  // "exp" and for a bad one.
  const Expiry expiry = readExpiry(*payload);
  if (std::holds_alternative<BadExpiry>(expiry)) {
    logDecodingError(TokenDecodingError("Invalid token: \"exp\" is not a readable time"));
    return false;
  }
  if (const auto* ms = std::get_if<qint64>(&expiry)) {
    return QDateTime::fromMSecsSinceEpoch(*ms) >= QDateTime::currentDateTime();
  }
  return true;
}

std::optional<QString> OAuthToken::patientID() const {
  // claims() gives an object in every case, so the lookups below need no type check.
  const Json claimMap = claims();
  for (const char* key : {"patientId", "patient_id", "patientID"}) {
    const auto it = claimMap.find(key);
    if (it == claimMap.end()) continue;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number()) return QString::fromStdString(it->dump());
    return std::nullopt;
  }
  return std::nullopt;
}

QCoro::Task<void> OAuthToken::saveStoredToken() {
  if (!value) throw std::logic_error("An empty token cannot be stored");
  const QString key = storageKey();
  try {
    SecureStorage storage;
    auto write = storage.write(key, *value);
    co_await std::move(write);
  } catch (const std::exception& e) {
    clog.exceptionError("Error storing token \"" + key + "\": " + errorText(e), e);
    throw;
  }
}

QCoro::Task<void> OAuthToken::loadStoredToken() {
  const QString key = storageKey();
  try {
    SecureStorage storage;
    auto read = storage.read(key);
    // The result is assigned after the suspension, so this token has to outlive the task.
    value = co_await std::move(read);
  } catch (const std::exception& e) {
    value.reset();
    clog.exceptionError("Error loading token \"" + key + "\": " + errorText(e), e);
  }
}

QCoro::Task<void> OAuthToken::clearStoredToken() {
  const QString key = storageKey();
  // Emptied before the first suspension, so nobody sees the old value while the removal is still
  // running.
  value.reset();
  try {
    SecureStorage storage;
    auto remove = storage.remove(key);
    co_await std::move(remove);
  } catch (const std::exception& e) {
    clog.exceptionError("Error clearing token \"" + key + "\": " + errorText(e), e);
  }
}

}  // namespace corvane
