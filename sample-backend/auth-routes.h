#pragma once

#include "sample-server.h"
#include "sample-settings.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace corvane::sample {

// The sample patient's identity, as the tokens' claims carry it.
struct SampleIdentity {
  QString userName;  // the sign-in name (a setting)
  QString userId;
  QString name;  // the patient's whole name
  QString patientId;
};

// Mints and checks the JWT-shaped tokens of the sample back end. The signing key
// is generated when the server starts; nothing is built in.
class TokenAuthority {
 public:
  explicit TokenAuthority(int bearerLifetimeSeconds, int refreshLifetimeSeconds);
  QString mint(const SampleIdentity& identity, const QString& kind) const;  // kind: "bearer" / "refresh"
  // The claims of a token that is well signed, unexpired and of the kind asked for.
  std::optional<nlohmann::ordered_json> verify(const QString& token, const QString& kind) const;

 private:
  QByteArray _key;
  int _bearerLifetime;
  int _refreshLifetime;
};

// `size` bytes from the system's secure random source.
QByteArray randomBytes(int size);

// Whether two byte strings are equal, in a time that does not depend on where they
// differ (for secrets: signatures, codes).
bool sameBytes(const QByteArray& a, const QByteArray& b);

// The patient id of a request whose "Authorization: Bearer <token>" is valid.
std::optional<QString> authorizedPatientId(const Request& request);

// The sample account while a server runs. Sign-in, refresh and password reset share
// it, so a password set by a reset holds for the next sign-in and the old one no
// longer does. The password is kept only as a salted digest.
class SampleAccount {
 public:
  explicit SampleAccount(const SampleSettings& settings);

  const SampleIdentity& identity() const { return _identity; }
  const QString& emailAddress() const { return _identity.userName; }  // the user name
  const QString& phoneNumber() const { return _phoneNumber; }
  const TokenAuthority& authority() const { return _authority; }

  bool passwordMatches(const QString& password) const;
  void setPassword(const QString& password);

  // A fresh token pair: {"token": ..., "refreshToken": ...}.
  nlohmann::ordered_json mintTokens() const;

 private:
  QByteArray digest(const QString& password) const;

  SampleIdentity _identity;
  QString _phoneNumber;
  TokenAuthority _authority;
  QByteArray _salt;
  QByteArray _passwordDigest;
};

// POST /api/v1/authenticate and /api/v1/authenticate/refresh. Gives the account the
// routes use, for the other routes that change it (password reset).
std::shared_ptr<SampleAccount> registerAuthRoutes(SampleServer& server, const SampleSettings& settings);

// The identity of the sample account.
SampleIdentity sampleIdentity(const SampleSettings& settings);

}  // namespace corvane::sample
