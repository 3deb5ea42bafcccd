// The sign-in page by keyboard and screen reader: the order of its focus stops, Return
// in the fields (which does not sign in), the links by Return and Escape back from the
// page they open, and a sweep for unnamed focus stops in both of its widths.

#include "accessibility-sweep.h"
#include "label-checks.h"
#include "signin-fixture.h"

#include "routes.h"
#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

class SignInKeyboardTest : public SignInFixture {
 protected:
  void openActive() {
    openSignIn();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    KeyWalk::settle();
  }
};

}  // namespace

TEST_F(SignInKeyboardTest, FormByKeyboard) {
  ASSERT_NO_FATAL_FAILURE(openActive());
  KeyWalk walk(window.get());
  ASSERT_TRUE(walk.tabTo("UsernameField"));
  QTest::keyClicks(login->usernameField(), settings.userName);
  walk.run({
      {"Return in the user name stays put", Qt::Key_Return, {}, "UsernameField", "/"},
      {"Tab to the password", Qt::Key_Tab, {}, "PasswordField"},
  });
  QTest::keyClicks(login->passwordField(), settings.password);
  walk.run({
      {"Return in the password does not sign in", Qt::Key_Return, {}, "PasswordField", "/"},
      {"Tab to \"Remember me\"", Qt::Key_Tab, {}, "RememberMe"},
      {"Space ticks it", Qt::Key_Space, {}, "RememberMe"},
      {"Tab to \"Log in\"", Qt::Key_Tab, {}, "LoginButton"},
      {"Tab to \"Forgot username\"", Qt::Key_Tab, {}, "ForgotUsername"},
      {"Tab to \"password?\"", Qt::Key_Tab, {}, "ForgotPassword"},
      {"Return opens the reset", Qt::Key_Return, {}, {}, routes::passwordResetMethod},
      {"Escape comes back", Qt::Key_Escape, {}, {}, "/"},
  });
  EXPECT_TRUE(login->findChild<QCheckBox*>("RememberMe")->isChecked());
  EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate").isEmpty()) << "no key signed in";
  EXPECT_FALSE(login->isBusy());
}

TEST_F(SignInKeyboardTest, ReturnOnLogInSignsIn) {
  ASSERT_NO_FATAL_FAILURE(openActive());
  type(settings.userName, settings.password);
  KeyWalk walk(window.get());
  ASSERT_TRUE(walk.tabTo("LoginButton"));
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));
  EXPECT_EQ(requestsTo(server, "/api/v1/authenticate").size(), 1);
}

TEST_F(SignInKeyboardTest, EveryFocusStopIsNamed) {
  ASSERT_NO_FATAL_FAILURE(openActive());
  for (int width : {1000, 500}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(window->resize(width, 800));
    sweepAccessibility(window.get(), "sign-in " + QString::number(width));
  }
  auto* switchBrand = login->findChild<QWidget*>("SwitchBrand");
  ASSERT_TRUE(switchBrand);
  EXPECT_EQ(accessibleNameOf(switchBrand), "Switch Brand");
  // The links are links; the form's scroll area is not a stop of its own.
  EXPECT_EQ(accessibleRoleOf(login->findChild<QWidget*>("ForgotPassword")), QAccessible::Link);
  EXPECT_FALSE(login->findChild<QWidget*>("SignInForm")->focusPolicy() & Qt::TabFocus);
}

TEST_F(SignInKeyboardTest, FocusShows) {
  ASSERT_NO_FATAL_FAILURE(openActive());
  KeyWalk walk(window.get());
  ASSERT_TRUE(walk.tabTo("LoginButton"));
  EXPECT_EQ(FocusRing::ringedWidget(), login->findChild<QWidget*>("LoginButton"));
  grabToPng(window.get(), "signin-focus-login");
  ASSERT_TRUE(walk.tabTo("ForgotPassword"));
  EXPECT_EQ(FocusRing::ringedWidget(), login->findChild<QWidget*>("ForgotPassword"));
  grabToPng(window.get(), "signin-focus-link");
}
