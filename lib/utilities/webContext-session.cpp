// The web context's session: sign-in requests, the authenticated client, sign-out
// and the dashboard page.
#include "webContext.h"

#include "models/patient-model.h"
#include "models/searchOptions-model.h"

#include "dashboard_page.h"
#include "login_responsive.h"
#include "utilities/app-log.h"
#include "utilities/http-client.h"
#include "utilities/json-limits.h"
#include "utilities/reply-limits.h"
#include "utilities/navigator.h"
#include "widgets/snackbar.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QLocale>

namespace corvane {

namespace {

// Announces the end of a token refresh to every request that waits for it.
class RefreshInFlight : public QObject {
  Q_OBJECT
 signals:
  void finished(bool ok);
};

// The shortest text that reads back as the same double: -118.18131 stays "-118.18131", where the
// default six digits would give "-118.181".
QString shortestNumber(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString claimsText(const Json& claims) { return QString::fromStdString(claims.dump()); }

QString expiryText(const OAuthToken& token) {
  const auto expiry = token.expiration();
  return expiry ? expiry->toString(Qt::ISODateWithMs) : QString("null");
}

}  // namespace

// Position takes longitude first, then latitude; create() hands them to GeoLocation in the same
// order.
QCoro::Task<Position> GeoLocation::determineGeoLocation() { co_return Position{-118.18131, 33.78091}; }

QCoro::Task<GeoLocation> GeoLocation::create() {
  const Position position = co_await determineGeoLocation();
  co_return GeoLocation{position.longitude, position.latitude};
}

QCoro::Task<void> WebContext::loadCoordinates() { location = co_await GeoLocation::create(); }

QString signInFailureMessage(SignInOutcome outcome) {
  // Without a default case a compiler can warn when a new outcome has no text. signedIn is no
  // failure and gives an empty string.
  switch (outcome) {
    case SignInOutcome::refused:
      return QStringLiteral("Invalid email address or password");
    case SignInOutcome::unreachable:
      return QStringLiteral("Cannot reach the server. Please check your connection and try again.");
    case SignInOutcome::serverFailed:
      return QStringLiteral("The server could not sign you in. Please try again later.");
    case SignInOutcome::notSaved:
      return QStringLiteral("Your sign-in could not be saved on this device. Please try again.");
    case SignInOutcome::signedIn:
      break;
  }
  return {};
}

// Shared by the password and the refresh sign-in: posts the form, sorts HttpException kinds and
// statuses into an outcome, and hands a 200 reply to _initializeTokens. Forgetting the patient is
// left to the callers, as their rules differ.
QCoro::Task<SignInOutcome> WebContext::_signIn(QString path, QByteArray body) {
  HttpClient client;
  applyReplyLimit(client, ReplyKind::signIn);
  client.headers.insert("Content-Type", "application/x-www-form-urlencoded");
  std::optional<HttpResponse> response;
  try {
    auto post = client.post(apiBaseUrl + path, body);
    response = co_await std::move(post);
  } catch (const HttpException& e) {
    clog.warning("Sign-in request failed: " + errorText(e));
    switch (e.kind()) {
      case HttpException::Kind::badStatus: {
        const int status = e.statusCode();
        // For example, 401 gives refused, while 404 or 500 gives serverFailed.
        co_return status == 400 || status == 401 || status == 403 ? SignInOutcome::refused
                                                                  : SignInOutcome::serverFailed;
      }
      case HttpException::Kind::tooLarge:
        co_return SignInOutcome::serverFailed;
      default:
        co_return SignInOutcome::unreachable;
    }
  }
  if (response->statusCode != 200) {
    clog.warning(QString("Sign-in request answered with status %1").arg(response->statusCode));
    co_return SignInOutcome::serverFailed;
  }
  auto init = _initializeTokens(response->body);
  co_return co_await std::move(init);
}

QCoro::Task<SignInOutcome> WebContext::loginWithOutcome(QString userNameOrEmail, QString password) {
  QList<QPair<QString, QString>> fields{{"userNameOrEmail", userNameOrEmail}, {"password", password}};
  if (location) {
    fields.append({"longitude", shortestNumber(location->lon)});
    fields.append({"latitude", shortestNumber(location->lat)});
  }
  auto request = _signIn("/api/v1/authenticate", formEncode(fields));
  const SignInOutcome outcome = co_await std::move(request);
  // Only a refusal forgets the patient; when the server is unreachable or fails, the loaded
  // patient and search options stay.
  if (outcome == SignInOutcome::refused) forgetPatient();
  co_return outcome;
}

QCoro::Task<bool> WebContext::login(QString userNameOrEmail, QString password) {
  auto request = loginWithOutcome(std::move(userNameOrEmail), std::move(password));
  co_return (co_await std::move(request)) == SignInOutcome::signedIn;
}

QCoro::Task<bool> WebContext::refreshLogin() {
  if (!refreshToken.isValid()) {
    forgetPatient();
    co_return false;
  }
  QList<QPair<QString, QString>> fields{{"patientID", refreshToken.patientID().value_or("null")},
                                        {"token", accessToken.value.value_or("null")},
                                        {"refreshToken", refreshToken.value.value_or("null")}};
  if (location) {
    fields.append({"longitude", shortestNumber(location->lon)});
    fields.append({"latitude", shortestNumber(location->lat)});
  }
  auto request = _signIn("/api/v1/authenticate/refresh", formEncode(fields));
  const SignInOutcome outcome = co_await std::move(request);
  // Stricter than loginWithOutcome: any outcome but signedIn forgets the patient, including
  // unreachable.
  if (outcome != SignInOutcome::signedIn) forgetPatient();
  co_return outcome == SignInOutcome::signedIn;
}

QCoro::Task<bool> WebContext::initializeTokens(QByteArray responseBody) {
  auto init = _initializeTokens(std::move(responseBody));
  co_return (co_await std::move(init)) == SignInOutcome::signedIn;
}

// The order matters: both token strings are read first, so a reply without them fails while the
// old pair is still in place. Then the old pair is cleared, the new one is set and its claims are
// read, and storing it comes last.
QCoro::Task<SignInOutcome> WebContext::_initializeTokens(QByteArray responseBody) {
  bool saving = false;
  try {
    // The parse error names the position only: the reply holds the tokens.
    const Json body = parseJsonChecked(responseBody);
    const QString token = QString::fromStdString(body.at("token").get<std::string>());
    const QString refresh = QString::fromStdString(body.at("refreshToken").get<std::string>());
    if (!body.contains("patientCapabilities") || body.at("patientCapabilities").is_null()) {
      supportsAllDataAtOnce = false;
      clog.warning("No patient capabilities received from server, defaulting to individual calls");
    } else {
      const Json& caps = body.at("patientCapabilities");
      // An absent or null entry counts as false; a value that is not a boolean throws and ends in
      // serverFailed.
      supportsAllDataAtOnce = caps.contains("supportsAllDataAtOnce") && !caps.at("supportsAllDataAtOnce").is_null()
                                  ? caps.at("supportsAllDataAtOnce").get<bool>()
                                  : false;
      clog.info(QString("Patient implementation capabilities: supportsAllDataAtOnce=") +
                (supportsAllDataAtOnce ? "true" : "false"));
    }
    // A stale pair is cleared (and that clearing awaited) before the new pair is stored.
    auto clear = clearTokensFromPreferences();
    co_await std::move(clear);
    accessToken = OAuthToken(OAuthTokenType::bearerToken, token);
    refreshToken = OAuthToken(OAuthTokenType::refreshToken, refresh);
    const Json claims = accessToken.claims();
    // A missing claim or one that is not a string throws here, so a token without userName, userID
    // or name is not stored.
    const QString userName = QString::fromStdString(claims.at("userName").get<std::string>());
    const QString userId = QString::fromStdString(claims.at("userID").get<std::string>());
    const QString name = QString::fromStdString(claims.at("name").get<std::string>());
    clog.info("Logged In - " + userName + "::" + userId + " (" + name + ")");
    clog.info("\tToken Expires " + expiryText(accessToken) + ", Refresh Token Expires " + expiryText(refreshToken));
    clog.info("Token claims: " + claimsText(claims) + ", expiration: " + expiryText(accessToken));
    clog.info("Refresh token claims: " + claimsText(refreshToken.claims()) + ", expiration: " + expiryText(refreshToken));
    // From here on a failure means that the pair could not be saved, so the handler reports
    // notSaved instead of serverFailed.
    saving = true;
    auto save = saveTokensToPreferences();
    co_await std::move(save);
    co_return SignInOutcome::signedIn;
  } catch (const std::exception& e) {
    clog.exceptionError("Error initializing patient context", e, StackTrace::current());
    co_return saving ? SignInOutcome::notSaved : SignInOutcome::serverFailed;
  }
}

// Destroys both objects, so references to them must not be kept across a call; a failed refresh
// also ends up here.
void WebContext::forgetPatient() {
  patient_.reset();
  searchOptions_.reset();
}

bool WebContext::isValidContext() const {
  // An expired bearer token makes this false even while the refresh token can still renew it;
  // errorHook then goes on to its refresh branch.
  return accessToken.isValid() && refreshToken.isValid();
}

void WebContext::setBiometricSetupInfo(QString userName, QString password) {
  biometricSetupPending = true;
  biometricSetupUserName = std::move(userName);
  biometricSetupPassword = std::move(password);
}

void WebContext::clearBiometricSetupInfo() {
  biometricSetupPending = false;
  biometricSetupUserName.reset();
  biometricSetupPassword.reset();
}

// The first caller creates the signal object and runs refreshLogin; callers that arrive meanwhile
// await its signal and return the same result.
QCoro::Task<bool> WebContext::_sharedRefresh() {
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
    // Nothing may escape before the signal is sent, or the waiting requests would not resume and
    // refreshInFlight_ would stay set.
    ok = false;
  }
  // Cleared before the signal: a waiter resumed by it that needs another refresh has to start a
  // new one, not wait for a signal already sent.
  refreshInFlight_ = nullptr;
  emit inFlight->finished(ok);
  // Deletion is left to the event loop, as the object may still be in use by the waiters it has
  // just resumed.
  inFlight->deleteLater();
  co_return ok;
}

std::unique_ptr<HttpClient> WebContext::authenticatedClient() {
  auto client = std::make_unique<HttpClient>();
  applyReplyLimit(*client, ReplyKind::patient);
  // The hooks capture this, so the context must outlive the client. The token is read each time
  // the hook runs, so a client made before a refresh sends the new token afterwards.
  client->requestHook = [this](HttpRequest& request) {
    request.headers.insert("Authorization", "Bearer " + accessToken.value.value_or(QString()));
    request.headers.insert("Accept", "*/*");
  };
  client->errorHook = [this](HttpClient& self, HttpRequest request,
                             HttpException error) -> QCoro::Task<std::optional<HttpResponse>> {
    // Only a 401 on the first sending is handled; the resent flag keeps a second 401 from causing
    // refresh after refresh.
    if (error.statusCode() != 401 || request.resent) co_return std::nullopt;
    const QString sentWith = request.headers.value("Authorization");
    bool refreshed = false;
    // Example: two requests go out with token A, and the first to fail renews it to B. The second
    // one's 401 then finds "Bearer A" in its header against a current "Bearer B", so no further
    // refresh is needed.
    if (sentWith != "Bearer " + accessToken.value.value_or(QString()) && isValidContext()) {
      // The pair was renewed while this request was on its way: just send it again.
      refreshed = true;
    } else if (refreshToken.isValid()) {
      auto refresh = _sharedRefresh();
      refreshed = co_await std::move(refresh);
    }
    if (!refreshed) co_return std::nullopt;
    request.headers.insert("Authorization", "Bearer " + accessToken.value.value_or(QString()));
    request.resent = true;
    auto resend = self.sendRaw(request);
    co_return co_await std::move(resend);
  };
  return client;
}

QCoro::Task<void> WebContext::logout(QWidget* context) {
  // The widget can be destroyed during the awaits below; the QPointer then turns null and the
  // navigation is skipped.
  QPointer<QWidget> caller(context);
  auto clear = clearTokensFromPreferences();
  co_await std::move(clear);
  forgetPatient();
  clearBiometricSetupInfo();
  auto prefs = loadAppPreferences();
  co_await std::move(prefs);
  // Comes after the preferences are loaded, so the screen gets the theme just read. With no
  // sign-in screen registered the cast gives null and this step is skipped.
  if (auto* login = qobject_cast<AppLoginResponsive*>(loginState.data())) {
    login->setTheme(appPreferences.theme());
    login->checkBiometricAvailability();
  }
  if (caller && Navigator::isMounted(caller)) {
    if (Navigator* navigator = Navigator::of(caller)) navigator->popUntilFirst();
  }
}

QCoro::Task<void> WebContext::launchDashboard(QWidget* context) {
  if (!isValidContext()) throw std::runtime_error("Invalid context");
  Navigator* navigator = Navigator::of(context);
  // A context outside any navigator falls back to the root one; if there is none either, this
  // throws the same error as for invalid tokens.
  if (!navigator) navigator = Navigator::root();
  if (!navigator) throw std::runtime_error("Invalid context");
  navigator->push(new PatientDashboardPage(), "PatientDashboard");
  co_return;
}

void WebContext::showSnackbar(QWidget* context, const QString& message) { Snackbar::show(context, message); }

}  // namespace corvane

#include "webContext-session.moc"
