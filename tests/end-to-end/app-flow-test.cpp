// The whole app as a patient meets it: start-up, splash, sign-in, dashboard,
// sign-out, against the sample back end.
#include "sample-app.h"

#include "models/patient-model.h"
#include "widgets/snackbar.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// One test walks a single window through a refused sign-in, a good one and the logout, so each
// stage starts from the state the one before left.
class AppFlowTest : public SampleAppTest {
 protected:
  LogCapture capture;
};

}  // namespace

TEST_F(AppFlowTest, SignInReachesTheDashboardAndSignOutReturns) {
  EXPECT_EQ(webContext().environment().apiBaseUrl(), server.baseUrl());
  AppLoginResponsive* login = waitForTop<AppLoginResponsive>();
  ASSERT_TRUE(login);
  EXPECT_EQ(navigator()->depth(), 1);
  grabToPng(view.get(), "app-sign-in");

  // A fatal assertion inside the helper returns only from the helper; the macro ends the test too.
  ASSERT_NO_FATAL_FAILURE(submitSignIn(settings.userName, "wrong"));
  // The wait also guards the next line, which dereferences the current snackbar.
  ASSERT_TRUE(waitUntil([&] { return Snackbar::current(view.get()) != nullptr; }));
  EXPECT_EQ(Snackbar::current(view.get())->text(), "Invalid email address or password");
  grabToPng(view.get(), "app-sign-in-refused");

  PatientDashboardPage* page = signIn();
  ASSERT_TRUE(page);
  EXPECT_EQ(navigator()->topName(), "PatientDashboard");
  EXPECT_EQ(webContext().patient().wholeName(), "Marisol Vega");
  QWidget* dashboard = page->findChild<QWidget*>("PatientDashboardResponsive");
  ASSERT_TRUE(dashboard);
  // The page can exist before layout has given the dashboard the window's full width.
  ASSERT_TRUE(waitUntil([&] { return dashboard->width() == view->width(); }));
  // Pumping events rather than sleeping lets timers and repaints run before the picture is taken.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 2200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);  // the notice fades
  grabToPng(view.get(), "app-dashboard");

  run(webContext().logout(page));
  // Depth 1 shows that sign-in was not stacked on top of the dashboard.
  EXPECT_EQ(navigator()->depth(), 1);
  EXPECT_TRUE(qobject_cast<AppLoginResponsive*>(navigator()->top()));
  EXPECT_FALSE(webContext().hasPatient());
}
