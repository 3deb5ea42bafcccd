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
#include <QNetworkAccessManager>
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

// Scheme, host and port of a URL ("https://api.example:443"); empty when it has no host.
QString originOf(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  const int port = url.port(scheme == "https" ? 443 : scheme == "http" ? 80 : -1);
  return scheme + "://" + url.host().toLower() + ":" + QString::number(port);
}

// How a request of a session that has ended fails.
HttpException sessionEndedError() {
  return HttpException(HttpException::Kind::connection, QStringLiteral("The request's session has ended"));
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
  if (network_) closeNetwork(network_);
}

void AuthSession::endSession() {
  ++session_;
  refreshInFlight_ = nullptr;
  accessToken = OAuthToken(OAuthTokenType::bearerToken);
  refreshToken = OAuthToken(OAuthTokenType::refreshToken);
  // Taken off first: what the abort below resumes opens a network of the new session.
  QNetworkAccessManager* network = network_;
  network_ = nullptr;
  networkOrigin_.clear();
  closeNetwork(network);
}

QNetworkAccessManager* AuthSession::_sessionNetwork() {
  if (!network_) {
    network_ = makeNetwork();
    networkOrigin_ = originOf(QUrl(environment_.apiBaseUrl()));
  }
  return network_;
}

QCoro::Task<void> AuthSession::loadCoordinates() { location = co_await GeoLocation::create(); }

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
  const RequestRunning running(*this);
  // The pair in the reply belongs to the host the request goes to.
  const QString host = environment_.apiBaseUrl();
  if (session != session_) co_return SignInOutcome::sessionClosed;
  // Through the session's network: its connection serves the requests that follow, and
  // the end of the session aborts the request.
  HttpClient client(_sessionNetwork());
  applyReplyLimit(client, ReplyKind::signIn);
  client.headers.insert("Content-Type", "application/x-www-form-urlencoded");
  std::optional<HttpResponse> response;
  try {
    auto post = client.post(host + path, body);
    response = co_await std::move(post);
  } catch (const HttpException& e) {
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
  auto request = _signIn("/api/v1/authenticate", formEncode(fields), session_);
  const SignInOutcome outcome = co_await std::move(request);
  if (outcome == SignInOutcome::refused) emit sessionEnded();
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
  const quint64 session = session_;
  auto request = _signIn("/api/v1/authenticate/refresh", formEncode(fields), session);
  const SignInOutcome outcome = co_await std::move(request);
  // A refresh of a session that has ended says nothing about the one after it.
  if (outcome != SignInOutcome::signedIn && session == session_) emit sessionEnded();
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
  // Why the pair may not be taken: the host changed, or the session ended (sign-out),
  // before or during the install.
  const auto refusal = [this, &issuedBy, logged, session]() -> std::optional<SignInOutcome> {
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
      auto drop = clearTokensFromPreferences();
      co_await std::move(drop);
      co_return *refused;
    }
    emit signedIn();
    co_return SignInOutcome::signedIn;
  } catch (const std::exception& e) {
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
  if (refreshInFlight_ == inFlight) refreshInFlight_ = nullptr;
  emit inFlight->finished(ok);
  inFlight->deleteLater();
  co_return ok;
}

std::unique_ptr<HttpClient> AuthSession::authenticatedClient() {
  auto client = std::make_unique<HttpClient>(_sessionNetwork());
  applyReplyLimit(*client, ReplyKind::patient);
  // The session and the host this client's pair belongs to.
  const QPointer<AuthSession> owner(this);
  const quint64 session = session_;
  const QString origin = networkOrigin_;
  const auto current = [owner, session] { return owner && owner->session_ == session; };
  client->requestHook = [owner, origin, current](HttpRequest& request) {
    if (current() && originOf(request.url) == origin) {
      request.headers.insert("Authorization", "Bearer " + owner->accessToken.value.value_or(QString()));
    }
    request.headers.insert("Accept", "*/*");
  };
  client->errorHook = [owner, origin, current](HttpClient& self, HttpRequest request,
                                               HttpException error) -> QCoro::Task<std::optional<HttpResponse>> {
    if (error.statusCode() != 401 || request.resent) co_return std::nullopt;
    // A request of a session that has ended is never sent again, least of all with
    // the pair of the session after it.
    if (!current() || originOf(request.url) != origin) throw sessionEndedError();
    const QString sentWith = request.headers.value("Authorization");
    bool refreshed = false;
    if (sentWith != "Bearer " + owner->accessToken.value.value_or(QString()) && owner->isValidContext()) {
      // The pair was renewed while this request was on its way: just send it again.
      refreshed = true;
    } else if (owner->refreshToken.isValid()) {
      auto refresh = owner->_sharedRefresh();
      refreshed = co_await std::move(refresh);
      if (!current()) throw sessionEndedError();
    }
    if (!refreshed) co_return std::nullopt;
    request.headers.insert("Authorization", "Bearer " + owner->accessToken.value.value_or(QString()));
    request.resent = true;
    auto resend = self.sendRaw(request);
    co_return co_await std::move(resend);
  };
  return client;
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
  std::exception_ptr failure;
  try {
    auto saveBearer = accessToken.saveStoredToken();
    co_await std::move(saveBearer);
    auto saveRefresh = refreshToken.saveStoredToken();
    co_await std::move(saveRefresh);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // No plain-text fallback: a pair the keychain cannot keep is not kept at all.
    auto clear = clearTokensFromPreferences();
    co_await std::move(clear);
    std::rethrow_exception(failure);
  }
  // The pair belongs to the API host that issued it.
  SecureStorage storage;
  auto writeHost = storage.write(kTokenHostKey, host);
  co_await std::move(writeHost);
  const QString current = currentVersionText();
  AsyncPreferenceStore store;
  auto write = store.setString(QStringLiteral("app_version"), current);
  co_await std::move(write);
}

QCoro::Task<void> AuthSession::loadTokensFromPreferences() {
  auto check = _checkVersionAndClearIfNeeded();
  co_await std::move(check);
  auto loadBearer = accessToken.loadStoredToken();
  co_await std::move(loadBearer);
  auto loadRefresh = refreshToken.loadStoredToken();
  co_await std::move(loadRefresh);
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
    if (host != environment_.apiBaseUrl()) {
      clog.info("Stored tokens belong to another API host - clearing tokens");
      auto clear = clearTokensFromPreferences();
      co_await std::move(clear);
    }
  }
}

QCoro::Task<void> AuthSession::clearTokensFromPreferences() {
  try {
    SecureStorage storage;
    auto removeHost = storage.remove(kTokenHostKey);
    co_await std::move(removeHost);
  } catch (const std::exception& e) {
    clog.error("Error clearing the token pair's host: " + errorText(e));
  }
  auto clearBearer = accessToken.clearStoredToken();
  co_await std::move(clearBearer);
  auto clearRefresh = refreshToken.clearStoredToken();
  co_await std::move(clearRefresh);
}

QCoro::Task<void> AuthSession::_checkVersionAndClearIfNeeded() {
  AsyncPreferenceStore store;
  auto read = store.getString(QStringLiteral("app_version"));
  const std::optional<QString> stored = co_await std::move(read);
  const QString current = currentVersionText();
  if (stored && *stored == current) co_return;
  printLine("App version changed from " + stored.value_or(QStringLiteral("null")) + " to " + current +
            " - clearing tokens");
  auto clearBearer = accessToken.clearStoredToken();
  co_await std::move(clearBearer);
  auto clearRefresh = refreshToken.clearStoredToken();
  co_await std::move(clearRefresh);
  auto write = store.setString(QStringLiteral("app_version"), current);
  co_await std::move(write);
}

}  // namespace corvane

#include "auth-session.moc"
