/*
 * Answers the three steps of a password reset: asking for a code, trading the code for a reset
 * token, and trading the token for a new password. The handlers share one ResetState, which lives
 * in memory and is kept alive by the registered routes. Each handler checks the body first, then
 * reads the clock once, drops what has run out and works on what is left. Codes and limits are
 * kept per identifier, while tokens are not tied to one, since there is a single account. A
 * successful reset voids every outstanding token and code.
 */
#include "password-reset-routes.h"

#include "sample-json.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <optional>

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

constexpr int maxCodeRequests = 5;           // per identifier within the window
constexpr int maxWrongCodes = 5;             // in a row, before the code is void
// Also how long an untouched identifier is remembered, see idle(). The product is 900000 ms.
constexpr qint64 windowMs = 15 * 60 * 1000;  // request window and lock-out
constexpr qsizetype maxBodyBytes = 64 * 1024;

const char* const tooManyRequests = "Too many attempts. Please try again later.";
const char* const tooManyCodes = "Too many attempts. Please request a new code.";
const char* const invalidCode = "Invalid or expired code";

// What the server knows about one identifier (method and identifier). Kept for
// identifiers that match no account too, so that they are answered and limited alike.
struct IdentifierState {
  QList<qint64> requests;  // times of the code requests within the window
  QString code;            // empty: no code
  // In milliseconds of the state's clock; it counts only while code is not empty.
  qint64 codeExpires = 0;
  // Checks made while there is no code are counted too.
  int wrongCodes = 0;
  qint64 lockedUntil = 0;
  qint64 lastSeen = 0;  // the last request or check

  // Once lastSeen is a whole window old, so is every time in requests, and dropping the entry
  // cannot loosen the request limit.
  bool idle(qint64 now) const { return code.isEmpty() && lockedUntil <= now && lastSeen + windowMs <= now; }
};

struct ResetState {
  std::shared_ptr<SampleAccount> account;
  ResetCodeDelivery deliver;
  ResetClock now;
  // Both lifetimes are in seconds and are multiplied by 1000 when added to a clock time.
  int codeSeconds = 0;
  int tokenSeconds = 0;
  QHash<QString, IdentifierState> identifiers;
  QHash<QByteArray, qint64> tokens;  // SHA-256 of a reset token -> its expiry

  // Must run before a handler takes a reference into identifiers, because erasing from a QHash can
  // invalidate it.
  void forgetIdle(qint64 now) {
    for (auto it = identifiers.begin(); it != identifiers.end();)
      it = it->idle(now) ? identifiers.erase(it) : std::next(it);
    for (auto it = tokens.begin(); it != tokens.end();) it = it.value() <= now ? tokens.erase(it) : std::next(it);
  }
};

// The body's JSON object, or the refusal to answer.
std::optional<Reply> readBody(const Request& request, Json& body) {
  if (request.body.size() > maxBodyBytes) return refusal(413, "The request body is too large");
  // The final false makes parse() return a discarded value instead of throwing. That value is not
  // an object, so malformed JSON gets the same 400 as an array or a number.
  body = Json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
  if (!body.is_object()) return refusal(400, "The request body must be a JSON object");
  return std::nullopt;
}

// Gives nullopt for a missing key or a value of another type; an empty string is passed on as it
// is.
std::optional<QString> text(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Method and identifier of a code request or check, checked as the app checks them.
struct Who {
  QString method;
  QString identifier;
  // Lower case makes spellings of one address share their limits and code. The method in front
  // keeps the two kinds apart, as in "sms:1234".
  QString key() const { return method + u':' + identifier.toLower(); }
};

// Returns the refusal, or nullopt once who holds a known method and a well-formed identifier. The
// key and the account match rely on that.
std::optional<Reply> readWho(const Json& body, Who& who) {
  const auto method = text(body, "method");
  const auto identifier = text(body, "identifier");
  if (!method || !identifier) return refusal(400, "\"method\" and \"identifier\" are required texts");
  who = {*method, identifier->trimmed()};
  static const QRegularExpression email(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"));
  static const QRegularExpression fourDigits(QStringLiteral(R"(^\d{4}$)"));
  if (who.method == QLatin1String("email")) {
    if (!email.match(who.identifier).hasMatch()) return refusal(400, "Please enter a valid email address");
  } else if (who.method == QLatin1String("sms")) {
    if (!fourDigits.match(who.identifier).hasMatch()) return refusal(400, "Please enter exactly 4 digits");
  } else {
    return refusal(400, "The method must be \"email\" or \"sms\"");
  }
  return std::nullopt;
}

bool matchesAccount(const SampleAccount& account, const Who& who) {
  if (who.method == QLatin1String("email"))
    return who.identifier.compare(account.emailAddress(), Qt::CaseInsensitive) == 0;
  // Punctuation is dropped before the last four digits are compared: "555-0142" becomes "5550142"
  // and matches "0142". A number with fewer than four digits matches nothing.
  QString digits;
  for (const QChar c : account.phoneNumber()) {
    if (c.isDigit()) digits += c;
  }
  return digits.size() >= 4 && digits.right(4) == who.identifier;
}

QString destination(const Who& who) {
  return who.method == QLatin1String("email") ? who.identifier
                                              : QStringLiteral("the phone ending in ") + who.identifier;
}

// Tokens are stored and looked up by this digest, so the token itself is not kept in the state.
QByteArray tokenDigest(const QString& token) {
  return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

Reply requestCode(ResetState& state, const Request& request) {
  Json body;
  Who who;
  if (auto refused = readBody(request, body)) return *refused;
  if (auto refused = readWho(body, who)) return *refused;

  const qint64 now = state.now();
  state.forgetIdle(now);
  IdentifierState& entry = state.identifiers[who.key()];
  entry.lastSeen = now;
  // The window slides. After requests at minutes 0 to 4, one at minute 10 is refused, but at
  // minute 15 the first has dropped out and there is room again. Refused requests are not
  // appended, so they do not prolong the wait.
  entry.requests.removeIf([now](qint64 time) { return time + windowMs <= now; });
  if (entry.requests.size() >= maxCodeRequests) return refusal(429, tooManyRequests);
  entry.requests.append(now);

  // A new request starts over: the previous code and a lock-out end.
  entry.code.clear();
  entry.wrongCodes = 0;
  entry.lockedUntil = 0;
  if (matchesAccount(*state.account, who)) {
    // bounded() yields 0 to 999999, padded with zeros to six digits: 42 becomes "000042".
    entry.code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    entry.codeExpires = now + qint64(state.codeSeconds) * 1000;
    state.deliver(destination(who), entry.code, state.codeSeconds);
  }
  // The same reply with or without a match, so it does not tell whether the account exists.
  return Reply::json(200, Json{{"message", "If the details match an account, a reset code has been sent"}});
}

Reply verifyCode(ResetState& state, const Request& request) {
  Json body;
  Who who;
  if (auto refused = readBody(request, body)) return *refused;
  const auto code = text(body, "resetCode");
  if (!code) return refusal(400, "\"resetCode\" is a required text");
  if (auto refused = readWho(body, who)) return *refused;

  const qint64 now = state.now();
  state.forgetIdle(now);
  IdentifierState& entry = state.identifiers[who.key()];
  entry.lastSeen = now;
  // Comes before the comparison, so checks during a lock-out are not counted.
  if (entry.lockedUntil > now) return refusal(429, tooManyCodes);

  // The test for an empty code is needed because an empty resetCode would equal a cleared code
  // whose expiry still lies ahead.
  const bool valid = !entry.code.isEmpty() && now < entry.codeExpires && sameBytes(code->toUtf8(), entry.code.toUtf8());
  if (!valid) {
    // The first four wrong codes get a 400; the fifth clears the code, starts the lock-out and
    // gets the 429.
    if (++entry.wrongCodes >= maxWrongCodes) {
      entry.code.clear();
      entry.lockedUntil = now + windowMs;
      return refusal(429, tooManyCodes);
    }
    return refusal(400, invalidCode);
  }

  // A code works once; a second check with it counts as wrong.
  entry.code.clear();
  entry.wrongCodes = 0;
  // 32 bytes give 43 characters that need no escaping in a URL.
  const QString token =
      QString::fromLatin1(randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  // Widened to qint64 before multiplying, since an int would overflow beyond 2147483 seconds.
  state.tokens.insert(tokenDigest(token), now + qint64(state.tokenSeconds) * 1000);
  return Reply::json(200, Json{{"resetToken", token.toStdString()}, {"expiresIn", state.tokenSeconds}});
}

Reply resetPassword(ResetState& state, const Request& request) {
  Json body;
  if (auto refused = readBody(request, body)) return *refused;
  const auto token = text(body, "resetToken");
  const auto password = text(body, "newPassword");
  if (!token || !password) return refusal(400, "\"resetToken\" and \"newPassword\" are required texts");

  const qint64 now = state.now();
  state.forgetIdle(now);
  // Presence is enough, because forgetIdle() has just removed the tokens whose expiry has been
  // reached.
  if (!state.tokens.contains(tokenDigest(*token)))
    return refusal(400, "Invalid or expired reset token. Please request a new code.");
  // The token stays good for another try with a longer password.
  if (password->size() < 8) return refusal(400, "Password must be at least 8 characters");

  state.account->setPassword(*password);
  // All tokens go, not just this one, since each of them could set the same account's password
  // again.
  state.tokens.clear();
  for (IdentifierState& entry : state.identifiers) entry.code.clear();
  Json reply = {{"message", "Password reset successfully"}};
  // Merges the fields of mintTokens() into the top level of the reply, next to the message.
  reply.update(state.account->mintTokens());
  return Reply::json(200, reply);
}

}  // namespace

ResetCodeDelivery consoleCodeDelivery() {
  return [](const QString& destination, const QString& code, int lifetimeSeconds) {
    // Whole minutes are shown as such: 900 reads "15 minutes", while 90 reads "90 seconds".
    const QString lifetime = lifetimeSeconds % 60 == 0 ? QStringLiteral("%1 minutes").arg(lifetimeSeconds / 60)
                                                       : QStringLiteral("%1 seconds").arg(lifetimeSeconds);
    std::printf("Password reset code for %s: %s (valid for %s)\n", qPrintable(destination), qPrintable(code),
                qPrintable(lifetime));
    std::fflush(stdout);
  };
}

// Each route's lambda holds a share of the state, so it lives as long as any of them does. An
// empty clock is replaced by the system time; deliver has no such fallback and must be callable.
void registerPasswordResetRoutes(SampleServer& server, const SampleSettings& settings,
                                 std::shared_ptr<SampleAccount> account, ResetCodeDelivery deliver, ResetClock clock) {
  auto state = std::make_shared<ResetState>();
  state->account = std::move(account);
  state->deliver = std::move(deliver);
  state->now = clock ? std::move(clock) : ResetClock([] { return QDateTime::currentMSecsSinceEpoch(); });
  state->codeSeconds = settings.resetCodeSeconds;
  state->tokenSeconds = settings.resetTokenSeconds;

  server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/request-password-reset"),
               [state](const Request& request) { return requestCode(*state, request); });
  server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/verify-reset-code"),
               [state](const Request& request) { return verifyCode(*state, request); });
  server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/reset-password"),
               [state](const Request& request) { return resetPassword(*state, request); });
}

}  // namespace corvane::sample
