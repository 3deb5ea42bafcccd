#include "routes.h"

#include "screens/dashboard/dashboard_page.h"
#include "screens/search/searchMatches.h"
#include "screens/signin/login_responsive.h"
#include "screens/splash/splash.h"
#include "webContext.h"
#include "widgets/navigator.h"

#include <QHash>

#include <stdexcept>

namespace corvane {

namespace {

QHash<QString, Routes::Factory> appRoutes() {
  return {
      {routes::splash, [](const std::any&) -> QWidget* { return new SplashScreen(); }},
      {routes::signIn,
       [](const std::any&) -> QWidget* { return new AppLoginResponsive(webContext().packageInfo()); }},
      {routes::patientDashboard, [](const std::any&) -> QWidget* { return new PatientDashboardPage(); }},
      {routes::searchMatches,
       [](const std::any&) -> QWidget* {
         return new SearchMatches(QString::fromLatin1(SearchMatches::defaultTitle), ProfileImageType::square, false,
                                  SearchMatches::environmentFromWebContext(),
                                  [](QWidget* context) { webContext().returnToDashboard(context); });
       }},
  };
}

QHash<QString, Routes::Factory>& table() {
  static QHash<QString, Routes::Factory> routes = appRoutes();
  return routes;
}

Navigator* navigatorFor(QWidget* context) {
  if (auto* navigator = qobject_cast<Navigator*>(context)) return navigator;
  Navigator* navigator = Navigator::of(context);
  if (!navigator) navigator = Navigator::root();
  if (!navigator) throw std::runtime_error("No navigator to open the page on");
  return navigator;
}

}  // namespace

void Routes::registerRoute(const QString& name, Factory factory) { table().insert(name, std::move(factory)); }

QWidget* Routes::create(const QString& name, const std::any& arguments) {
  const auto found = table().constFind(name);
  if (found == table().constEnd()) throw std::out_of_range(("No route named " + name).toStdString());
  return (*found)(arguments);
}

QWidget* Routes::push(QWidget* context, const QString& name, const std::any& arguments) {
  Navigator* navigator = navigatorFor(context);
  QWidget* page = create(name, arguments);
  navigator->push(page, name);
  return page;
}

QWidget* Routes::pushReplacement(QWidget* context, const QString& name, const std::any& arguments) {
  Navigator* navigator = navigatorFor(context);
  QWidget* page = create(name, arguments);
  navigator->pushReplacement(page, name);
  return page;
}

}  // namespace corvane
