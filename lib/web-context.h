#pragma once

#include "net/network.h"

#include "models/brands.h"
#include "platform/device-info.h"
#include "services/biometric-auth-service.h"
#include "services/patient-service.h"
#include "services/search-detail-service.h"
#include "session/app-preferences.h"
#include "session/auth-session.h"
#include "session/environment.h"
#include "session/oauth-token.h"
#include "session/patient-context.h"

#include <QPointer>

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace corvane {

class HttpClient;
class Patient;
class SearchBase;
class SearchOptions;

// The process-wide context: it owns the session objects (the environment, the auth
// session and the patient context) and keeps the app's navigation operations. Its
// members delegate to those objects; pages reach it through webContext(), everything
// below the pages is handed the objects it needs.
class WebContext {
  // Declared first: the members below refer into them. The app's network carries every
  // request but the signed-in session's own (the auth session has its network).
  std::shared_ptr<Network> network_;
  std::unique_ptr<Environment> environment_;
  std::unique_ptr<AuthSession> auth_;
  std::unique_ptr<PatientContext> patientContext_;

 public:
  WebContext();
  ~WebContext();
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;

  Environment& environment() { return *environment_; }
  // The app's network: brand content, pictures, the directory, password reset.
  std::shared_ptr<Network> network() const;
  AuthSession& auth() { return *auth_; }
  PatientContext& patientContext() { return *patientContext_; }

  // ---- environment
  Brands& brands() const { return environment_->brands(); }
  bool hasBrands() const { return environment_->hasBrands(); }
  void setBrands(std::shared_ptr<Brands> brands) { environment_->setBrands(std::move(brands)); }
  const PackageInfo& packageInfo() const { return environment_->packageInfo(); }
  QString version() const { return packageInfo().version; }
  QString buildNumber() const { return packageInfo().buildNumber; }
  void setPackageInfo(std::optional<PackageInfo> info) { environment_->setPackageInfo(std::move(info)); }
  bool hasPackageInfo() const { return environment_->hasPackageInfo(); }
  QCoro::Task<void> loadBrandsWithUpdates() { return environment_->loadBrandsWithUpdates(); }

  // Loads the app preferences (colour theme).
  QCoro::Task<void> loadAppPreferences();
  AppPreferences appPreferences;

  // ---- the auth session
  OAuthToken& accessToken;
  OAuthToken& refreshToken;
  std::optional<GeoLocation>& location;
  bool& supportsAllDataAtOnce;
  bool& biometricSetupPending;
  std::optional<QString>& biometricSetupUserName;
  std::optional<QString>& biometricSetupPassword;

  QCoro::Task<void> saveTokensToPreferences() { return auth_->saveTokensToPreferences(); }
  QCoro::Task<void> loadTokensFromPreferences() { return auth_->loadTokensFromPreferences(); }
  QCoro::Task<void> clearTokensFromPreferences() { return auth_->clearTokensFromPreferences(); }
  QCoro::Task<bool> login(QString userNameOrEmail, QString password) { return auth_->login(userNameOrEmail, password); }
  QCoro::Task<bool> refreshLogin() { return auth_->refreshLogin(); }
  QCoro::Task<SignInOutcome> loginWithOutcome(QString userNameOrEmail, QString password) {
    return auth_->loginWithOutcome(userNameOrEmail, password);
  }
  QCoro::Task<bool> initializeTokens(QByteArray responseBody) { return auth_->initializeTokens(responseBody); }
  bool isValidContext() const { return auth_->isValidContext(); }
  QCoro::Task<void> loadCoordinates() { return auth_->loadCoordinates(); }
  std::unique_ptr<HttpClient> authenticatedClient();
  BiometricAuthService& biometricService() { return auth_->biometricService(); }
  void setBiometricSetupInfo(QString userName, QString password) { auth_->setBiometricSetupInfo(userName, password); }
  void clearBiometricSetupInfo() { auth_->clearBiometricSetupInfo(); }

  // ---- the patient context
  Patient& patient() { return patientContext_->patient(); }
  bool hasPatient() const { return patientContext_->hasPatient(); }
  void setPatient(std::unique_ptr<Patient> patient) { patientContext_->setPatient(std::move(patient)); }
  SearchOptions& searchOptions() { return patientContext_->searchOptions(); }
  bool hasSearchOptions() const { return patientContext_->hasSearchOptions(); }
  void forgetPatient() { patientContext_->forget(); }
  PatientService patientService(QObject* owner = nullptr) { return patientContext_->patientService(owner); }
  QCoro::Task<bool> initializePatientContext() { return patientContext_->initializePatientContext(); }
  QCoro::Task<Patient> loadPatient(bool allDataAtOnce);
  QCoro::Task<bool> refreshCareTeam() { return patientContext_->refreshCareTeam(); }
  QCoro::Task<bool> refreshAppointments() { return patientContext_->refreshAppointments(); }
  QStringList careTeamProviderIds() { return patientContext_->careTeamProviderIds(); }

  // ---- navigation
  // Pushes the "PatientDashboard" page; throws "Invalid context" without a valid token pair.
  QCoro::Task<void> launchDashboard(QWidget* context);
  // Pops pages until "PatientDashboard" is on top.
  void returnToDashboard(QWidget* context);
  // Opens the provider search (the page "SearchMatches").
  void launchSearch(QWidget* context);
  // Opens the detail page of a directory record: a Doctor, Location, DoctorLocation or
  // LocationProvider (any other record throws "Invalid type for doctorOrLocation" and
  // opens nothing). A loading page shows while the detail is fetched; once it has
  // arrived the page "SearchDetail" takes its place, with `returnLabel` naming the
  // page to return to. A request that fails or does not read closes the loading page
  // and shows its error on the opening page. While one detail is loading, another
  // call opens nothing. Completes when the page is shown (or the request failed).
  QCoro::Task<void> launchDetail(QWidget* context, const SearchBase& doctorOrLocation, QString returnLabel);
  // The detail service's reply for a provider or location ID (from the fixed
  // reference point, metadata included); the request belongs to `owner` when one is given.
  QCoro::Task<SearchDetailServiceResponse> loadDetail(QString id, QObject* owner = nullptr);
  bool isDetailLoading() const { return *detailLoading_; }
  // Signs out: ends the session (aborting what it has in flight), clears the tokens, forgets the patient, reloads the
  // preferences, announces the sign-out (the sign-in screen resets itself) and returns to the first page (when
  // `context` is still shown).
  QCoro::Task<void> logout(QWidget* context);
  // Shows a red notice for 2 s on the context's window.
  static void showSnackbar(QWidget* context, const QString& message);

 private:
  // Shared with a running launchDetail, which may outlive this context.
  std::shared_ptr<bool> detailLoading_ = std::make_shared<bool>(false);
  // Its member coroutines hold it weakly: once it has expired, the context has gone
  // and they touch nothing of it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The one web context, created at first use.
WebContext& webContext();

// Forgets the web context (tests start from a fresh one).
void resetWebContext();

// Opens the detail page of `record` from `context` without waiting for it
// (WebContext::launchDetail); a failure is logged and ends there.
void openDetailPage(QWidget* context, const SearchBase& record, const QString& returnLabel);

}  // namespace corvane
