// The auth session: the token pair and its storage, sign-in requests and the
// authenticated client.
#include "auth-session.h"

#include "net/http-client.h"
#include "platform/preferences.h"
#include "platform/secure-storage.h"
#include "session/environment.h"
#include "utilities/app-log.h"
#include "net/reply-limits.h"
#include "utilities/json-limits.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QLocale>
#include <QUrl>

namespace corvane {

namespace {

// The keychain entry naming the API host of the stored token pair.
const QString kTokenHostKey = QStringLiteral("token_api_host");

// Announces the end of a token refresh to every request that waits for it.
class RefreshInFlight : public QObject {
  Q_OBJECT
 signals:
  void finished(bool ok);
};

QString shortestNumber(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString claimsText(const Json& claims) { return QString::fromStdString(claims.dump()); }

QString expiryText(const OAuthToken& token) {
  const auto expiry = token.expiration();
  return expiry ? expiry->toString(Qt::ISODateWithMs) : QString("null");
}

// Clears both stored tokens and the host they belong to, without a session: what a
// session that has gone while storing a pair leaves behind.
QCoro::Task<void> clearStoredTokenPair() {
  OAuthToken bearer(OAuthTokenType::bearerToken);
  OAuthToken refresh(OAuthTokenType::refreshToken);
  try {
    SecureStorage storage;
    auto removeHost = storage.remove(kTokenHostKey);
    co_await std::move(removeHost);
  } catch (const std::exception& e) {
    clog.error("Error clearing the token pair's host: " + errorText(e));
  }
  auto clearBearer = bearer.clearStoredToken();
  co_await std::move(clearBearer);
  auto clearRefresh = refresh.clearStoredToken();
  co_await std::move(clearRefresh);
}

// Forgets the pair in memory at once (while the session is still there) and clears it
// from the keychain without the session, which may go meanwhile.
QCoro::Task<void> dropTokenPair(QPointer<AuthSession> session) {
  if (session) {
    session->accessToken.value.reset();
    session->refreshToken.value.reset();
  }
  auto clear = clearStoredTokenPair();
  co_await std::move(clear);
}

}  // namespace

AuthSession::AuthSession(Environment& environment, QObject* parent)
    : QObject(parent),
      environment_(environment),
      biometricService_([env = QPointer<Environment>(&environment)] { return env ? env->apiBaseUrl() : QString(); }) {
  // A pair and a connection belong to one API host: a change of host ends the session.
  connect(&environment, &Environment::apiBaseUrlChanged, this, [this] { endSession(); });
}

AuthSession::~AuthSession() {
  // What still runs on the session's network ends with an error rather than never.
  if (network_) network_->close();
}

void AuthSession::endSession() {
  ++session_;
  refreshInFlight_ = nullptr;
  accessToken = OAuthToken(OAuthTokenType::bearerToken);
  refreshToken = OAuthToken(OAuthTokenType::refreshToken);
  // Taken off before it is closed: a request of the new session opens a network of its
  // own. (The aborted requests resume later, from the event loop.)
  const std::shared_ptr<Network> network = std::exchange(network_, nullptr);
  networkOrigin_.clear();
  if (network) network->close();
}

std::shared_ptr<Network> AuthSession::_sessionNetwork() {
  if (!network_) {
    network_ = Network::open();
    networkOrigin_ = originOf(QUrl(environment_.apiBaseUrl()));
  }
  return network_;
}

QCoro::Task<void> AuthSession::loadCoordinates() {
  const QPointer<AuthSession> self(this);
  auto create = GeoLocation::create();
  std::optional<GeoLocation> found = co_await std::move(create);
  if (self) location = std::move(found);
}

QString signInFailureMessage(SignInOutcome outcome) {
  switch (outcome) {
    case SignInOutcome::refused:
      return QStringLiteral("Invalid email address or password");
    case SignInOutcome::unreachable:
      return QStringLiteral("Cannot reach the server. Please check your connection and try again.");
    case SignInOutcome::serverFailed:
      return QStringLiteral("The server could not sign you in. Please try again later.");
    case SignInOutcome::insecureAddress:
      return QStringLiteral("The server's address is not secure. Please contact technical support.");
    case SignInOutcome::notSaved:
      return QStringLiteral("Your sign-in could not be saved on this device. Please try again.");
    case SignInOutcome::hostChanged:
      return QStringLiteral(
          "The server was changed while you were signing in, so that sign-in was not kept. "
          "Please sign in again.");
    case SignInOutcome::sessionClosed:
      return QStringLiteral(
          "You were signed out while signing in, so that sign-in was not kept. "
          "Please sign in again.");
    case SignInOutcome::signedIn:
      break;
  }
  return {};
}

AuthSession::RequestRunning::RequestRunning(AuthSession& session) : session_(&session) {
  if (++session.tokenRequests_ == 1) emit session.tokenRequestRunningChanged(true);
}

AuthSession::RequestRunning::~RequestRunning() {
  if (session_ && --session_->tokenRequests_ == 0) emit session_->tokenRequestRunningChanged(false);
}

QCoro::Task<SignInOutcome> AuthSession::_signIn(QString path, QByteArray body, quint64 session) {
  const QPointer<AuthSession> self(this);
  const RequestRunning running(*this);
  // The pair in the reply belongs to the host the request goes to.
  const QString host = environment_.apiBaseUrl();
  if (session != session_) co_return SignInOutcome::sessionClosed;
  // Through the session's network: its connection serves the requests that follow, and
  // the end of the session aborts the request.
  HttpClient client(_sessionNetwork(), this);
  applyReplyLimit(client, ReplyKind::signIn);
  client.headers.insert("Content-Type", "application/x-www-form-urlencoded");
  std::optional<HttpResponse> response;
  try {
    auto post = client.post(host + path, body);
    response = co_await std::move(post);
  } catch (const HttpException& e) {
    // A session that has gone takes nothing (its network was closed with it).
    if (!self) co_return SignInOutcome::sessionClosed;
    if (session != session_) {
      clog.warning("The session ended while a sign-in ran: its token pair is not taken");
      co_return host != environment_.apiBaseUrl() ? SignInOutcome::hostChanged : SignInOutcome::sessionClosed;
    }
    clog.warning("Sign-in request failed: " + errorText(e));
    switch (e.kind()) {
      case HttpException::Kind::badStatus: {
        const int status = e.statusCode();
        co_return status == 400 || status == 401 || status == 403 ? SignInOutcome::refused
                                                                  : SignInOutcome::serverFailed;
      }
      case HttpException::Kind::tooLarge:
        co_return SignInOutcome::serverFailed;
      case HttpException::Kind::refused:
        co_return SignInOutcome::insecureAddress;
      default:
        co_return SignInOutcome::unreachable;
    }
  }
  if (!self) co_return SignInOutcome::sessionClosed;
  if (response->statusCode != 200) {
    clog.warning(QString("Sign-in request answered with status %1").arg(response->statusCode));
    co_return SignInOutcome::serverFailed;
  }
  auto init = _initializeTokens(response->body, host, session);
  co_return co_await std::move(init);
}

QCoro::Task<SignInOutcome> AuthSession::loginWithOutcome(QString userNameOrEmail, QString password) {
  QList<QPair<QString, QString>> fields{{"userNameOrEmail", userNameOrEmail}, {"password", password}};
  if (location) {
    fields.append({"longitude", shortestNumber(location->lon)});
    fields.append({"latitude", shortestNumber(location->lat)});
  }
  const QPointer<AuthSession> self(this);
  auto request = _signIn("/api/v1/authenticate", formEncode(fields), session_);
  const SignInOutcome outcome = co_await std::move(request);
  if (self && outcome == SignInOutcome::refused) emit sessionEnded();
  co_return outcome;
}

QCoro::Task<bool> AuthSession::login(QString userNameOrEmail, QString password) {
  auto request = loginWithOutcome(std::move(userNameOrEmail), std::move(password));
  co_return (co_await std::move(request)) == SignInOutcome::signedIn;
}

QCoro::Task<bool> AuthSession::refreshLogin() {
  if (!refreshToken.isValid()) {
    emit sessionEnded();
    co_return false;
  }
  QList<QPair<QString, QString>> fields{{"patientID", refreshToken.patientID().value_or("null")},
                                        {"token", accessToken.value.value_or("null")},
                                        {"refreshToken", refreshToken.value.value_or("null")}};
  if (location) {
    fields.append({"longitude", shortestNumber(location->lon)});
    fields.append({"latitude", shortestNumber(location->lat)});
  }
  const QPointer<AuthSession> self(this);
  const quint64 session = session_;
  auto request = _signIn("/api/v1/authenticate/refresh", formEncode(fields), session);
  const SignInOutcome outcome = co_await std::move(request);
  // A refresh of a session that has ended says nothing about the one after it.
  if (self && outcome != SignInOutcome::signedIn && session == session_) emit sessionEnded();
  co_return outcome == SignInOutcome::signedIn;
}

QCoro::Task<bool> AuthSession::initializeTokens(QByteArray responseBody) {
  auto init = _initializeTokens(std::move(responseBody), environment_.apiBaseUrl(), session_);
  co_return (co_await std::move(init)) == SignInOutcome::signedIn;
}

QCoro::Task<SignInOutcome> AuthSession::_initializeTokens(QByteArray responseBody, QString issuedBy, quint64 session) {
  QString token;
  QString refresh;
  bool allDataAtOnce = false;
  try {
    // The parse error names the position only: the reply holds the tokens.
    const Json body = parseJsonChecked(responseBody);
    token = QString::fromStdString(body.at("token").get<std::string>());
    refresh = QString::fromStdString(body.at("refreshToken").get<std::string>());
    if (!body.contains("patientCapabilities") || body.at("patientCapabilities").is_null()) {
      clog.warning("No patient capabilities received from server, defaulting to individual calls");
    } else {
      const Json& caps = body.at("patientCapabilities");
      allDataAtOnce = caps.contains("supportsAllDataAtOnce") && !caps.at("supportsAllDataAtOnce").is_null()
                          ? caps.at("supportsAllDataAtOnce").get<bool>()
                          : false;
      clog.info(QString("Patient implementation capabilities: supportsAllDataAtOnce=") +
                (allDataAtOnce ? "true" : "false"));
    }
  } catch (const std::exception& e) {
    clog.exceptionError("Error initializing patient context", e, StackTrace::current());
    co_return SignInOutcome::serverFailed;
  }
  auto install =
      _installTokenPair(std::move(token), std::move(refresh), std::move(issuedBy), allDataAtOnce, true, session);
  co_return co_await std::move(install);
}

QCoro::Task<SignInOutcome> AuthSession::installTokenPair(QString access, QString refresh, QString issuedBy,
                                                         bool allDataAtOnce) {
  auto install =
      _installTokenPair(std::move(access), std::move(refresh), std::move(issuedBy), allDataAtOnce, true, session_);
  co_return co_await std::move(install);
}

QCoro::Task<SignInOutcome> AuthSession::installResetTokenPair(QString access, QString refresh, QString issuedBy) {
  auto install =
      _installTokenPair(std::move(access), std::move(refresh), std::move(issuedBy), std::nullopt, false, session_);
  co_return co_await std::move(install);
}

QCoro::Task<SignInOutcome> AuthSession::_installTokenPair(QString access, QString refresh, QString issuedBy,
                                                          std::optional<bool> allDataAtOnce, bool logged,
                                                          quint64 session) {
  // Why the pair may not be taken: the session went, the host changed, or the session
  // ended (sign-out), before or during the install.
  const QPointer<AuthSession> self(this);
  const auto refusal = [this, self, &issuedBy, logged, session]() -> std::optional<SignInOutcome> {
    if (!self) return SignInOutcome::sessionClosed;
    if (issuedBy != environment_.apiBaseUrl()) {
      if (logged) clog.warning("The API host changed while a sign-in ran: its token pair is not taken");
      return SignInOutcome::hostChanged;
    }
    if (session != session_) {
      if (logged) clog.warning("The session ended while a sign-in ran: its token pair is not taken");
      return SignInOutcome::sessionClosed;
    }
    return std::nullopt;
  };
  if (const auto refused = refusal()) co_return *refused;
  bool saving = false;
  try {
    // A stale pair is cleared (and that clearing awaited) before the new pair is stored.
    auto clear = clearTokensFromPreferences();
    co_await std::move(clear);
    if (const auto refused = refusal()) co_return *refused;
    if (allDataAtOnce) supportsAllDataAtOnce = *allDataAtOnce;
    accessToken = OAuthToken(OAuthTokenType::bearerToken, access);
    refreshToken = OAuthToken(OAuthTokenType::refreshToken, refresh);
    if (logged) {
      const Json claims = accessToken.claims();
      const QString userName = QString::fromStdString(claims.at("userName").get<std::string>());
      const QString userId = QString::fromStdString(claims.at("userID").get<std::string>());
      const QString name = QString::fromStdString(claims.at("name").get<std::string>());
      clog.info("Logged In - " + userName + "::" + userId + " (" + name + ")");
      clog.info("\tToken Expires " + expiryText(accessToken) + ", Refresh Token Expires " + expiryText(refreshToken));
      clog.info("Token claims: " + claimsText(claims) + ", expiration: " + expiryText(accessToken));
      clog.info("Refresh token claims: " + claimsText(refreshToken.claims()) +
                ", expiration: " + expiryText(refreshToken));
    }
    saving = true;
    auto save = _saveTokens(issuedBy);
    co_await std::move(save);
    if (const auto refused = refusal()) {
      // Switched or signed out while the keychain was writing: the pair goes again.
      auto drop = dropTokenPair(self);
      co_await std::move(drop);
      co_return *refused;
    }
    emit signedIn();
    co_return SignInOutcome::signedIn;
  } catch (const std::exception& e) {
    if (!self) co_return SignInOutcome::sessionClosed;
    if (logged) clog.exceptionError("Error initializing patient context", e, StackTrace::current());
    co_return saving ? SignInOutcome::notSaved : SignInOutcome::serverFailed;
  }
}

bool AuthSession::isValidContext() const { return accessToken.isValid() && refreshToken.isValid(); }

void AuthSession::setBiometricSetupInfo(QString userName, QString password) {
  biometricSetupPending = true;
  biometricSetupUserName = std::move(userName);
  biometricSetupPassword = std::move(password);
}

void AuthSession::clearBiometricSetupInfo() {
  biometricSetupPending = false;
  biometricSetupUserName.reset();
  biometricSetupPassword.reset();
}

QCoro::Task<bool> AuthSession::_sharedRefresh() {
  const QPointer<AuthSession> self(this);
  if (refreshInFlight_) {
    // Another request is refreshing already: wait for its answer.
    QPointer<QObject> inFlight = refreshInFlight_;
    auto finished = qCoro(static_cast<RefreshInFlight*>(inFlight.data()), &RefreshInFlight::finished);
    const bool ok = co_await std::move(finished);
    co_return ok;
  }
  auto* inFlight = new RefreshInFlight();
  refreshInFlight_ = inFlight;
  bool ok = false;
  try {
    auto refresh = refreshLogin();
    ok = co_await std::move(refresh);
  } catch (...) {
    ok = false;
  }
  if (self && refreshInFlight_ == inFlight) refreshInFlight_ = nullptr;
  emit inFlight->finished(ok);
  inFlight->deleteLater();
  co_return ok;
}

std::unique_ptr<HttpClient> AuthSession::authenticatedClient(RequestOwner owner) {
  auto client = std::make_unique<HttpClient>(_sessionNetwork(), owner.isNamed() ? owner : RequestOwner(this));
  applyReplyLimit(*client, ReplyKind::patient);
  // The session and the host this client's pair belongs to.
  const QPointer<AuthSession> session(this);
  const quint64 generation = session_;
  const QString origin = networkOrigin_;
  client->requestHook = [session, generation, origin](HttpRequest& request) {
    if (session && session->session_ == generation && originOf(request.url) == origin) {
      request.headers.insert("Authorization", "Bearer " + session->accessToken.value.value_or(QString()));
    }
    request.headers.insert("Accept", "*/*");
  };
  client->errorHook = [session, generation, origin](HttpClient& client, HttpRequest request, HttpException error) {
    return _answerFailure(session, generation, origin, client, std::move(request), std::move(error));
  };
  return client;
}

QCoro::Task<std::optional<HttpResponse>> AuthSession::_answerFailure(QPointer<AuthSession> session, quint64 generation,
                                                                     QString origin, HttpClient& client,
                                                                     HttpRequest request, HttpException error) {
  const auto current = [&session, generation] { return session && session->session_ == generation; };
  if (error.statusCode() != 401 || request.resent) co_return std::nullopt;
  // The pair went only to the session's host: a 401 from elsewhere is that host's
  // answer, passed on as it is.
  if (originOf(request.url) != origin) co_return std::nullopt;
  // A request of a session that has ended is never sent again, least of all with the
  // pair of the session after it.
  if (!current()) throw HttpException::sessionEnded();
  const QString sentWith = request.headers.value("Authorization");
  bool refreshed = false;
  if (sentWith != "Bearer " + session->accessToken.value.value_or(QString()) && session->isValidContext()) {
    // The pair was renewed while this request was on its way: just send it again.
    refreshed = true;
  } else if (session->refreshToken.isValid()) {
    auto refresh = session->_sharedRefresh();
    refreshed = co_await std::move(refresh);
    if (!current()) throw HttpException::sessionEnded();
  }
  if (!refreshed) co_return std::nullopt;
  request.headers.insert("Authorization", "Bearer " + session->accessToken.value.value_or(QString()));
  request.resent = true;
  // Through the client as the request took it (the one that sent it may have gone): a
  // request whose owner went meanwhile is cancelled at once, and nothing is sent.
  auto resend = client.sendRaw(request);
  co_return co_await std::move(resend);
}

QString AuthSession::currentVersionText() const {
  const PackageInfo& info = environment_.packageInfo();
  return info.version + "+" + info.buildNumber;
}

QCoro::Task<void> AuthSession::saveTokensToPreferences() {
  auto save = _saveTokens(environment_.apiBaseUrl());
  co_await std::move(save);
}

QCoro::Task<void> AuthSession::_saveTokens(QString host) {
  // The session may go while the keychain writes: what is stored is taken now, and the
  // session is looked at again only through `self`.
  const QPointer<AuthSession> self(this);
  OAuthToken bearer = accessToken;
  OAuthToken refresh = refreshToken;
  std::exception_ptr failure;
  try {
    auto saveBearer = bearer.saveStoredToken();
    co_await std::move(saveBearer);
    auto saveRefresh = refresh.saveStoredToken();
    co_await std::move(saveRefresh);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // No plain-text fallback: a pair the keychain cannot keep is not kept at all.
    auto clear = dropTokenPair(self);
    co_await std::move(clear);
    std::rethrow_exception(failure);
  }
  // The pair belongs to the API host that issued it.
  SecureStorage storage;
  auto writeHost = storage.write(kTokenHostKey, host);
  co_await std::move(writeHost);
  if (!self) co_return;  // the version goes with the session that is still there
  const QString current = currentVersionText();
  AsyncPreferenceStore store;
  auto write = store.setString(QStringLiteral("app_version"), current);
  co_await std::move(write);
}

QCoro::Task<void> AuthSession::loadTokensFromPreferences() {
  const QPointer<AuthSession> self(this);
  auto check = _checkVersionAndClearIfNeeded();
  co_await std::move(check);
  // Read into tokens of this call, and taken only while the session is still there.
  OAuthToken bearer(OAuthTokenType::bearerToken);
  OAuthToken refresh(OAuthTokenType::refreshToken);
  auto loadBearer = bearer.loadStoredToken();
  co_await std::move(loadBearer);
  auto loadRefresh = refresh.loadStoredToken();
  co_await std::move(loadRefresh);
  if (!self) co_return;
  accessToken.value = bearer.value;
  refreshToken.value = refresh.value;
  // A pair issued by another API host (the brand or environment changed since) is
  // never sent to this one.
  if (accessToken.value || refreshToken.value) {
    std::optional<QString> host;
    try {
      SecureStorage storage;
      auto readHost = storage.read(kTokenHostKey);
      host = co_await std::move(readHost);
    } catch (const std::exception& e) {
      clog.error("Error reading the token pair's host: " + errorText(e));
    }
    if (!self) co_return;
    if (host != environment_.apiBaseUrl()) {
      clog.info("Stored tokens belong to another API host - clearing tokens");
      auto clear = clearTokensFromPreferences();
      co_await std::move(clear);
    }
  }
}

QCoro::Task<void> AuthSession::clearTokensFromPreferences() {
  auto clear = dropTokenPair(this);
  co_await std::move(clear);
}

QCoro::Task<void> AuthSession::_checkVersionAndClearIfNeeded() {
  const QPointer<AuthSession> self(this);
  const QString current = currentVersionText();
  AsyncPreferenceStore store;
  auto read = store.getString(QStringLiteral("app_version"));
  const std::optional<QString> stored = co_await std::move(read);
  if (stored && *stored == current) co_return;
  printLine("App version changed from " + stored.value_or(QStringLiteral("null")) + " to " + current +
            " - clearing tokens");
  if (self) {
    accessToken.value.reset();
    refreshToken.value.reset();
  }
  OAuthToken bearer(OAuthTokenType::bearerToken);
  OAuthToken refresh(OAuthTokenType::refreshToken);
  auto clearBearer = bearer.clearStoredToken();
  co_await std::move(clearBearer);
  auto clearRefresh = refresh.clearStoredToken();
  co_await std::move(clearRefresh);
  auto write = store.setString(QStringLiteral("app_version"), current);
  co_await std::move(write);
}

}  // namespace corvane

#include "auth-session.moc"
