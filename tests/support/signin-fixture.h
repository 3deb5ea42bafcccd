#pragma once

#include "fake-platform.h"
#include "sign-in-page.h"
#include "server-fixture.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "screens/dashboard/dashboard-page.h"
#include "screens/signin/login-responsive.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "widgets/navigator.h"
#include "web-context.h"
#include "widgets/snackbar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace corvane::testing {

// The app on the sign-in page, talking to an in-process sample back end.
class SignInFixture : public SignInPageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startBackend());
    resetApp();
  }

  // A fresh app (platform, web context, page stack) against the same server.
  void resetApp() {
    window.reset();
    server.clearScripts();
    server.clearJournal();
    platform = installFakePlatform();
    loadApp(server.baseUrl());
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

  // Signs in through the server so a real token pair is stored.
  void storeValidPair() {
    ASSERT_TRUE(run(webContext().login(settings.userName, settings.password)));
    server.clearJournal();
  }
};

}  // namespace corvane::testing
