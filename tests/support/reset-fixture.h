#pragma once

// The password-reset tests' fixture: a sample back end with the sign-in and reset
// routes whose codes land here instead of on the console, the app's platform faked and
// the API base URL pointing at the server.

#include "fake-platform.h"
#include "server-fixture.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "net/http-client.h"
#include "password-reset-routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "web-context.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace corvane::testing {

inline const QString kRequestPath = QStringLiteral("/api/v1/auth/request-password-reset");
inline const QString kVerifyPath = QStringLiteral("/api/v1/auth/verify-reset-code");
inline const QString kResetPath = QStringLiteral("/api/v1/auth/reset-password");

class ResetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    settings.bearerLifetimeSeconds = 600;
    settings.refreshLifetimeSeconds = 3600;
    account = sample::registerAuthRoutes(server, settings);
    sample::registerPasswordResetRoutes(server, settings, account,
                                        [this](const QString& destination, const QString& code, int) {
                                          deliveredTo << destination;
                                          codes << code;
                                        });
    ASSERT_TRUE(server.listen());
    webContext().environment().setApiBaseUrl(server.baseUrl());
    webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
  }
  void TearDown() override { HttpClient::setDefaultTimeoutMs(30000); }

  QString email() const { return settings.userName; }
  QString lastCode() const { return codes.isEmpty() ? QString() : codes.last(); }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleSettings settings;
  sample::SampleServer server;
  std::shared_ptr<sample::SampleAccount> account;
  QStringList deliveredTo;
  QStringList codes;
  LogCapture capture;
};

}  // namespace corvane::testing
