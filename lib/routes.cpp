/*
 * Maps route names to factories that build the application's pages, and puts the built page on a
 * navigator. Routes::push and pushReplacement find the navigator, let create() run the factory
 * with the caller's arguments, then hand over the page with its route name. Arguments travel as
 * std::any, so the type a caller stores must be exactly the one the factory of that route casts
 * to.
 */
#include "routes.h"

#include "screens/appointments/patient-appointments-view.h"
#include "screens/brand-selector/brand-selector.h"
#include "screens/dashboard/dashboard-page.h"
#include "screens/detail/detail-cards.h"
#include "screens/detail/search-detail.h"
#include "screens/password-reset/password-reset-input-screen.h"
#include "screens/password-reset/password-reset-method-screen.h"
#include "screens/password-reset/password-reset-new-screen.h"
#include "screens/password-reset/password-reset-verify-screen.h"
#include "screens/scheduling/schedule-appointment.h"
#include "screens/search/search-matches.h"
#include "screens/signin/login-responsive.h"
#include "screens/splash/splash.h"
#include "utilities/app-log.h"
#include "web-context.h"
#include "widgets/navigator.h"

#include <QHash>

#include <stdexcept>

namespace corvane {

namespace {

// The appointment history of the signed-in patient, fetched anew.
QWidget* appointmentHistoryPage() {
  PatientAppointmentsCallbacks callbacks;
  callbacks.close = [](QWidget* context) { webContext().returnToDashboard(context); };
  callbacks.openDetail = [](QWidget* context, const SearchBase& record, const QString& returnLabel) {
    openDetailPage(context, record, returnLabel);
  };
  // The page receives a function, not a result, so it can start the request itself and pass the
  // object that the request belongs to.
  FetchAppointments fetch = [](QObject* owner) -> QCoro::Task<PatientAppointments> {
    // The service is a local of this coroutine and must outlive its call. That is why the call is
    // awaited here: returning its task directly would destroy the service while the request was
    // still running.
    PatientService service = webContext().patientService(owner);
    auto call = service.getPatientAppointments();
    co_return co_await std::move(call);
  };
  return new PatientAppointmentsPage(webContext().patient(), std::move(fetch), std::move(callbacks));
}

QHash<QString, Routes::Factory> appRoutes() {
  return {
      {routes::splash, [](const std::any&) -> QWidget* { return new SplashScreen(); }},
      {routes::signIn, [](const std::any&) -> QWidget* { return new AppLoginResponsive(webContext().packageInfo()); }},
      {routes::patientDashboard, [](const std::any&) -> QWidget* { return new PatientDashboardPage(); }},
      {routes::searchMatches,
       [](const std::any&) -> QWidget* {
         return new SearchMatches(QString::fromLatin1(SearchMatches::defaultTitle), ProfileImageType::square, false,
                                  SearchMatches::environmentFromWebContext(),
                                  [](QWidget* context) { webContext().returnToDashboard(context); });
       }},
      {routes::brandSelector,
       [](const std::any& arguments) -> QWidget* {
         // The pointer form of any_cast gives null for empty or differently typed arguments
         // instead of throwing, so this route can be opened without a callback; the screen then
         // gets an empty function.
         const auto* onBrandChosen = std::any_cast<std::function<void()>>(&arguments);
         return new BrandSelectorScreen(onBrandChosen ? *onBrandChosen : std::function<void()>());
       }},
      {routes::searchDetail,
       [](const std::any& arguments) -> QWidget* {
         // The reference form throws std::bad_any_cast when the arguments are of another type, so
         // this route cannot be opened without them. The reference points into the caller's
         // std::any and is used only while the page is being built.
         const auto& detail = std::any_cast<const SearchDetailArguments&>(arguments);
         // The doctor is tried first, so a response that carries both a doctor and a location
         // opens as the doctor's page.
         if (detail.response && detail.response->doctor)
           return new SearchDetail(*detail.response->doctor, detail.response, detail.returnLabel);
         if (detail.response && detail.response->location)
           return new SearchDetail(*detail.response->location, detail.response, detail.returnLabel);
         // Reached when there is no response, or one with neither record; no page is made and the
         // exception leaves through create().
         throw std::runtime_error("Invalid response from detail service");
       }},
      {routes::patientAppointments, [](const std::any&) -> QWidget* { return appointmentHistoryPage(); }},
      {routes::passwordResetMethod, [](const std::any&) -> QWidget* { return new PasswordResetMethodScreen(); }},
      {routes::passwordResetInput,
       [](const std::any& arguments) -> QWidget* {
         // The argument must be stored as a QString: a plain string literal in the std::any is a
         // const char* and would throw std::bad_any_cast.
         return new PasswordResetInputScreen(std::any_cast<QString>(arguments));
       }},
      {routes::passwordResetVerify,
       [](const std::any& arguments) -> QWidget* {
         const auto& code = std::any_cast<const PasswordResetCodeArguments&>(arguments);
         return new PasswordResetVerifyScreen(code.method, code.identifier);
       }},
      {routes::passwordResetNew,
       [](const std::any& arguments) -> QWidget* {
         return new PasswordResetNewScreen(std::any_cast<QString>(arguments));
       }},
      {routes::scheduleAppointment,
       [](const std::any& arguments) -> QWidget* { return ScheduleAppointmentPage::fromArguments(arguments); }},
  };
}

QHash<QString, Routes::Factory>& table() {
  // Filled with the built-in routes on first use, whether that is a lookup or a registration, so
  // registerRoute() works at any point and its entry is added after the built-in ones.
  static QHash<QString, Routes::Factory> routes = appRoutes();
  return routes;
}

Navigator* navigatorFor(QWidget* context) {
  // The context may itself be the navigator. Otherwise the one Navigator::of() finds for it is
  // taken, and the root navigator is the last resort.
  if (auto* navigator = qobject_cast<Navigator*>(context)) return navigator;
  Navigator* navigator = Navigator::of(context);
  if (!navigator) navigator = Navigator::root();
  if (!navigator) throw std::runtime_error("No navigator to open the page on");
  return navigator;
}

}  // namespace

// Registering a name that exists replaces its factory, built-in routes included; pages already
// open are not touched.
void Routes::registerRoute(const QString& name, Factory factory) { table().insert(name, std::move(factory)); }

QWidget* Routes::create(const QString& name, const std::any& arguments) {
  const auto found = table().constFind(name);
  // An unknown name is an error for the caller to handle, not a null page.
  if (found == table().constEnd()) throw std::out_of_range(("No route named " + name).toStdString());
  return (*found)(arguments);
}

QWidget* Routes::push(QWidget* context, const QString& name, const std::any& arguments) {
  // The navigator is found before the page is built, so a failed lookup throws without leaving
  // behind a page that nobody owns. An unknown route or wrong arguments throw in create(), before
  // the navigator has changed.
  Navigator* navigator = navigatorFor(context);
  QWidget* page = create(name, arguments);
  navigator->push(page, name);
  return page;
}

QWidget* Routes::pushReplacement(QWidget* context, const QString& name, const std::any& arguments) {
  Navigator* navigator = navigatorFor(context);
  // The new page is built while the old one is still in place; if its factory throws, the user
  // stays on the current page.
  QWidget* page = create(name, arguments);
  navigator->pushReplacement(page, name);
  return page;
}

}  // namespace corvane
