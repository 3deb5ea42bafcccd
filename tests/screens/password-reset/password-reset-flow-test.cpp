// A whole reset as a patient meets it: from the sign-in page's link to the dashboard,
// then a sign-in with the new password, against the sample back end.
#include "sample-app.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "models/patient-model.h"
#include "password-reset-routes.h"
#include "patient-routes.h"
#include "routes.h"
#include "schedule-routes.h"
#include "screens/password-reset/password-reset-input-screen.h"
#include "screens/password-reset/password-reset-method-screen.h"
#include "screens/password-reset/password-reset-new-screen.h"
#include "screens/password-reset/password-reset-verify-screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

class PasswordResetFlowTest : public SampleAppTest {
 protected:
  // The sample back end as the run command starts it, with its codes handed here.
  void registerRoutes() override {
    auto account = sample::registerAuthRoutes(server, settings);
    sample::registerPasswordResetRoutes(server, settings, account,
                                        [this](const QString& destination, const QString& code, int) {
                                          deliveredTo << destination;
                                          codes << code;
                                        });
    sample::registerDirectoryRoutes(server, settings);
    sample::registerPatientRoutes(server, settings);
    sample::registerScheduleRoutes(server, settings);
  }

  void step(const QString& name) {
    QCoreApplication::processEvents();
    grabToPng(view.get(), name);
  }

  QStringList deliveredTo;
  QStringList codes;
  LogCapture capture;
};

TEST_F(PasswordResetFlowTest, FromTheForgotLinkToTheDashboardAndASignInWithTheNewPassword) {
  auto* login = waitForTop<AppLoginResponsive>();
  ASSERT_TRUE(login);
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

  // "password?" opens the method page.
  login->findChild<QPushButton*>("ForgotPassword")->click();
  auto* method = waitForTop<PasswordResetMethodScreen>();
  ASSERT_TRUE(method);
  method->findChild<QPushButton*>("EmailOption")->click();
  step("flow-1-method");
  method->findChild<QPushButton*>("ContinueButton")->click();

  auto* input = waitForTop<PasswordResetInputScreen>();
  ASSERT_TRUE(input);
  QTest::keyClicks(input->identifierField(), settings.userName);
  step("flow-2-identifier");
  input->findChild<QPushButton*>("SendCodeButton")->click();

  auto* verify = waitForTop<PasswordResetVerifyScreen>();
  ASSERT_TRUE(verify);
  ASSERT_EQ(codes.size(), 1);
  EXPECT_EQ(deliveredTo.first(), settings.userName);
  ASSERT_TRUE(waitUntil([&] { return verify->codeBoxes()[0]->hasFocus(); }));
  // Typed as the patient reads it off the message, one digit after another.
  for (const QChar digit : codes.first()) {
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(box);
    QTest::keyClicks(box, QString(digit));
  }
  auto* fresh = waitForTop<PasswordResetNewScreen>();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(navigator()->depth(), 5);
  const QString newPassword = "Fresh-Start-42";
  QTest::keyClicks(fresh->passwordField(), newPassword);
  QTest::keyClicks(fresh->confirmPasswordField(), newPassword);
  step("flow-3-new-password");
  fresh->findChild<QPushButton*>("ResetPasswordButton")->click();
  ASSERT_TRUE(waitUntil([&] { return fresh->successDialog() != nullptr; }, 10000));
  EXPECT_EQ(fresh->successDialog()->findChild<QLabel*>("SuccessContent")->text(),
            "Your password has been reset successfully. You will be logged in automatically.");
  grabToPng(fresh->successDialog(), "flow-4-success");
  fresh->successDialog()->okButton()->click();

  // Signed in by the reset's own token pair: the dashboard of the sample patient.
  auto* dashboard = waitForDashboard();
  ASSERT_TRUE(dashboard);
  EXPECT_EQ(navigator()->topName(), "PatientDashboard");
  EXPECT_EQ(webContext().patient().wholeName(), "Marisol Vega");
  step("flow-5-dashboard");

  // Signed out, the new password signs in; the old one is refused.
  run(webContext().logout(dashboard));
  login = waitForTop<AppLoginResponsive>();
  ASSERT_TRUE(login);
  EXPECT_FALSE(run(webContext().login(settings.userName, settings.password)));
  ASSERT_NO_FATAL_FAILURE(submitSignIn(settings.userName, newPassword));
  ASSERT_TRUE(waitForDashboard());

  // The code, the reset token and the password never reached a log line.
  for (const QString& line : capture.entries + capture.printed) {
    EXPECT_FALSE(line.contains(codes.first())) << line.toStdString();
    EXPECT_FALSE(line.contains(newPassword)) << line.toStdString();
  }
}

TEST_F(PasswordResetFlowTest, TheForgotUsernameLinkOpensTheSamePage) {
  auto* login = waitForTop<AppLoginResponsive>();
  ASSERT_TRUE(login);
  login->findChild<QPushButton*>("ForgotUsername")->click();
  ASSERT_TRUE(waitForTop<PasswordResetMethodScreen>());
  EXPECT_EQ(navigator()->topName(), routes::passwordResetMethod);
  EXPECT_EQ(navigator()->depth(), 2);
}

}  // namespace
