#pragma once

#include "net/http-client.h"
#include "net/network.h"

#include "services/biometric-auth-service.h"
#include "services/geolocation.h"
#include "session/oauth-token.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class Environment;

// How a sign-in request ended.
enum class SignInOutcome {
  signedIn,
  refused,          // the server turned the credentials down (400, 401, 403)
  unreachable,      // no connection, no answer in time, or the reply was cut off
  serverFailed,     // any other status, or a reply that does not read as a sign-in
  notSaved,         // signed in, but the keychain could not keep the tokens
  insecureAddress,  // the API host is plain http away from this machine: nothing was sent
  hostChanged,      // the API host changed while the request ran: its pair is not taken
  sessionClosed,    // the patient signed out while the request ran: its pair is not taken
};
// What the sign-in screen tells the patient about a failed sign-in.
QString signInFailureMessage(SignInOutcome outcome);

// The patient's session with the back end: the token pair (bound to the API host that
// issued it), password and refresh-token sign-in, the authenticated client, the
// device's biometric sign-in and the credentials a password sign-in keeps in memory
// until the dashboard has offered biometric sign-in.
class AuthSession : public QObject {
  Q_OBJECT
 public:
  explicit AuthSession(Environment& environment, QObject* parent = nullptr);
  ~AuthSession() override;

  // The signed-in patient's token pair (empty while signed out).
  OAuthToken accessToken{OAuthTokenType::bearerToken};
  OAuthToken refreshToken{OAuthTokenType::refreshToken};
  std::optional<GeoLocation> location;
  bool supportsAllDataAtOnce = false;

  // Stores the bearer token, then the refresh token, then "app_version". When the
  // keychain cannot store them, both tokens are emptied (in memory and, as far as the
  // keychain allows, in storage) and the failure is thrown: the app stays signed out.
  QCoro::Task<void> saveTokensToPreferences();
  // Applies the version rule, then loads the bearer token, then the refresh token.
  QCoro::Task<void> loadTokensFromPreferences();
  // Clears the bearer token, then the refresh token (in memory and in the keychain).
  QCoro::Task<void> clearTokensFromPreferences();

  // True when the sign-in succeeded and the tokens are stored; never throws.
  QCoro::Task<bool> login(QString userNameOrEmail, QString password);
  QCoro::Task<bool> refreshLogin();
  // The same, telling a refusal by the server from a failure to reach it.
  QCoro::Task<SignInOutcome> loginWithOutcome(QString userNameOrEmail, QString password);
  // Takes a successful sign-in reply from the current API host: replaces and stores
  // the token pair.
  QCoro::Task<bool> initializeTokens(QByteArray responseBody);
  // Replaces the token pair with one the back end issued (a sign-in, a password reset):
  // the stored pair is cleared first, then the new one is taken, logged and stored,
  // and signedIn() is emitted. `issuedBy` is the API host the request went to (taken
  // when it was sent): while the app talks to another host, before or during the
  // install, the pair is not taken (hostChanged; nothing stays stored or in memory).
  // `allDataAtOnce` is the patient capability that came with the pair.
  // Never throws: a pair whose claims do not read gives serverFailed, one the keychain
  // cannot keep notSaved (both tokens emptied).
  QCoro::Task<SignInOutcome> installTokenPair(QString access, QString refresh, QString issuedBy,
                                              bool allDataAtOnce = false);
  // The same for the pair a password reset answered with: the patient capability keeps
  // its value (the reset reply carries none) and nothing about the pair is logged.
  QCoro::Task<SignInOutcome> installResetTokenPair(QString access, QString refresh, QString issuedBy);
  // Both tokens present and unexpired.
  bool isValidContext() const;
  QCoro::Task<void> loadCoordinates();

  // A new client over the session's network that sends the bearer token and, on a 401
  // with a valid refresh token, refreshes (one refresh shared by all requests waiting on
  // it) and re-sends once. The token goes only to the session's API host (scheme, host
  // and port), and only while the session lasts: once it has ended, the client's
  // requests fail and none is sent again.
  // `owner`: the object the client's requests belong to (they are aborted when it goes,
  // and cancelled at once when it has gone already); the session when none is named.
  std::unique_ptr<HttpClient> authenticatedClient(RequestOwner owner = {});

  // Ends the session (sign-out; a change of API host ends it by itself): the token pair
  // is forgotten in memory (the keychain is cleared by clearTokensFromPreferences), the
  // session's network is closed, which aborts everything in flight on it, and no
  // sign-in or refresh started before can take, store or use a pair afterwards.
  void endSession();

  // While one lives, a request that brings a token pair (sign-in, refresh, password
  // reset) is running: the controls that change the API host stay disabled.
  class RequestRunning {
   public:
    explicit RequestRunning(AuthSession& session);
    ~RequestRunning();
    RequestRunning(const RequestRunning&) = delete;
    RequestRunning& operator=(const RequestRunning&) = delete;

   private:
    QPointer<AuthSession> session_;
  };
  bool isTokenRequestRunning() const { return tokenRequests_ > 0; }

  // The device's biometric sign-in, bound to this session's API host.
  BiometricAuthService& biometricService() { return biometricService_; }

  // The credentials of a password sign-in, kept in memory until the dashboard has
  // offered biometric sign-in.
  void setBiometricSetupInfo(QString userName, QString password);
  void clearBiometricSetupInfo();
  bool biometricSetupPending = false;
  std::optional<QString> biometricSetupUserName;
  std::optional<QString> biometricSetupPassword;

 signals:
  // A request that brings a token pair started (true) or the last one ended (false).
  void tokenRequestRunningChanged(bool running);
  // A new token pair was stored.
  void signedIn();
  // A sign-in was refused or a refresh failed: what belonged to the old session goes.
  void sessionEnded();
  // The patient signed out (after the tokens were cleared and the preferences reloaded).
  void signedOut();

 private:
  // `session`: the session the request belongs to (its pair is taken only while that
  // session lasts).
  QCoro::Task<SignInOutcome> _signIn(QString path, QByteArray body, quint64 session);
  QCoro::Task<SignInOutcome> _initializeTokens(QByteArray responseBody, QString issuedBy, quint64 session);
  // `allDataAtOnce`: the capability that came with the pair, none to keep the current
  // one. `logged`: whether the sign-in and the pair's claims are logged.
  QCoro::Task<SignInOutcome> _installTokenPair(QString access, QString refresh, QString issuedBy,
                                               std::optional<bool> allDataAtOnce, bool logged, quint64 session);
  // The network of the session, opened for the current API host when none is open.
  std::shared_ptr<Network> _sessionNetwork();
  // Stores the pair and names `host` as the host it belongs to.
  QCoro::Task<void> _saveTokens(QString host);
  QCoro::Task<bool> _sharedRefresh();
  // The error hook of the session's clients: a 401 of the session's host, with a valid
  // refresh token, is answered by a refresh and one re-send through `client` (the
  // client as the request took it, which lasts while this runs). A free function over
  // what the hook captured: the session is looked at only through `session`.
  static QCoro::Task<std::optional<HttpResponse>> _answerFailure(QPointer<AuthSession> session, quint64 generation,
                                                                 QString origin, HttpClient& client,
                                                                 HttpRequest request, HttpException error);
  // The version rule: a pair stored by another version of the app is discarded.
  QCoro::Task<void> _checkVersionAndClearIfNeeded();
  QString currentVersionText() const;

  Environment& environment_;
  BiometricAuthService biometricService_;
  QPointer<QObject> refreshInFlight_;
  int tokenRequests_ = 0;
  // Counts the sessions: sign-out and a change of API host start a new one.
  quint64 session_ = 0;
  // The session's network and the origin of the API host it is bound to.
  std::shared_ptr<Network> network_;
  QString networkOrigin_;
};

}  // namespace corvane
