#include "auth-routes.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

const TokenAuthority* activeAuthority = nullptr;

// The form fields of an application/x-www-form-urlencoded body, decoded.
QHash<QString, QString> formFields(const QByteArray& body)
{
    QHash<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

Reply tokenReply(const TokenAuthority& authority, const SampleIdentity& identity, const SampleSettings& settings)
{
    Json body = {{"token", authority.mint(identity, "bearer").toStdString()},
                 {"refreshToken", authority.mint(identity, "refresh").toStdString()},
                 {"patientCapabilities", {{"supportsAllDataAtOnce", settings.supportsAllDataAtOnce}}}};
    return Reply::json(200, body);
}

Reply refused()
{
    return Reply::json(401, {{"error", "invalid_grant"}, {"message", "Invalid user name or password"}});
}

}  // namespace

TokenAuthority::TokenAuthority(int bearerLifetimeSeconds, int refreshLifetimeSeconds)
    : _bearerLifetime(bearerLifetimeSeconds), _refreshLifetime(refreshLifetimeSeconds)
{
    // A fresh signing key every time the server starts.
    _key.resize(32);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(_key.data()),
                                         reinterpret_cast<quint32*>(_key.data() + _key.size()));
}

QString TokenAuthority::mint(const SampleIdentity& identity, const QString& kind) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const int lifetime = kind == QLatin1String("refresh") ? _refreshLifetime : _bearerLifetime;
    const Json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const Json payload = {{"exp", now + lifetime},
                          {"iat", now},
                          {"kind", kind.toStdString()},
                          {"jti", QString::number(QRandomGenerator::system()->generate64(), 16).toStdString()},
                          {"claims",
                           {{"userName", identity.userName.toStdString()},
                            {"userID", identity.userId.toStdString()},
                            {"name", identity.name.toStdString()},
                            {"patientID", identity.patientId.toStdString()}}}};
    const QByteArray signingInput = base64Url(QByteArray::fromStdString(header.dump())) + '.'
                                    + base64Url(QByteArray::fromStdString(payload.dump()));
    const QByteArray signature = QMessageAuthenticationCode::hash(signingInput, _key, QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

std::optional<Json> TokenAuthority::verify(const QString& token, const QString& kind) const
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray expected = base64Url(
        QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], _key, QCryptographicHash::Sha256));
    if (expected.size() != parts[2].size())
        return std::nullopt;
    // Constant-time comparison of the signatures.
    unsigned char diff = 0;
    for (int i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ parts[2][i]);
    if (diff != 0)
        return std::nullopt;
    const QByteArray payloadBytes =
        QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const Json payload = Json::parse(payloadBytes.toStdString(), nullptr, false);
    if (!payload.is_object() || !payload.contains("exp") || !payload["exp"].is_number_integer())
        return std::nullopt;
    if (payload.value("kind", std::string()) != kind.toStdString())
        return std::nullopt;
    if (payload["exp"].get<qint64>() <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return payload["claims"];
}

SampleIdentity sampleIdentity(const SampleSettings& settings)
{
    return SampleIdentity{settings.userName, QStringLiteral("U-100245"), QStringLiteral("Marisol Vega"),
                          QStringLiteral("P-100245")};
}

std::optional<QString> authorizedPatientId(const Request& request)
{
    if (!activeAuthority)
        return std::nullopt;
    const QString header = request.headers.value(QStringLiteral("authorization"));
    if (!header.startsWith(QLatin1String("Bearer ")))
        return std::nullopt;
    const auto claims = activeAuthority->verify(header.mid(7).trimmed(), QStringLiteral("bearer"));
    if (!claims || !claims->contains("patientID"))
        return std::nullopt;
    return QString::fromStdString((*claims)["patientID"].get<std::string>());
}

void registerAuthRoutes(SampleServer& server, const SampleSettings& settings)
{
    auto authority = std::make_shared<TokenAuthority>(settings.bearerLifetimeSeconds, settings.refreshLifetimeSeconds);
    activeAuthority = authority.get();
    QObject::connect(&server, &QObject::destroyed, [raw = authority.get()] {
        if (activeAuthority == raw)
            activeAuthority = nullptr;
    });
    const SampleIdentity identity = sampleIdentity(settings);

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/authenticate"),
                 [authority, identity, settings](const Request& request) {
                     const auto fields = formFields(request.body);
                     const QString user = fields.value(QStringLiteral("userNameOrEmail"));
                     const QString password = fields.value(QStringLiteral("password"));
                     if (user.compare(settings.userName, Qt::CaseInsensitive) != 0 || password != settings.password)
                         return refused();
                     return tokenReply(*authority, identity, settings);
                 });

    server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/authenticate/refresh"),
                 [authority, identity, settings](const Request& request) {
                     const auto fields = formFields(request.body);
                     const auto claims =
                         authority->verify(fields.value(QStringLiteral("refreshToken")), QStringLiteral("refresh"));
                     if (!claims || (*claims).value("patientID", std::string())
                                        != fields.value(QStringLiteral("patientID")).toStdString())
                         return refused();
                     return tokenReply(*authority, identity, settings);
                 });
}

}  // namespace corvane::sample
