#pragma once

#include "fake-platform.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "screens/dashboard/dashboard_page.h"
#include "screens/signin/login_responsive.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "widgets/navigator.h"
#include "webContext.h"
#include "widgets/snackbar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace corvane::testing {

// The app on the sign-in page, talking to an in-process sample back end.
class SignInFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.bearerLifetimeSeconds = 600;
    settings.refreshLifetimeSeconds = 3600;
    sample::registerAuthRoutes(server, settings);
    ASSERT_TRUE(server.listen());
    resetApp();
  }

  // A fresh app (platform, web context, page stack) against the same server.
  void resetApp() {
    window.reset();
    server.clearScripts();
    server.clearJournal();
    platform = installFakePlatform();
    webContext().environment().setContentEndpoint(server.baseUrl());
    server.script("GET", "/config/brands.json", sample::Reply::text(503, ""));
    run(webContext().loadBrandsWithUpdates());
    webContext().environment().setApiBaseUrl(server.baseUrl());
    webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    navigator = new Navigator(window.get());
    navigator->resize(1000, 800);
    Navigator::setRoot(navigator);
  }
  void TearDown() override {
    window.reset();
    webContext().environment().setContentEndpoint(defaultContentEndpoint());
  }

  AppLoginResponsive* openSignIn() {
    login = new AppLoginResponsive(webContext().packageInfo());
    navigator->push(login, "/");
    window->show();
    return login;
  }

  void type(const QString& user, const QString& password) {
    login->usernameField()->setText(user);
    login->passwordField()->setText(password);
  }

  // Presses "Log in" and waits until the road has ended.
  void pressLogIn() {
    login->findChild<QPushButton*>("LoginButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));
  }

  // A device that supports biometrics, with a fingerprint enrolled, whose checks pass.
  void arrangeBiometricDevice() {
    platform->deviceSupported = true;
    platform->canCheckBiometrics = true;
    platform->availableBiometrics = {"fingerprint"};
    platform->authenticateResult = true;
  }

  QString snackbarText() {
    Snackbar* bar = Snackbar::current(window.get());
    return bar ? bar->text() : QString();
  }

  QList<sample::JournalEntry> requests(const QString& path) {
    QList<sample::JournalEntry> found;
    for (const auto& e : server.journal())
      if (e.path == path) found << e;
    return found;
  }

  // Signs in through the server so a real token pair is stored.
  void storeValidPair() {
    ASSERT_TRUE(run(webContext().login(settings.userName, settings.password)));
    server.clearJournal();
  }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleSettings settings;
  sample::SampleServer server;
  std::unique_ptr<QWidget> window;
  Navigator* navigator = nullptr;
  AppLoginResponsive* login = nullptr;
  LogCapture capture;
};

}  // namespace corvane::testing
