// The password reset by keyboard alone, from the sign-in page's link to the dashboard,
// against the sample back end: each page swept for unnamed focus stops, Escape back
// from each of the first three pages, and the new-password form staying in place when
// its strength list appears.

#include "accessibility-sweep.h"
#include "sample-app.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "password-reset-routes.h"
#include "patient-routes.h"
#include "routes.h"
#include "schedule-routes.h"
#include "screens/password-reset/password-reset-input-screen.h"
#include "screens/password-reset/password-reset-method-screen.h"
#include "screens/password-reset/password-reset-new-screen.h"
#include "screens/password-reset/password-reset-verify-screen.h"
#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Takes the reset pages through key presses against the sample back end, whose reset codes land in
// a list the tests read from. Both tests begin with startOnSignIn, which creates the walker that
// pressOn relies on; after that they tab to a control by its object name and press a key, or type
// into whatever holds the focus. One test runs through to the dashboard, the other goes as far as
// the code page and comes back. The helpers use fatal assertions, which leave just the helper, so
// the tests wrap their calls in ASSERT_NO_FATAL_FAILURE to stop as well.
class PasswordResetKeyboardTest : public SampleAppTest {
 protected:
  void registerRoutes() override {
    // Registered first because the reset routes take the account that this call returns.
    auto account = sample::registerAuthRoutes(server, settings);
    sample::registerPasswordResetRoutes(server, settings, account,
                                        [this](const QString&, const QString& code, int) { codes << code; });
    sample::registerDirectoryRoutes(server, settings);
    sample::registerPatientRoutes(server, settings);
    sample::registerScheduleRoutes(server, settings);
  }

  // The sign-in page on top, the window active, and a walker over it.
  void startOnSignIn() {
    ASSERT_TRUE(waitForTop<AppLoginResponsive>());
    view->activateWindow();
    // Qt reports no focus widget while the application has no active window, so tabbing before
    // this wait would have nothing to start from.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    walk = std::make_unique<KeyWalk>(view.get());
  }

  // Tabs to a control and presses a key on it.
  void pressOn(const QString& control, Qt::Key key) {
    ASSERT_TRUE(walk->tabTo(control)) << control.toStdString();
    walk->press(key);
  }

  void typeIntoFocus(const QString& text) {
    // Read anew on every call, so a code typed digit by digit follows the focus from box to box.
    // With no focus at all the cast gives null and the assertion prints "nothing".
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(focus)) << (focus ? widgetPath(focus).toStdString() : "nothing");
    QTest::keyClicks(focus, text);
  }

  QStringList codes;
  // Null until startOnSignIn has run; pressOn uses it without a check.
  std::unique_ptr<KeyWalk> walk;
};

TEST_F(PasswordResetKeyboardTest, WholeResetByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(startOnSignIn());
  ASSERT_NO_FATAL_FAILURE(pressOn("ForgotPassword", Qt::Key_Return));
  auto* method = waitForTop<PasswordResetMethodScreen>();
  ASSERT_TRUE(method);
  sweepAccessibility(method, "method page");

  ASSERT_NO_FATAL_FAILURE(pressOn("EmailOption", Qt::Key_Space));
  ASSERT_NO_FATAL_FAILURE(pressOn("ContinueButton", Qt::Key_Return));
  auto* input = waitForTop<PasswordResetInputScreen>();
  ASSERT_TRUE(input);
  ASSERT_TRUE(walk->tabTo("IdentifierField"));
  ASSERT_NO_FATAL_FAILURE(typeIntoFocus(settings.userName));
  sweepAccessibility(input, "identifier page");
  ASSERT_NO_FATAL_FAILURE(pressOn("SendCodeButton", Qt::Key_Return));

  auto* verify = waitForTop<PasswordResetVerifyScreen>();
  ASSERT_TRUE(verify);
  ASSERT_EQ(codes.size(), 1);
  // Digits go to the focused widget, so typing must wait until the first box has the focus.
  ASSERT_TRUE(waitUntil([&] { return verify->codeBoxes()[0]->hasFocus(); }));
  sweepAccessibility(verify, "code page");
  // The boxes submit after the sixth digit.
  for (const QChar digit : codes.first()) ASSERT_NO_FATAL_FAILURE(typeIntoFocus(QString(digit)));

  auto* fresh = waitForTop<PasswordResetNewScreen>();
  ASSERT_TRUE(fresh);
  sweepAccessibility(fresh, "new password page");
  const QString newPassword = "Fresh-Start-42";
  ASSERT_TRUE(walk->tabTo("NewPasswordField"));
  ASSERT_NO_FATAL_FAILURE(typeIntoFocus(newPassword));
  ASSERT_TRUE(walk->tabTo("ConfirmPasswordField"));
  ASSERT_NO_FATAL_FAILURE(typeIntoFocus(newPassword));
  // A second sweep, because the strength list is on the page only once a password has been typed.
  sweepAccessibility(fresh, "new password page, filled in");
  ASSERT_NO_FATAL_FAILURE(pressOn("ResetPasswordButton", Qt::Key_Return));
  ASSERT_TRUE(waitUntil([&] { return fresh->successDialog() != nullptr; }, 10000));
  // The dialog existing is not enough: Return has to reach a control inside it, so the focus must
  // have moved there first.
  ASSERT_TRUE(waitUntil([&] { return fresh->successDialog()->isAncestorOf(QApplication::focusWidget()); }));
  walk->press(Qt::Key_Return);
  ASSERT_TRUE(waitForDashboard());
}

TEST_F(PasswordResetKeyboardTest, EscapeGoesBackPageByPage) {
  ASSERT_NO_FATAL_FAILURE(startOnSignIn());
  ASSERT_NO_FATAL_FAILURE(pressOn("ForgotPassword", Qt::Key_Return));
  ASSERT_TRUE(waitForTop<PasswordResetMethodScreen>());
  ASSERT_NO_FATAL_FAILURE(pressOn("SmsOption", Qt::Key_Return));
  ASSERT_NO_FATAL_FAILURE(pressOn("ContinueButton", Qt::Key_Return));
  auto* input = waitForTop<PasswordResetInputScreen>();
  ASSERT_TRUE(input);
  ASSERT_TRUE(walk->tabTo("IdentifierField"));
  // Four digits, the exact length the text-message method accepts; fewer would keep the test on
  // this page.
  ASSERT_NO_FATAL_FAILURE(typeIntoFocus("0187"));
  ASSERT_NO_FATAL_FAILURE(pressOn("SendCodeButton", Qt::Key_Return));
  ASSERT_TRUE(waitForTop<PasswordResetVerifyScreen>());

  // The rows depend on their order: each Escape acts on the page that the row before it came back
  // to, and the last field is the route then expected on top.
  walk->run({
      {"Escape leaves the code page", Qt::Key_Escape, {}, {}, routes::passwordResetInput},
      {"Escape leaves the identifier page", Qt::Key_Escape, {}, {}, routes::passwordResetMethod},
      {"Escape leaves the method page", Qt::Key_Escape, {}, {}, routes::signIn},
  });
}

}  // namespace
