#include "web-context.h"

#include "models/patient-model.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "models/search-options-model.h"
#include "models/search-parameters-model.h"
#include "net/http-client.h"
#include "net/picture-cache.h"
#include "net/picture-loader.h"
#include "routes.h"
#include "utilities/app-log.h"
#include "widgets/loading-screen.h"
#include "widgets/navigator.h"
#include "widgets/snackbar.h"

#include <QPointer>

#include <stdexcept>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace corvane {

namespace {
std::unique_ptr<WebContext>& contextSlot() {
  static std::unique_ptr<WebContext> slot;
  return slot;
}

// Hands the allocator's free pages back to the system. On glibc, memory freed in the
// middle of the heap stays resident until trimmed: after a session the process would
// keep the heap's high-water mark (a few MB above what the signed-out app uses), and
// that mark drifts up with the sign-ins of a day.
void releaseFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

Navigator* navigatorOf(QWidget* context) {
  Navigator* navigator = Navigator::of(context);
  return navigator ? navigator : Navigator::root();
}
}  // namespace

WebContext& webContext() {
  auto& slot = contextSlot();
  if (!slot) slot = std::make_unique<WebContext>();
  return *slot;
}

void resetWebContext() { contextSlot().reset(); }

WebContext::WebContext()
    : network_(Network::open()),
      environment_(std::make_unique<Environment>(network_)),
      auth_(std::make_unique<AuthSession>(*environment_)),
      patientContext_(std::make_unique<PatientContext>(*environment_, *auth_, network_)),
      accessToken(auth_->accessToken),
      refreshToken(auth_->refreshToken),
      location(auth_->location),
      supportsAllDataAtOnce(auth_->supportsAllDataAtOnce),
      biometricSetupPending(auth_->biometricSetupPending),
      biometricSetupUserName(auth_->biometricSetupUserName),
      biometricSetupPassword(auth_->biometricSetupPassword) {
  PictureLoader::setNetwork(network_);
}

WebContext::~WebContext() {
  // The patient context listens to the auth session: it goes first.
  patientContext_.reset();
  auth_.reset();
  environment_.reset();
  // What still runs on the app's network ends with an error rather than never.
  network_->close();
}

std::shared_ptr<Network> WebContext::network() const { return network_; }

QCoro::Task<void> WebContext::loadAppPreferences() {
  // The preferences take nothing when they go with this context meanwhile; nothing of
  // this context is touched after the wait (a caller that goes on checks it is still
  // there, as logout does).
  auto load = appPreferences.load();
  co_await std::move(load);
}

std::unique_ptr<HttpClient> WebContext::authenticatedClient() { return auth_->authenticatedClient(); }

QCoro::Task<Patient> WebContext::loadPatient(bool allDataAtOnce) { return patientContext_->loadPatient(allDataAtOnce); }

QCoro::Task<void> WebContext::logout(QWidget* context) {
  QPointer<QWidget> caller(context);
  const std::weak_ptr<bool> alive = alive_;
  // Nothing the session started may take, store or use a pair from here on.
  auth_->endSession();
  PictureCache::clear();  // the session's pictures, failures and downloads
  auto clear = auth_->clearTokensFromPreferences();
  co_await std::move(clear);
  if (alive.expired()) co_return;  // the context was reset meanwhile
  patientContext_->forget();
  auth_->clearBiometricSetupInfo();
  auto prefs = loadAppPreferences();
  co_await std::move(prefs);
  if (alive.expired()) co_return;
  emit auth_->signedOut();
  if (caller && Navigator::isMounted(caller)) {
    if (Navigator* navigator = Navigator::of(caller)) navigator->popUntilFirst();
  }
  // The session's pages are deleted later; deferred deletions run in the order they
  // were asked for, so this marker goes once the pages popped above have gone.
  auto* sessionGone = new QObject();
  QObject::connect(sessionGone, &QObject::destroyed, [] { releaseFreeMemory(); });
  sessionGone->deleteLater();
}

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

QCoro::Task<SearchDetailServiceResponse> WebContext::loadDetail(QString id, QObject* owner) {
  SearchDetailService service([] { return webContext().environment().apiBaseUrl(); },
                              std::make_shared<HttpClient>(network_, owner));
  auto load = service.getSearchDetail(SearchDetailServiceParameters(id, SearchParameters::referenceLongitude,
                                                                    SearchParameters::referenceLatitude, true));
  co_return co_await std::move(load);
}

QCoro::Task<void> WebContext::launchDetail(QWidget* context, const SearchBase& doctorOrLocation, QString returnLabel) {
  // What the record names is read before anything is awaited: the caller's record
  // may be gone by the time the reply arrives.
  QString kind;
  QString category = QStringLiteral("Location");
  QString id;
  QString label;
  if (const auto* doctor = dynamic_cast<const Doctor*>(&doctorOrLocation)) {
    kind = category = QStringLiteral("Doctor");
    id = doctor->providerId;
    label = doctor->wholeName;
  } else if (const auto* location = dynamic_cast<const Location*>(&doctorOrLocation)) {
    kind = QStringLiteral("Location");
    id = location->locationId;
    label = location->name;
  } else if (const auto* doctorLocation = dynamic_cast<const DoctorLocation*>(&doctorOrLocation)) {
    kind = QStringLiteral("DoctorLocation");
    if (!doctorLocation->locationId) throw std::invalid_argument("DoctorLocation without a location ID");
    id = *doctorLocation->locationId;
    label = doctorLocation->locationName();
  } else if (const auto* provider = dynamic_cast<const LocationProvider*>(&doctorOrLocation)) {
    kind = QStringLiteral("LocationProvider");
    if (!provider->providerId) throw std::invalid_argument("LocationProvider without a provider ID");
    if (!provider->name.wholeName) throw std::invalid_argument("LocationProvider without a whole name");
    id = *provider->providerId;
    label = *provider->name.wholeName;
  } else {
    throw std::invalid_argument("Invalid type for doctorOrLocation");
  }
  clog.info("Selected " + kind + "(" + category + "): " + id + ": " + label);

  std::shared_ptr<bool> loading = detailLoading_;
  if (*loading) {
    clog.info("A detail page is already opening; " + id + " is not opened");
    co_return;
  }
  Navigator* navigator = navigatorOf(context);
  if (!navigator) throw std::runtime_error("Invalid context");
  QPointer<QWidget> opener(context);
  QPointer<Navigator> pages(navigator);
  QPointer<QWidget> loadingPage(new LoadingScreen("Loading details for " + label + "...", "Loading..."));
  navigator->push(loadingPage, routes::searchDetail);
  *loading = true;

  std::shared_ptr<SearchDetailServiceResponse> response;
  QString failure;
  try {
    // The request ends with the loading page (closed by a sign-out, or by going back).
    auto load = loadDetail(id, loadingPage);
    SearchDetailServiceResponse fetched = co_await std::move(load);
    response = std::make_shared<SearchDetailServiceResponse>(std::move(fetched));
    if (!response->doctor && !response->location) failure = QStringLiteral("Invalid response from detail service");
  } catch (const std::exception& e) {
    clog.exceptionError("Error loading detail for " + id + ": " + errorText(e), e, StackTrace::current());
    failure = QStringLiteral("Invalid response from detail service");
  }
  *loading = false;
  // `this` is not used from here on: the reply may arrive after the context was reset.

  // The loading page was closed meanwhile (sign-out, back to the dashboard): the
  // reply is dropped.
  if (!loadingPage || !pages || pages->top() != loadingPage) {
    clog.info("Detail for " + id + " arrived after its page had closed");
    co_return;
  }
  if (failure.isEmpty()) {
    try {
      Routes::pushReplacement(loadingPage, routes::searchDetail,
                              std::any(SearchDetailArguments{response, returnLabel}));
      co_return;
    } catch (const std::exception& e) {
      clog.exceptionError("Error opening the detail page for " + id + ": " + errorText(e), e, StackTrace::current());
      failure = errorText(e);
    }
  }
  clog.error("Detail for " + id + " not shown: " + failure);
  pages->pop();
  QWidget* shown = opener && Navigator::isMounted(opener) ? opener.data() : static_cast<QWidget*>(pages.data());
  WebContext::showSnackbar(shown, failure);
}

void WebContext::showSnackbar(QWidget* context, const QString& message) { Snackbar::show(context, message); }

void openDetailPage(QWidget* context, const SearchBase& record, const QString& returnLabel) {
  [](QCoro::Task<void> launch) -> QCoro::Task<void> {
    try {
      co_await std::move(launch);
    } catch (const std::exception& e) {
      clog.exceptionError("Error launching detail: " + errorText(e), e, StackTrace::current());
    }
  }(webContext().launchDetail(context, record, returnLabel));
}

}  // namespace corvane
