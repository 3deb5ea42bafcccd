// Biometric sign-in is bound to the API host its credentials were stored for: after the
// patient switches to another host it is not offered, a tap on a button still shown
// keeps it for the first host, and switching back offers it again.

#include "signin-fixture.h"

#include "services/biometric-auth-service.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

BiometricAuthService& service() { return webContext().biometricService(); }

const QString otherHost = QStringLiteral("https://other.example");

class BiometricHostTest : public SignInFixture {
 protected:
  void SetUp() override {
    SignInFixture::SetUp();
    arrangeBiometricDevice();
    // Enabled while the app talks to the sample back end.
    ASSERT_TRUE(run(service().enableBiometric(settings.userName, settings.password)));
    ASSERT_EQ(platform->secrets.value("biometric_api_host"), server.baseUrl());
  }

  void switchHost(const QString& host) { webContext().environment().setApiBaseUrl(host); }

  // The page asks again whenever its size changes.
  void recheck() {
    login->resize(login->width() - 1, login->height());
    QCoreApplication::processEvents();
  }

  QPushButton* biometricButton() { return login->findChild<QPushButton*>("BiometricButton"); }

  // Still enabled, with both credentials and the host they belong to.
  void expectKeptForTheFirstHost() {
    EXPECT_TRUE(platform->preferences.value("biometric_enabled").toBool());
    EXPECT_EQ(platform->secrets.value("biometric_username"), settings.userName);
    EXPECT_EQ(platform->secrets.value("biometric_password"), settings.password);
    EXPECT_EQ(platform->secrets.value("biometric_api_host"), server.baseUrl());
  }
};

TEST_F(BiometricHostTest, OfferedOnlyAtTheHostTheCredentialsBelongTo) {
  EXPECT_TRUE(run(service().shouldShowBiometricLogin()));

  switchHost(otherHost);
  capture.printed.clear();
  EXPECT_FALSE(run(service().shouldShowBiometricLogin()));
  // The device is still asked, as at every offer.
  EXPECT_TRUE(capture.wasPrinted("BiometricAuthService: Device supported = true"));
  EXPECT_TRUE(capture.wasPrinted("BiometricAuthService: Can check biometrics = true"));

  const QVariantMap refused = run(service().biometricLogin());
  EXPECT_FALSE(refused.value("success").toBool());
  EXPECT_EQ(refused.value("message").toString(), BiometricAuthService::otherHostMessage());
  EXPECT_FALSE(refused.contains("username"));
  EXPECT_FALSE(refused.contains("password"));
  expectKeptForTheFirstHost();

  switchHost(server.baseUrl());
  EXPECT_TRUE(run(service().shouldShowBiometricLogin()));
  const QVariantMap signedIn = run(service().biometricLogin());
  EXPECT_TRUE(signedIn.value("success").toBool());
  EXPECT_EQ(signedIn.value("username").toString(), settings.userName);
  EXPECT_EQ(signedIn.value("password").toString(), settings.password);
}

TEST_F(BiometricHostTest, ATapAfterTheHostChangedKeepsBiometricsForTheFirstHost) {
  openSignIn();
  ASSERT_TRUE(waitUntil([&] { return login->isBiometricAvailable(); }));
  ASSERT_TRUE(biometricButton()->isVisible());

  // The button is still on the page when the host changes under it.
  switchHost(otherHost);
  biometricButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));
  EXPECT_EQ(snackbarText(), BiometricAuthService::otherHostMessage());
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate").isEmpty());
  expectKeptForTheFirstHost();

  // Asked again, the page hides the button at this host ...
  recheck();
  ASSERT_TRUE(waitUntil([&] { return !login->isBiometricAvailable(); }));
  EXPECT_FALSE(biometricButton()->isVisible());

  // ... and shows it again back at the first one, where it signs in.
  switchHost(server.baseUrl());
  recheck();
  ASSERT_TRUE(waitUntil([&] { return login->isBiometricAvailable(); }));
  EXPECT_TRUE(biometricButton()->isVisible());
  biometricButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));
  EXPECT_EQ(navigator->topName(), "PatientDashboard");
  EXPECT_EQ(requestsTo(server, "/api/v1/authenticate").size(), 1);
}

// The page follows a switch of host by itself: no sign-out or restart needed.
TEST_F(BiometricHostTest, TheButtonFollowsASwitchOfHost) {
  openSignIn();
  ASSERT_TRUE(waitUntil([&] { return login->isBiometricAvailable(); }));
  switchHost(otherHost);
  ASSERT_TRUE(waitUntil([&] { return !login->isBiometricAvailable(); }));
  EXPECT_FALSE(biometricButton()->isVisible());
  switchHost(server.baseUrl());
  ASSERT_TRUE(waitUntil([&] { return login->isBiometricAvailable(); }));
  EXPECT_TRUE(biometricButton()->isVisible());
}

TEST_F(BiometricHostTest, EnablingAtAnotherHostBindsTheNewCredentialsToIt) {
  switchHost(otherHost);
  ASSERT_TRUE(run(service().enableBiometric("other-user", "other-password")));
  EXPECT_EQ(platform->secrets.value("biometric_api_host"), otherHost);
  EXPECT_TRUE(run(service().shouldShowBiometricLogin()));
  switchHost(server.baseUrl());
  EXPECT_FALSE(run(service().shouldShowBiometricLogin()));
}

}  // namespace
