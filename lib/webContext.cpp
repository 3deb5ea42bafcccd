/*
 * Holds one process-wide context in a function-local slot, builds it at first use and can drop it
 * again. The context owns an environment, an auth session built on it and a patient context built
 * on both, and most operations are handed on to these. Sign-out first waits for the tokens to be
 * cleared, then forgets the patient, reloads the preferences and emits signedOut before it pops
 * pages.
 */
#include "webContext.h"

#include "models/patient-model.h"
#include "models/searchDoctors-model.h"
#include "models/searchLocations-model.h"
#include "models/searchOptions-model.h"
#include "net/http-client.h"
#include "routes.h"
#include "utilities/app-log.h"
#include "widgets/navigator.h"
#include "widgets/snackbar.h"

#include <QPointer>

#include <stdexcept>

namespace corvane {

namespace {
std::unique_ptr<WebContext>& contextSlot() {
  static std::unique_ptr<WebContext> slot;
  return slot;
}

// Falls back to the root navigator when the context has none of its own. Callers still check the
// result for null.
Navigator* navigatorOf(QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  return navigator ? navigator : Navigator::root();
}
}  // namespace

// After resetWebContext the next call builds a new context, so a reference kept across a reset
// dangles.
WebContext& webContext() {
  auto& slot = contextSlot();
  if (!slot) slot = std::make_unique<WebContext>();
  return *slot;
}

void resetWebContext() { contextSlot().reset(); }

// Members are initialised in their declaration order, whatever the order of this list, so the
// class must declare environment_, auth_ and patientContext_ in this order: each is handed the
// ones before it, and the fields that follow are set from the auth session.
WebContext::WebContext()
    : environment_(std::make_unique<Environment>()),
      auth_(std::make_unique<AuthSession>(*environment_)),
      patientContext_(std::make_unique<PatientContext>(*environment_, *auth_)),
      accessToken(auth_->accessToken),
      refreshToken(auth_->refreshToken),
      location(auth_->location),
      supportsAllDataAtOnce(auth_->supportsAllDataAtOnce),
      biometricSetupPending(auth_->biometricSetupPending),
      biometricSetupUserName(auth_->biometricSetupUserName),
      biometricSetupPassword(auth_->biometricSetupPassword) {}

WebContext::~WebContext() {
  // The patient context listens to the auth session: it goes first.
  patientContext_.reset();
  // The auth session was built on the environment, so it is destroyed while that still exists.
  auth_.reset();
  environment_.reset();
}

QCoro::Task<void> WebContext::loadAppPreferences() {
  auto load = appPreferences.load();
  co_await std::move(load);
}

std::unique_ptr<HttpClient> WebContext::authenticatedClient() { return auth_->authenticatedClient(); }

QCoro::Task<Patient> WebContext::loadPatient(bool allDataAtOnce) {
  return patientContext_->loadPatient(allDataAtOnce);
}

QCoro::Task<void> WebContext::logout(QWidget* context) {
  // The widget may be deleted during the waits below; the pointer then reads null and the
  // navigation step is skipped.
  QPointer<QWidget> caller(context);
  auto clear = auth_->clearTokensFromPreferences();
  co_await std::move(clear);
  patientContext_->forget();
  auth_->clearBiometricSetupInfo();
  auto prefs = loadAppPreferences();
  co_await std::move(prefs);
  // Emitted after the clearing steps and the reload, so that listeners find the signed-out state.
  emit auth_->signedOut();
  if (caller && Navigator::isMounted(caller)) {
    if (Navigator* navigator = Navigator::of(caller)) navigator->popUntilFirst();
  }
}

// As this is a coroutine, both exceptions reach the caller when it awaits the task, not at the
// call itself.
QCoro::Task<void> WebContext::launchDashboard(QWidget* context) {
  if (!isValidContext()) throw std::runtime_error("Invalid context");
  Navigator* navigator = navigatorOf(context);
  if (!navigator) throw std::runtime_error("Invalid context");
  Routes::push(navigator, routes::patientDashboard);
  co_return;
}

void WebContext::returnToDashboard(QWidget* context) {
  if (Navigator* navigator = navigatorOf(context)) navigator->popUntil(routes::patientDashboard);
}

void WebContext::launchSearch(QWidget* context) { Routes::push(context, routes::searchMatches); }

QCoro::Task<void> WebContext::launchDetail(QWidget* context, const SearchBase& record, QString returnLabel) {
  Q_UNUSED(context);
  QString kind;
  QString id;
  QString name;
  if (const auto* doctor = dynamic_cast<const Doctor*>(&record)) {
    kind = "Doctor";
    id = doctor->providerId;
    name = doctor->wholeName;
  } else if (const auto* location = dynamic_cast<const Location*>(&record)) {
    kind = "Location";
    id = location->locationId;
    name = location->name;
  } else if (const auto* place = dynamic_cast<const DoctorLocation*>(&record)) {
    kind = "DoctorLocation";
    // A missing ID becomes an empty string here, where the log line can still be written.
    id = place->locationId.value_or(QString());
    name = place->locationName();
  } else if (const auto* provider = dynamic_cast<const LocationProvider*>(&record)) {
    kind = "LocationProvider";
    id = provider->providerId.value_or(QString());
    name = provider->name.wholeName.value_or(QString());
  } else {
    throw std::invalid_argument("Invalid type for doctorOrLocation");
  }
  clog.info("Selected " + kind + " " + toString(record.objectType()) + " " + id + " " + name);
  // The provider detail page is not part of this version yet.
  clog.info("Provider detail (\"SearchDetail\") for " + id + " is not available in this version (return label \"" +
            returnLabel + "\")");
  co_return;
}

void WebContext::showSnackbar(QWidget* context, const QString& message) { Snackbar::show(context, message); }

}  // namespace corvane
