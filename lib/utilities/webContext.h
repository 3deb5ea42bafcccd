#pragma once

#include "models/brands.h"
#include "platform/device-info.h"
#include "utilities/app-preferences.h"
#include "utilities/oauth-token.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QWidget;

namespace corvane {

// The API base URL: every back-end request goes to apiBaseUrl + "/api/v1/...".
extern QString apiBaseUrl;
// The origin of the brand configuration document and of relative brand assets.
extern QString contentEndpoint;

// Build settings (CMake: CORVANE_DEFAULT_SERVICES_ENDPOINT, CORVANE_DEFAULT_CONTENT_ENDPOINT).
QString defaultServicesEndpoint();
QString defaultContentEndpoint();

enum class ProfileImageType { square, circle };
QString toString(ProfileImageType type);

class HttpClient;
class Patient;
class SearchOptions;
class AppLoginResponsiveState;

// A point on the map, in degrees.
struct Position {
  double longitude = 0;
  double latitude = 0;
};

struct GeoLocation {
  double lon = 0;
  double lat = 0;
  // The app's fixed reference point; it asks the device for nothing.
  static QCoro::Task<Position> determineGeoLocation();
  static QCoro::Task<GeoLocation> create();
};

// How a sign-in request ended.
enum class SignInOutcome {
  signedIn,
  refused,       // the server turned the credentials down (400, 401, 403)
  unreachable,   // no connection, no answer in time, or the reply was cut off
  serverFailed,  // any other status, or a reply that does not read as a sign-in
  notSaved,      // signed in, but the keychain could not keep the tokens
};
// What the sign-in screen tells the patient about a failed sign-in.
QString signInFailureMessage(SignInOutcome outcome);

// The process-wide context: brands, package information and, after sign-in, the
// patient's session.
class WebContext {
 public:
  WebContext();
  ~WebContext();

  // Throws "Brands not loaded - call loadBrands() first" before start-up loaded them.
  Brands& brands() const;
  bool hasBrands() const { return static_cast<bool>(brands_); }
  void setBrands(std::shared_ptr<Brands> brands) { brands_ = std::move(brands); }

  // Throws "Package info not loaded" until start-up read it.
  const PackageInfo& packageInfo() const;
  QString version() const { return packageInfo().version; }
  QString buildNumber() const { return packageInfo().buildNumber; }
  void setPackageInfo(std::optional<PackageInfo> info) { packageInfo_ = std::move(info); }
  bool hasPackageInfo() const { return packageInfo_.has_value(); }

  ProfileImageType profileImageType = ProfileImageType::square;

  // Makes a new, empty brand configuration current at once, then loads it from the
  // cached copy or the built-in asset and starts the refresh.
  QCoro::Task<void> loadBrandsWithUpdates();

  // Loads the app preferences (colour theme, version rule).
  QCoro::Task<void> loadAppPreferences();

  // The signed-in patient's token pair (empty while signed out).
  OAuthToken accessToken{OAuthTokenType::bearerToken};
  OAuthToken refreshToken{OAuthTokenType::refreshToken};
  AppPreferences appPreferences;

  // Stores the bearer token, then the refresh token, then "app_version". When the
  // keychain cannot store them, both tokens are emptied (in memory and, as far as the
  // keychain allows, in storage) and the failure is thrown: the app stays signed out.
  QCoro::Task<void> saveTokensToPreferences();
  // Applies the version rule, then loads the bearer token, then the refresh token.
  QCoro::Task<void> loadTokensFromPreferences();
  // Clears the bearer token, then the refresh token (in memory and in the keychain).
  QCoro::Task<void> clearTokensFromPreferences();

  // ---- sign-in (password or refresh token)

  // True when the sign-in succeeded and the tokens are stored; never throws.
  QCoro::Task<bool> login(QString userNameOrEmail, QString password);
  QCoro::Task<bool> refreshLogin();
  // The same, telling a refusal by the server from a failure to reach it.
  QCoro::Task<SignInOutcome> loginWithOutcome(QString userNameOrEmail, QString password);
  // Takes a successful sign-in reply: replaces and stores the token pair.
  QCoro::Task<bool> initializeTokens(QByteArray responseBody);
  // Both tokens present and unexpired.
  bool isValidContext() const;
  // Signs out: clears the tokens, reloads the preferences, resets the sign-in screen
  // and returns to the first page (when `context` is still shown).
  QCoro::Task<void> logout(QWidget* context);
  QCoro::Task<void> loadCoordinates();
  std::optional<GeoLocation> location;
  bool supportsAllDataAtOnce = false;

  // A new client that sends the bearer token and, on a 401 with a valid refresh
  // token, refreshes (one refresh shared by all requests waiting on it) and re-sends once.
  std::unique_ptr<HttpClient> authenticatedClient();

  // The credentials of a password sign-in, kept in memory until the dashboard has
  // offered biometric sign-in.
  void setBiometricSetupInfo(QString userName, QString password);
  void clearBiometricSetupInfo();
  bool biometricSetupPending = false;
  std::optional<QString> biometricSetupUserName;
  std::optional<QString> biometricSetupPassword;

  // Forgets the loaded patient and search options.
  void forgetPatient();

  // ---- the patient context (after sign-in)
  // Throws "Patient not loaded" / "Search options not loaded" until loaded.
  Patient& patient();
  bool hasPatient() const { return static_cast<bool>(patient_); }
  void setPatient(std::unique_ptr<Patient> patient);
  SearchOptions& searchOptions();
  bool hasSearchOptions() const { return static_cast<bool>(searchOptions_); }
  // Loads the patient record and the search options; true when both loaded.
  QCoro::Task<bool> initializePatientContext();
  // One call, or eleven calls in parallel; every call has finished before a failure is raised.
  QCoro::Task<Patient> loadPatient(bool allDataAtOnce);
  QCoro::Task<bool> refreshCareTeam();
  QCoro::Task<bool> refreshAppointments();
  // The distinct provider IDs linked to the loaded patient.
  QStringList careTeamProviderIds();
  // Pops pages until "PatientDashboard" is on top.
  void returnToDashboard(QWidget* context);
  // Opens the provider search.
  void launchSearch(QWidget* context);

  // The sign-in screen (an AppLoginResponsive), registered when it starts.
  QPointer<QWidget> loginState;

  // ---- navigation
  // Pushes the "PatientDashboard" page; throws "Invalid context" without a valid token pair.
  QCoro::Task<void> launchDashboard(QWidget* context);
  // Shows a red notice for 2 s on the context's window.
  static void showSnackbar(QWidget* context, const QString& message);

 private:
  QCoro::Task<SignInOutcome> _signIn(QString path, QByteArray body);
  QCoro::Task<SignInOutcome> _initializeTokens(QByteArray responseBody);
  QCoro::Task<bool> _sharedRefresh();
  QPointer<QObject> refreshInFlight_;
  std::unique_ptr<Patient> patient_;
  std::unique_ptr<SearchOptions> searchOptions_;
  // The version rule: a pair stored by another version of the app is discarded.
  QCoro::Task<void> _checkVersionAndClearIfNeeded();
  QString currentVersionText() const;

  std::shared_ptr<Brands> brands_;
  std::optional<PackageInfo> packageInfo_;
};

// The one web context, created at first use.
WebContext& webContext();

// Forgets the web context (tests start from a fresh one).
void resetWebContext();

}  // namespace corvane
