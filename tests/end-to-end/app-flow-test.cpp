// The whole app as a patient meets it: start-up, splash, sign-in, dashboard,
// sign-out, against the sample back end.
#include "fake-platform.h"
#include "test-helpers.h"

#include "screens/dashboard/dashboard_page.h"
#include "screens/signin/login_responsive.h"
#include "main.h"
#include "models/patient-model.h"
#include "sample-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "widgets/navigator.h"
#include "webContext.h"
#include "widgets/snackbar.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

class AppFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    sample::registerSampleRoutes(server, settings);
    ASSERT_TRUE(server.listen());
    // The brands as the app has them cached, pointing at the sample back end.
    QFile file(":/assets/config/brands.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Json doc = Json::parse(file.readAll().toStdString());
    for (Json& brand : doc["brands"]) brand["apiHosts"] = {server.baseUrl().toStdString()};
    doc["cdnHost"] = server.baseUrl().toStdString();
    const QByteArray bytes = QByteArray::fromStdString(doc.dump());
    server.setBrandsDocument(bytes);
    platform->preferences.insert("brands_json_cache", QString::fromUtf8(bytes));
    webContext().environment().setContentEndpoint(server.baseUrl());
    view = std::make_unique<AppViewController>(AppViewController::NoStart{});
    view->resize(1280, 820);
    view->show();
    run(corvane::main());
  }
  void TearDown() override {
    view.reset();
    webContext().environment().setContentEndpoint(defaultContentEndpoint());
  }
  Navigator* navigator() { return Navigator::root(); }
  AppLoginResponsive* signInPage() {
    EXPECT_TRUE(waitUntil([&] { return navigator() && qobject_cast<AppLoginResponsive*>(navigator()->top()); }));
    return qobject_cast<AppLoginResponsive*>(navigator()->top());
  }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleSettings settings;
  sample::SampleServer server;
  std::unique_ptr<AppViewController> view;
  LogCapture capture;
};

}  // namespace

TEST_F(AppFlowTest, SignInReachesTheDashboardAndSignOutReturns) {
  EXPECT_EQ(webContext().environment().apiBaseUrl(), server.baseUrl());
  AppLoginResponsive* login = signInPage();
  ASSERT_TRUE(login);
  EXPECT_EQ(navigator()->depth(), 1);
  grabToPng(view.get(), "app-sign-in");

  login->usernameField()->setText(settings.userName);
  login->passwordField()->setText("wrong");
  login->findChild<QPushButton*>("LoginButton")->click();
  ASSERT_TRUE(waitUntil([&] { return Snackbar::current(view.get()) != nullptr; }));
  EXPECT_EQ(Snackbar::current(view.get())->text(), "Invalid email address or password");
  grabToPng(view.get(), "app-sign-in-refused");

  login->passwordField()->setText(settings.password);
  login->findChild<QPushButton*>("LoginButton")->click();
  ASSERT_TRUE(waitUntil([&] { return navigator()->topName() == "PatientDashboard"; }));
  auto* page = qobject_cast<PatientDashboardPage*>(navigator()->top());
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitUntil([&] { return page->state() != PatientDashboardPage::State::loading; }, 10000));
  EXPECT_EQ(page->state(), PatientDashboardPage::State::loaded);
  EXPECT_EQ(webContext().patient().wholeName(), "Marisol Vega");
  QWidget* dashboard = page->findChild<QWidget*>("PatientDashboardResponsive");
  ASSERT_TRUE(dashboard);
  ASSERT_TRUE(waitUntil([&] { return dashboard->width() == view->width(); }));
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 2200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);  // the notice fades
  grabToPng(view.get(), "app-dashboard");

  run(webContext().logout(page));
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_TRUE(qobject_cast<AppLoginResponsive*>(navigator()->top()));
  EXPECT_FALSE(webContext().hasPatient());
}
