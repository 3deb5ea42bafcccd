/*
 * Follows biometric sign-in from enabling to the server's answer, partly by calling the service
 * and partly by pressing the button on the page. A fake platform holds the device check, the
 * secure entries and the preferences, and a sample server takes the sign-in request, so a test
 * causes a failure by changing one of these. Page tests enable biometrics before they open the
 * page, because the button is offered only then. A server refusal or a missing entry switches
 * biometrics off, while a failed check, unreadable storage or a lost connection leaves them on.
 */
#include "signin-fixture.h"

#include "services/biometric-auth-service.h"

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {
// Looked up at each call, so no reference is held across resetApp().
BiometricAuthService& service() { return webContext().biometricService(); }
}  // namespace

class BiometricTest : public SignInFixture {
 protected:
  void SetUp() override {
    SignInFixture::SetUp();
    arrangeDevice();
  }
  void arrangeDevice() { arrangeBiometricDevice(); }
  void enable() { ASSERT_TRUE(run(service().enableBiometric(settings.userName, settings.password))); }
  // Needs an open page with biometrics enabled. The page finds out after opening whether to offer
  // the button, hence the wait before the click; the second wait lets callers check the finished
  // result.
  void pressBiometric() {
    auto* button = login->findChild<QPushButton*>("BiometricButton");
    ASSERT_TRUE(waitUntil([&] { return login->isBiometricAvailable(); }));
    button->click();
    ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));
  }
};

TEST_F(BiometricTest, NotOfferedUntilEnabledWhateverTheBrandSays) {
  EXPECT_FALSE(run(service().shouldShowBiometricLogin()));
  // These lines show that the device itself would allow biometrics, so the refusal above comes
  // from their not being enabled.
  EXPECT_TRUE(capture.wasPrinted("BiometricAuthService: Device supported = true"));
  EXPECT_TRUE(capture.wasPrinted("BiometricAuthService: Can check biometrics = true"));
  enable();
  EXPECT_TRUE(run(service().shouldShowBiometricLogin()));
  platform->canCheckBiometrics = false;
  EXPECT_FALSE(run(service().shouldShowBiometricLogin()));
}

TEST_F(BiometricTest, EnablingStoresBothEntriesOrNeither) {
  // The device check comes before any write, so a cancelled one leaves no entry at all, not even a
  // preference set to false.
  platform->authenticateResult = false;  // cancelled
  EXPECT_FALSE(run(service().enableBiometric("u", "p")));
  EXPECT_TRUE(platform->secrets.isEmpty());
  EXPECT_FALSE(platform->preferences.contains("biometric_enabled"));

  platform->authenticateResult = true;
  platform->secureStorageFails = true;
  // Now the check passes but the secure write fails, and the enabled flag must not claim
  // credentials that were never stored.
  EXPECT_FALSE(run(service().enableBiometric("u", "p")));
  EXPECT_FALSE(platform->preferences.value("biometric_enabled").toBool());
  EXPECT_TRUE(capture.wasPrinted("Error enabling biometric: "));

  platform->secureStorageFails = false;
  enable();
  EXPECT_EQ(platform->secrets.value("biometric_username"), settings.userName);
  EXPECT_EQ(platform->secrets.value("biometric_password"), settings.password);
  EXPECT_TRUE(platform->preferences.value("biometric_enabled").toBool());
  EXPECT_FALSE(platform->preferences.value("biometric_dont_ask").toBool());
  // The password is printed nowhere.
  for (const QString& line : capture.printed) EXPECT_FALSE(line.contains(settings.password));
}

TEST_F(BiometricTest, SignInWithBiometricsOpensTheDashboard) {
  enable();
  openSignIn();
  pressBiometric();
  EXPECT_EQ(navigator->topName(), "PatientDashboard");
  EXPECT_FALSE(webContext().biometricSetupPending);
  // One check was made by enable() and one by the press of the button.
  EXPECT_EQ(platform->authenticateCalls, 2);
}

TEST_F(BiometricTest, RefusalByTheServerSwitchesBiometricsOff) {
  enable();
  openSignIn();
  server.script("POST", "/api/v1/authenticate", Reply::json(401, {{"error", "no"}}));
  pressBiometric();
  EXPECT_EQ(snackbarText(), "Authentication failed. Please login with password.");
  EXPECT_FALSE(login->isBiometricAvailable());
  EXPECT_FALSE(login->findChild<QPushButton*>("BiometricButton")->isVisible());
  EXPECT_FALSE(platform->secrets.contains("biometric_password"));
  EXPECT_FALSE(platform->preferences.value("biometric_enabled").toBool());
}

TEST_F(BiometricTest, NetworkFailureKeepsBiometricsOn) {
  enable();
  openSignIn();
  Reply down;
  // The connection is dropped without an answer, which says nothing about the password, so unlike
  // after a 401 the credentials are kept.
  down.drop = true;
  server.script("POST", "/api/v1/authenticate", down);
  pressBiometric();
  EXPECT_EQ(snackbarText(), "Cannot reach the server. Please check your connection and try again.");
  EXPECT_TRUE(platform->secrets.contains("biometric_password"));
  EXPECT_TRUE(platform->preferences.value("biometric_enabled").toBool());
  EXPECT_TRUE(login->isBiometricAvailable());
}

TEST_F(BiometricTest, FailedChecksAndMissingCredentials) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> arrange;
    QString message;
    bool stillEnabled;
  };
  // The check result is optional: false means the person did not pass, and no value means the
  // check itself failed. Both give the same message and keep the credentials.
  const Case cases[] = {
      {"check not passed", [](FakePlatform& p) { p.authenticateResult = false; }, "Authentication failed", true},
      {"check fails", [](FakePlatform& p) { p.authenticateResult.reset(); }, "Authentication failed", true},
      {"password entry missing", [](FakePlatform& p) { p.secrets.remove("biometric_password"); },
       "Stored credentials not found. Please login with password.", false},
      {"keychain unreadable", [](FakePlatform& p) { p.secureStorageFails = true; },
       "An error occurred during biometric login", true},
      {"credentials of another API host",
       [](FakePlatform& p) { p.secrets.insert("biometric_api_host", "https://other.example"); },
       BiometricAuthService::otherHostMessage(), true},
      {"credentials bound to no API host", [](FakePlatform& p) { p.secrets.remove("biometric_api_host"); },
       "Stored credentials not found. Please login with password.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetApp();
    arrangeDevice();
    enable();
    openSignIn();
    ASSERT_TRUE(waitUntil([&] { return login->isBiometricAvailable(); }));
    // The platform changes only after the button is on the page, so the failure is met by the
    // press and not by the earlier decision to offer it.
    c.arrange(*platform);
    login->findChild<QPushButton*>("BiometricButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));
    EXPECT_EQ(snackbarText(), c.message);
    EXPECT_EQ(platform->preferences.value("biometric_enabled").toBool(), c.stillEnabled);
    EXPECT_EQ(navigator->depth(), 1);
    // In each case the sign-in stops before any request is sent.
    EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate").isEmpty());
  }
}

TEST_F(BiometricTest, DisablingAlsoClearsDontAsk) {
  enable();
  run(service().setDontAskAgain());
  EXPECT_TRUE(run(service().shouldNotAskAgain()));
  run(service().disableBiometric());
  EXPECT_FALSE(run(service().shouldShowBiometricLogin()));
  EXPECT_FALSE(run(service().shouldNotAskAgain()));
}
