#pragma once

// The sign-in page in a window of its own with a page stack, against an in-process
// sample back end that answers sign-in.

#include "fake-platform.h"
#include "test-helpers.h"
#include "test-window.h"

#include "auth-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "screens/signin/login-responsive.h"
#include "session/environment.h"
#include "web-context.h"
#include "widgets/navigator.h"
#include "widgets/snackbar.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvane::testing {

class SignInPageTest : public ::testing::Test {
 protected:
  void TearDown() override {
    window.reset();
    webContext().environment().setContentEndpoint(defaultContentEndpoint());
  }

  // The back end's sign-in routes, with tokens of ten minutes and refresh tokens of an hour.
  void startBackend() {
    settings.bearerLifetimeSeconds = 600;
    settings.refreshLifetimeSeconds = 3600;
    sample::registerAuthRoutes(server, settings);
    ASSERT_TRUE(server.listen());
  }

  // Loads the brands (the cached copy, or the built-in one; the content endpoint has
  // none to offer), points the API at `apiBaseUrl` and makes a fresh window with its
  // page stack.
  void loadApp(const QString& apiBaseUrl) {
    window.reset();
    webContext().environment().setContentEndpoint(server.baseUrl());
    server.script("GET", "/config/brands.json", sample::Reply::text(503, ""));
    run(webContext().loadBrandsWithUpdates());
    webContext().environment().setApiBaseUrl(apiBaseUrl);
    webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
    window = std::make_unique<Window>(withPageStack, 1000, 800);
    navigator = window->navigator;
  }

  AppLoginResponsive* openSignIn() {
    login = new AppLoginResponsive(webContext().packageInfo());
    navigator->push(login, "/");
    EXPECT_TRUE(window->show());
    return login;
  }

  QString snackbarText() {
    Snackbar* bar = Snackbar::current(window.get());
    return bar ? bar->text() : QString();
  }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleSettings settings;
  sample::SampleServer server;
  std::unique_ptr<Window> window;
  Navigator* navigator = nullptr;
  AppLoginResponsive* login = nullptr;
  LogCapture capture;
};

}  // namespace corvane::testing
