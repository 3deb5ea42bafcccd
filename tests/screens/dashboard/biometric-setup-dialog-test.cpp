// The one-time offer of biometric sign-in: when it is made, what the dialog says, and
// what each of its buttons does, with the fake local-authentication plug-in.

#include "dashboard-fixture.h"

#include "platform/plugin-registry.h"
#include "screens/dashboard/biometric-setup-dialog.h"
#include "widgets/snackbar.h"

#include <QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Drives BiometricSetupDialog from the request to show it until it closes, and reads the outcome
// from the fake platform's preferences, secrets and call counter and from the captured log.
// BiometricSetupTest starts with a device that can check fingerprints, so a test changes just the
// condition it is about. Tests either call show() themselves or hand the credentials to the web
// context and let the dashboard make the offer. Answers arrive asynchronously and a closed dialog
// may be deleted late, so dialog() is the way to ask whether one is open.
const QString kUser = "pat.sample@example.org";
const QString kPassword = "Sample-Patient-1";

}  // namespace

class BiometricSetupTest : public DashboardFixture {
 protected:
  // The base SetUp() has to run first, since it supplies the platform and navigator used here. The
  // values describe a device on which the offer is made and the check succeeds; the pushed page
  // gives show() a context that is on the window.
  void SetUp() override {
    DashboardFixture::SetUp();
    platform->deviceSupported = true;
    platform->canCheckBiometrics = true;
    platform->availableBiometrics = {"fingerprint"};
    platform->authenticateResult = true;
    page = new QLabel("page");
    navigator->push(page, "Page");
  }
  void TearDown() override {
    // The dialogs are children of the window, so they are deleted before the base class tears
    // down. The loop runs over the list findChildren() returned, which the deletions do not alter.
    for (auto* d : window->findChildren<BiometricSetupDialog*>()) delete d;
    DashboardFixture::TearDown();
  }

  // The dialog open on the window, if any.
  BiometricSetupDialog* dialog() const {
    // A closed dialog may still be waiting for its deferred deletion. Flushing those deletions
    // first removes such leftovers, so a pointer to a closed dialog may dangle after a call to
    // dialog().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* d : window->findChildren<BiometricSetupDialog*>())
      if (!d->isClosed()) return d;
    return nullptr;
  }
  // Runs show() to its end, then gives the dialog up to two seconds to take in the platform's
  // kinds, which can arrive after show() has returned. The wait's result is not checked. Null
  // means that no offer was made.
  BiometricSetupDialog* showDialog(QWidget* context = nullptr) {
    run(BiometricSetupDialog::show(context ? context : page, kUser, kPassword));
    BiometricSetupDialog* shown = dialog();
    if (shown) waitUntil([&] { return shown->availableBiometrics() == platform->availableBiometrics; }, 2000);
    return shown;
  }
  QPushButton* button(BiometricSetupDialog* d, const char* name) { return d->findChild<QPushButton*>(name); }
  QString label(BiometricSetupDialog* d, const char* name) { return d->findChild<QLabel*>(name)->text(); }
  bool passwordPrinted() const {
    for (const QString& line : capture.printed + capture.entries)
      if (line.contains(kPassword)) return true;
    return false;
  }

  QWidget* page = nullptr;
};

TEST_F(BiometricSetupTest, NoOfferWhenItMayNotBeMade) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString reason;
  };
  const Case cases[] = {
      {"brand without biometric sign-in",
       [this] {
         Json document = builtInBrands();
         corvaneBrand(document)["login"].erase("biometric");
         useBrands(document);
       },
       "BiometricSetupDialog: Not showing - current brand does not support biometric"},
      {"brand that switches it off",
       [this] {
         Json document = builtInBrands();
         corvaneBrand(document)["login"]["biometric"] = false;
         useBrands(document);
       },
       "BiometricSetupDialog: Not showing - current brand does not support biometric"},
      {"\"Don't ask again\" chosen before", [this] { platform->preferences.insert("biometric_dont_ask", true); },
       "BiometricSetupDialog: Not showing - user selected \"Don't ask again\""},
      {"device not supported", [this] { platform->deviceSupported = false; },
       "BiometricSetupDialog: Not showing - device does not support biometrics or cannot check"},
      {"device cannot check", [this] { platform->canCheckBiometrics = false; },
       "BiometricSetupDialog: Not showing - device does not support biometrics or cannot check"},
      {"context no longer shown", [this] { navigator->pop(); },
       "BiometricSetupDialog: Context not mounted, cannot show dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new platform for each case keeps a stored "don't ask" choice or a switched-off flag from
    // blocking the next case for the wrong reason.
    platform = installFakePlatform();
    platform->deviceSupported = true;
    platform->canCheckBiometrics = true;
    platform->availableBiometrics = {"fingerprint"};
    useBrands(builtInBrands());
    page = new QLabel("page");
    navigator->push(page, "Page");
    // The last case pops the page. If that deletes it, the QPointer turns null and a label that
    // was not put in the window takes its place, so show() gets no dangling pointer.
    QPointer<QWidget> context(page);
    // Two pairs of cases expect the same reason, so lines left from the case before could make a
    // check pass by mistake.
    capture.printed.clear();
    c.arrange();
    run(BiometricSetupDialog::show(context ? context.data() : new QLabel, kUser, kPassword));
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(capture.wasPrinted(c.reason)) << capture.printed.join("\n").toStdString();
    EXPECT_TRUE(capture.wasPrinted("BiometricSetupDialog.show() called with username: " + kUser));
    EXPECT_FALSE(capture.wasPrinted("BiometricSetupDialog: Showing dialog now"));
    EXPECT_FALSE(passwordPrinted());
    while (navigator->depth() > 1) navigator->pop();
  }
}

TEST_F(BiometricSetupTest, DeviceQuestionsAreBothAsked) {
  // canCheckBiometrics stays true from SetUp(), so the log must show false for one and true for
  // the other. An evaluation that stopped at the unsupported device would have no second answer to
  // print.
  platform->deviceSupported = false;
  run(BiometricSetupDialog::show(page, kUser, kPassword));
  EXPECT_TRUE(capture.wasPrinted("BiometricSetupDialog: isSupported=false, canCheck=true"));
  EXPECT_TRUE(capture.wasPrinted("BiometricSetupDialog: Current brand: corvane, supports biometric: true"));
  EXPECT_TRUE(capture.wasPrinted("BiometricSetupDialog: shouldNotAskAgain = false"));
}

TEST_F(BiometricSetupTest, DialogNamesTheDevicesKinds) {
  struct Case {
    QStringList kinds;
    QString symbols;  // empty: the fingerprint icon instead
    QString kindsText;
  };
  // Symbols and texts are merged separately: strong and weak share one lock but read "Biometric or
  // Pattern/PIN", and face given twice counts once. Two texts are joined with "or", three with
  // commas. An empty list gives a general phrase.
  const Case cases[] = {
      {{"fingerprint"}, "\U0001F446", "Touch ID / Fingerprint"},
      {{"face", "fingerprint"}, "\U0001F464 \U0001F446", "Face ID or Touch ID / Fingerprint"},
      {{"strong", "weak"}, "\U0001F512", "Biometric or Pattern/PIN"},
      {{"iris", "face", "weak"}, "\U0001F441 \U0001F464 \U0001F512", "Iris, Face ID, Pattern/PIN"},
      {{"face", "face"}, "\U0001F464", "Face ID"},
      {{}, "", "biometric authentication"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kindsText.toStdString());
    platform->availableBiometrics = c.kinds;
    BiometricSetupDialog* d = showDialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->symbolLine(), c.symbols);
    EXPECT_EQ(d->_biometricTypesText(), c.kindsText);
    EXPECT_EQ(d->findChild<QLabel*>("BiometricSymbols")->isVisibleTo(d), !c.symbols.isEmpty());
    EXPECT_EQ(d->findChild<QLabel*>("BiometricFingerprintIcon")->isVisibleTo(d), c.symbols.isEmpty());
    EXPECT_EQ(label(d, "BiometricTitle"), "Enable Biometric Login?");
    EXPECT_EQ(label(d, "BiometricQuestion"), "Would you like to use " + c.kindsText + " to login to your account?");
    EXPECT_EQ(label(d, "BiometricNote"), "Your credentials will be securely stored on this device only.");
    EXPECT_FALSE(d->findChild<QLabel*>("BiometricError")->isVisibleTo(d));
    QStringList buttons;
    for (auto* b : d->findChildren<QPushButton*>()) buttons << b->text();
    EXPECT_EQ(buttons, QStringList({"Don't ask again", "Not now", "Enable"}));
    d->notNow();
    EXPECT_FALSE(dialog());
  }
}

TEST_F(BiometricSetupTest, EnableStoresTheCredentialsAndSaysSo) {
  BiometricSetupDialog* d = showDialog();
  ASSERT_TRUE(d);
  button(d, "EnableButton")->click();
  // The click starts an asynchronous check, and the storing follows it, so the results are read
  // after the dialog has gone. d may be deleted from here on.
  ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
  EXPECT_EQ(platform->authenticateCalls, 1);
  EXPECT_EQ(platform->secrets.value("biometric_username"), kUser);
  EXPECT_EQ(platform->secrets.value("biometric_password"), kPassword);
  EXPECT_TRUE(platform->preferences.value("biometric_enabled").toBool());
  Snackbar* bar = Snackbar::current(window.get());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->text(), "Biometric login enabled successfully!");
  EXPECT_TRUE(bar->styleSheet().contains("#4caf50")) << bar->styleSheet().toStdString();
  EXPECT_FALSE(passwordPrinted());
}

TEST_F(BiometricSetupTest, FailedCheckKeepsTheDialogOpenForAnotherTry) {
  // false is a check that answered no, the empty optional one that gave no answer. Both must lead
  // to the same message and store nothing.
  for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
    SCOPED_TRACE(answer ? "refused" : "failed");
    platform->authenticateResult = answer;
    BiometricSetupDialog* d = dialog() ? dialog() : showDialog();
    ASSERT_TRUE(d);
    button(d, "EnableButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !d->isLoading(); }));
    EXPECT_EQ(dialog(), d);
    EXPECT_EQ(d->errorMessage().value_or(""), "Failed to enable biometric authentication. Please try again.");
    EXPECT_TRUE(d->findChild<QLabel*>("BiometricError")->isVisibleTo(d));
    EXPECT_EQ(label(d, "BiometricError"), "Failed to enable biometric authentication. Please try again.");
    for (const char* name : {"DontAskAgainButton", "NotNowButton", "EnableButton"})
      EXPECT_TRUE(button(d, name)->isEnabled()) << name;
    EXPECT_TRUE(platform->secrets.isEmpty());
  }
  // The next try succeeds and clears the message.
  platform->authenticateResult = true;
  button(dialog(), "EnableButton")->click();
  ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
  EXPECT_EQ(platform->secrets.value("biometric_username"), kUser);
}

TEST_F(BiometricSetupTest, NoButtonReactsWhileTheCheckRuns) {
  // A device check that takes a while.
  auto state = platform;
  // Takes the place of the fake's own handler. The three questions are answered at once; whatever
  // else is called counts as an authentication. state is used before the wait because a lambda's
  // captures live in the lambda object, not in the coroutine's frame.
  PluginRegistry::instance().setHandler(channels::localAuth,
                                        [state](QString method, QVariantMap) -> QCoro::Task<QVariant> {
                                          if (method == "isDeviceSupported") co_return true;
                                          if (method == "canCheckBiometrics") co_return true;
                                          if (method == "getAvailableBiometrics") co_return QStringList{"face"};
                                          ++state->authenticateCalls;
                                          co_await QCoro::sleepFor(std::chrono::milliseconds(300));
                                          co_return true;
                                        });
  // showDialog() waits until the dialog's kinds equal this list, so it has to match the handler's
  // "face". With the "fingerprint" from SetUp() the wait would run its full two seconds.
  platform->availableBiometrics = {"face"};
  BiometricSetupDialog* d = showDialog();
  ASSERT_TRUE(d);
  button(d, "EnableButton")->click();
  // Checked without a wait: the loading state has to be set within the click itself, or a quick
  // second press could start another check.
  ASSERT_TRUE(d->isLoading());
  for (const char* name : {"DontAskAgainButton", "NotNowButton", "EnableButton"})
    EXPECT_FALSE(button(d, name)->isEnabled()) << name;
  EXPECT_EQ(button(d, "EnableButton")->text(), "");
  EXPECT_TRUE(d->findChild<QWidget*>("EnableProgress")->isVisibleTo(d));
  // Neither Escape nor a second press does anything meanwhile.
  QTest::keyClick(d, Qt::Key_Escape);
  // Called directly, past the disabled buttons, to show that the methods themselves refuse while
  // loading.
  d->notNow();
  d->_enableBiometric();
  EXPECT_EQ(dialog(), d);
  EXPECT_EQ(platform->authenticateCalls, 1);
  ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
  EXPECT_EQ(platform->authenticateCalls, 1);
}

TEST_F(BiometricSetupTest, DontAskAgainIsRemembered) {
  BiometricSetupDialog* d = showDialog();
  ASSERT_TRUE(d);
  button(d, "DontAskAgainButton")->click();
  ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
  EXPECT_TRUE(platform->preferences.value("biometric_dont_ask").toBool());
  EXPECT_TRUE(platform->secrets.isEmpty());
  EXPECT_EQ(platform->authenticateCalls, 0);
  EXPECT_FALSE(showDialog());
}

TEST_F(BiometricSetupTest, NotNowStoresNothing) {
  BiometricSetupDialog* d = showDialog();
  ASSERT_TRUE(d);
  button(d, "NotNowButton")->click();
  EXPECT_FALSE(dialog());
  EXPECT_TRUE(platform->secrets.isEmpty());
  // contains() is stricter than reading the value: not even a stored false is allowed.
  EXPECT_FALSE(platform->preferences.contains("biometric_dont_ask"));
  EXPECT_FALSE(platform->preferences.contains("biometric_enabled"));
  // The offer may come again (after the next password sign-in).
  EXPECT_TRUE(showDialog());
}

TEST_F(BiometricSetupTest, DashboardOffersItOnceAfterAPasswordSignIn) {
  navigator->pop();
  webContext().setBiometricSetupInfo(kUser, kPassword);
  openDashboard(1000);
  ASSERT_TRUE(waitUntil([&] { return dashboard->biometricOfferDone(); }));
  BiometricSetupDialog* d = dialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->username, kUser);
  // With the window as parent, the dialog is not deleted along with the dashboard page.
  EXPECT_EQ(d->parentWidget(), window.get());
  // The pending offer is cleared as soon as the dialog is up, before any answer.
  EXPECT_FALSE(webContext().biometricSetupPending);
  EXPECT_FALSE(webContext().biometricSetupUserName);
  EXPECT_FALSE(webContext().biometricSetupPassword);
  // The dialog kept its own copy: enabling still stores the password.
  button(d, "EnableButton")->click();
  ASSERT_TRUE(waitUntil([&] { return !dialog(); }));
  EXPECT_EQ(platform->secrets.value("biometric_password"), kPassword);
  EXPECT_FALSE(passwordPrinted());

  // A later dashboard of the same sign-in does not offer it again.
  navigator->pop();
  capture.printed.clear();
  openDashboard(1000);
  // Nothing signals that no offer was made, so the event loop runs for 50 ms to give a wrong one
  // time to appear.
  QTest::qWait(50);
  EXPECT_FALSE(dialog());
  EXPECT_FALSE(capture.wasPrinted("BiometricSetupDialog.show() called"));
}

TEST_F(BiometricSetupTest, DashboardClearsTheOfferEvenWhenNoDialogAppears) {
  navigator->pop();
  // With a device that cannot check, show() ends early. The pending flag still has to be cleared,
  // or a later dashboard would take up the offer again.
  platform->canCheckBiometrics = false;
  webContext().setBiometricSetupInfo(kUser, kPassword);
  openDashboard(1000);
  ASSERT_TRUE(waitUntil([&] { return dashboard->biometricOfferDone(); }));
  EXPECT_FALSE(dialog());
  EXPECT_FALSE(webContext().biometricSetupPending);
  EXPECT_TRUE(
      capture.wasPrinted("BiometricSetupDialog: Not showing - device does not support biometrics or cannot check"));
}

TEST_F(BiometricSetupTest, NoOfferWithoutPendingCredentials) {
  navigator->pop();
  openDashboard(1000);
  QTest::qWait(50);
  EXPECT_FALSE(dialog());
  EXPECT_FALSE(capture.wasPrinted("BiometricSetupDialog.show() called"));
}

TEST_F(BiometricSetupTest, KindsArrivingAfterTheDialogClosedAreDropped) {
  auto state = platform;
  PluginRegistry::instance().setHandler(channels::localAuth,
                                        [state](QString method, QVariantMap) -> QCoro::Task<QVariant> {
                                          if (method == "getAvailableBiometrics") {
                                            co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                                            co_return QStringList{"face"};
                                          }
                                          co_return true;
                                        });
  // Called directly because showDialog() would wait for the kinds, and here the dialog has to
  // close before they come.
  run(BiometricSetupDialog::show(page, kUser, kPassword));
  QPointer<BiometricSetupDialog> d = dialog();
  ASSERT_TRUE(d);
  d->notNow();
  QTest::qWait(200);  // the late answer must not touch the closed dialog
  // Carries out the deletion that closing scheduled. The QPointer turning null shows that the late
  // answer does not keep the dialog alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(d);
}
