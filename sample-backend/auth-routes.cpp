/*
 * Signs in one sample account and issues its signed tokens. registerAuthRoutes creates the
 * account, adds the sign-in and refresh routes and publishes the account's TokenAuthority through
 * activeAuthority; authorizedPatientId then checks other requests against it and gives nothing
 * before that call. The signing key lives only in memory, so tokens from an earlier run are
 * refused after a restart.
 */
#include "auth-routes.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

// The URL-safe alphabet without padding, as the JWT format requires; verify has to encode its
// signature the same way to compare it.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Not owning: it points into the account that the route handlers keep alive, and is reset when the
// server is destroyed.
const TokenAuthority* activeAuthority = nullptr;

// The form fields of an application/x-www-form-urlencoded body, decoded.
QHash<QString, QString> formFields(const QByteArray& body) {
  QHash<QString, QString> fields;
  for (const QByteArray& pair : body.split('&')) {
    if (pair.isEmpty()) continue;
    // The body is split before it is decoded, so an encoded & or = stays part of its value. A pair
    // without = gets an empty value, and a repeated name keeps the last one.
    const int eq = pair.indexOf('=');
    QByteArray name = eq < 0 ? pair : pair.left(eq);
    QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    // Before percent-decoding, so that an encoded plus survives: "a%2Bb+c" becomes "a+b c".
    name.replace('+', ' ');
    value.replace('+', ' ');
    fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                  QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
  }
  return fields;
}

Reply tokenReply(const SampleAccount& account, const SampleSettings& settings) {
  Json body = account.mintTokens();
  body["patientCapabilities"] = {{"supportsAllDataAtOnce", settings.supportsAllDataAtOnce}};
  return Reply::json(200, body);
}

// One reply for an unknown user, a wrong password and a refused refresh token, so the caller
// cannot tell which it was.
Reply refused() { return Reply::json(401, {{"error", "invalid_grant"}, {"message", "Invalid user name or password"}}); }

}  // namespace

TokenAuthority::TokenAuthority(int bearerLifetimeSeconds, int refreshLifetimeSeconds)
    : _key(randomBytes(32))  // a fresh signing key every time the server starts
      ,
      _bearerLifetime(bearerLifetimeSeconds),
      _refreshLifetime(refreshLifetimeSeconds) {}

// Builds header.payload.signature. Any kind other than "refresh" gets the bearer lifetime.
QString TokenAuthority::mint(const SampleIdentity& identity, const QString& kind) const {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const int lifetime = kind == QLatin1String("refresh") ? _refreshLifetime : _bearerLifetime;
  const Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
  // The random jti makes tokens differ even when they are minted for the same user in the same
  // second.
  const Json payload = {{"exp", now + lifetime},
                        {"iat", now},
                        {"kind", kind.toStdString()},
                        {"jti", QString::number(QRandomGenerator::system()->generate64(), 16).toStdString()},
                        {"claims",
                         {{"userName", identity.userName.toStdString()},
                          {"userID", identity.userId.toStdString()},
                          {"name", identity.name.toStdString()},
                          {"patientID", identity.patientId.toStdString()}}}};
  const QByteArray signingInput =
      base64Url(QByteArray::fromStdString(header.dump())) + '.' + base64Url(QByteArray::fromStdString(payload.dump()));
  const QByteArray signature = QMessageAuthenticationCode::hash(signingInput, _key, QCryptographicHash::Sha256);
  return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

// Returns the claims only if the signature, the payload's form, the kind and the expiry all pass,
// in that order, so nothing is parsed before the signature matches. The header's alg is not
// consulted: the check is HMAC-SHA256 whatever it says.
std::optional<Json> TokenAuthority::verify(const QString& token, const QString& kind) const {
  const QList<QByteArray> parts = token.toLatin1().split('.');
  if (parts.size() != 3) return std::nullopt;
  const QByteArray expected =
      base64Url(QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], _key, QCryptographicHash::Sha256));
  if (!sameBytes(expected, parts[2])) return std::nullopt;
  const QByteArray payloadBytes =
      QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  // With exceptions turned off, malformed text gives a discarded value, which the is_object test
  // below rejects.
  const Json payload = Json::parse(payloadBytes.toStdString(), nullptr, false);
  if (!payload.is_object() || !payload.contains("exp") || !payload["exp"].is_number_integer()) return std::nullopt;
  // Keeps a long-lived refresh token from being used as a bearer token, and the reverse.
  if (payload.value("kind", std::string()) != kind.toStdString()) return std::nullopt;
  // The expiry second itself is already too late: minted at 1000 with a lifetime of 60, a token
  // passes until 1059 and fails at 1060.
  if (payload["exp"].get<qint64>() <= QDateTime::currentSecsSinceEpoch()) return std::nullopt;
  return payload["claims"];
}

QByteArray randomBytes(int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (char& byte : bytes) byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
  return bytes;
}

// Gathers the differences of all bytes instead of stopping at the first, so the time taken does
// not show where two values of equal length differ.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Members are initialised in the order of their declaration, so _salt must be declared before
// _passwordDigest, whose digest reads it.
SampleAccount::SampleAccount(const SampleSettings& settings)
    : _identity(sampleIdentity(settings)),
      _phoneNumber(settings.phoneNumber),
      _authority(settings.bearerLifetimeSeconds, settings.refreshLifetimeSeconds),
      _salt(randomBytes(16)),
      _passwordDigest(digest(settings.password)) {}

QByteArray SampleAccount::digest(const QString& password) const {
  return QMessageAuthenticationCode::hash(password.toUtf8(), _salt, QCryptographicHash::Sha256);
}

bool SampleAccount::passwordMatches(const QString& password) const {
  return sameBytes(digest(password), _passwordDigest);
}

// The salt stays the same, so passwordMatches can compare against the new digest straight away.
void SampleAccount::setPassword(const QString& password) { _passwordDigest = digest(password); }

Json SampleAccount::mintTokens() const {
  return Json{{"token", _authority.mint(_identity, "bearer").toStdString()},
              {"refreshToken", _authority.mint(_identity, "refresh").toStdString()}};
}

SampleIdentity sampleIdentity(const SampleSettings& settings) {
  return SampleIdentity{settings.userName, QStringLiteral("U-100245"), QStringLiteral("Marisol Vega"),
                        QStringLiteral("P-100245")};
}

std::optional<QString> authorizedPatientId(const Request& request) {
  if (!activeAuthority) return std::nullopt;
  const QString header = request.headers.value(QStringLiteral("authorization"));
  // The scheme must match exactly, including its case and the space; mid(7) then skips those 7
  // characters.
  if (!header.startsWith(QLatin1String("Bearer "))) return std::nullopt;
  const auto claims = activeAuthority->verify(header.mid(7).trimmed(), QStringLiteral("bearer"));
  if (!claims || !claims->contains("patientID")) return std::nullopt;
  return QString::fromStdString((*claims)["patientID"].get<std::string>());
}

// The handlers and the caller share ownership of the account, so a password changed through the
// returned pointer applies to the next sign-in.
std::shared_ptr<SampleAccount> registerAuthRoutes(SampleServer& server, const SampleSettings& settings) {
  auto account = std::make_shared<SampleAccount>(settings);
  activeAuthority = &account->authority();
  QObject::connect(&server, &QObject::destroyed, [raw = &account->authority()] {
    // A later registration may have published another authority, which must not be cleared when
    // this server goes.
    if (activeAuthority == raw) activeAuthority = nullptr;
  });

  server.route(
      QStringLiteral("POST"), QStringLiteral("/api/v1/authenticate"), [account, settings](const Request& request) {
        const auto fields = formFields(request.body);
        const QString user = fields.value(QStringLiteral("userNameOrEmail"));
        const QString password = fields.value(QStringLiteral("password"));
        // The user name is compared without regard to case, the password exactly.
        if (user.compare(account->identity().userName, Qt::CaseInsensitive) != 0 || !account->passwordMatches(password))
          return refused();
        return tokenReply(*account, settings);
      });

  server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/authenticate/refresh"),
               [account, settings](const Request& request) {
                 const auto fields = formFields(request.body);
                 const auto claims = account->authority().verify(fields.value(QStringLiteral("refreshToken")),
                                                                 QStringLiteral("refresh"));
                 // The patientID sent must equal the one in the token, so a refresh token works
                 // only together with its own patient.
                 if (!claims || (*claims).value("patientID", std::string()) !=
                                    fields.value(QStringLiteral("patientID")).toStdString())
                   return refused();
                 return tokenReply(*account, settings);
               });
  return account;
}

}  // namespace corvane::sample
