// Grabs of the dashboard in each width class and both colour themes (written to the
// build's screenshots folder), with checks that no text is cut or drawn over another.

#include "dashboard-fixture.h"
#include "label-checks.h"

#include "screens/dashboard/biometric-setup-dialog.h"
#include "screens/dashboard/dashboard-welcome.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Starts at the widget itself, so the bar counts as inside too, and climbs until there is no
// parent. A null widget gives false.
bool inBottomBar(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w->objectName() == "GetCareBar") return true;
  return false;
}

// The page scrolls under the bottom "Get Care" bar by design; that the page's end stays
// clear of it is checked apart.
QStringList overlapsOnPage(QWidget* root) {
  return overlappingLabels(root, [](const QLabel* label) { return inBottomBar(label); });
}

}  // namespace

// Two themes by three widths make six rounds, each with a dashboard of its own. The third
// appointment has a null type, so the layout is also checked with that text lacking.
TEST_F(DashboardFixture, GrabsInEveryWidthClassAndTheme) {
  setPatient(samplePatientJson(Json::array({appointmentJson("a", "2025-03-05T09:15:00", "Annual Physical"),
                                            appointmentJson("b", "2025-03-05T16:30:00", "Lab Work"),
                                            appointmentJson("c", "2025-03-07T10:30:00", nullptr),
                                            appointmentJson("d", "2025-03-10T13:45:00", "Follow-Up")})));
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    // Set before the dashboard is opened, so that the page is built in this theme's colours.
    activeColorTheme = theme;
    for (int width : {800, 1000, 1400}) {
      const QString name = QString("dashboard-%1-%2").arg(width).arg(theme == ColorTheme::light ? "light" : "dark");
      SCOPED_TRACE(name.toStdString());
      openDashboard(width);
      resize(width, 1000);
      EXPECT_TRUE(cutLabels(dashboard).isEmpty()) << cutLabels(dashboard).join("\n").toStdString();
      EXPECT_TRUE(overlapsOnPage(dashboard).isEmpty()) << overlapsOnPage(dashboard).join("\n").toStdString();
      grabToPng(window.get(), name);
      // The end of the page: nothing hides under the bottom bar.
      auto* page = one<QScrollArea>("DashboardPage");
      // The maximum depends on the laid-out height of the content, so it is read from the bar and
      // not assumed. The events are run afterwards so that positions and grab reflect the scrolled
      // page.
      page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
      QCoreApplication::processEvents();
      // The bar may be absent, and then there is nothing to stay clear of.
      if (QWidget* bar = one("GetCareBar")) {
        QWidget* last = all("WhatsNewCard").last();
        // The card and the bar have different parents, so both edges are mapped into the
        // dashboard's coordinates. With the bar's top at 920, the last card may end at 920 at
        // most.
        const int lastBottom = last->mapTo(dashboard, QPoint(0, last->height())).y();
        EXPECT_LE(lastBottom, bar->mapTo(dashboard, QPoint(0, 0)).y());
      }
      grabToPng(window.get(), name + "-end");
      // Grabs the drawer at 800 and 1000 only; at 1400 the sidebar takes its place.
      if (width < 1200) {
        dashboard->openDrawer();
        QCoreApplication::processEvents();
        grabToPng(window.get(), name + "-drawer");
        EXPECT_TRUE(cutLabels(one("DashboardDrawer")).isEmpty());
        dashboard->closeDrawer();
      }
      navigator->pop();
    }
  }
}

TEST_F(DashboardFixture, GrabOfTheSetUpDialog) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    // The fake platform has to offer biometrics before the dialog is shown, because the dialog's
    // list is filled from it.
    platform->deviceSupported = true;
    platform->canCheckBiometrics = true;
    platform->availableBiometrics = {"face", "fingerprint"};
    openDashboard(1000);
    run(BiometricSetupDialog::show(dashboard, "pat.sample@example.org", "Sample-Patient-1"));
    auto* dialog = window->findChild<BiometricSetupDialog*>();
    ASSERT_TRUE(dialog);
    // The list of biometrics can arrive after show() is done. Without the wait, the label check
    // and the grab could catch the dialog half filled.
    ASSERT_TRUE(waitUntil([&] { return !dialog->availableBiometrics().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(cutLabels(dialog).isEmpty()) << cutLabels(dialog).join("\n").toStdString();
    grabToPng(dialog, QString("biometric-setup-dialog-%1").arg(theme == ColorTheme::light ? "light" : "dark"));
    dialog->notNow();
    // Destroys the closed dialog now, so that findChild() in the next round cannot return the old
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    navigator->pop();
  }
}
