// The dashboard by keyboard and screen reader: the drawer of narrower windows (opened
// from the menu button, Tab kept inside it, Escape closing it), "View all" by Return,
// Escape back from the history, and every layout swept for unnamed focus stops in
// both themes.

#include "accessibility-sweep.h"
#include "dashboard-fixture.h"
#include "label-checks.h"

#include "widgets/cards.h"
#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

class DashboardKeyboardTest : public DashboardFixture {
 protected:
  void activate() {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
  }
};

}  // namespace

TEST_F(DashboardKeyboardTest, DrawerByKeyboard) {
  openDashboard(800);
  ASSERT_NO_FATAL_FAILURE(activate());
  KeyWalk walk(window.get());
  ASSERT_TRUE(walk.tabTo("DashboardMenuButton"));

  const QStringList items = {"Get Care",        "Appointments",       "Communications",   "Insurance & Bill Pay",
                             "Patient Profile", "Feedback & Support", "Account Settings", "Sign Out"};
  walk.run({
      {"Return opens the drawer on its first item", Qt::Key_Return, {}, "Get Care", "PatientDashboard"},
      {"Tab goes to the next item", Qt::Key_Tab, {}, "Appointments"},
      {"Shift+Tab back", Qt::Key_Backtab, Qt::ShiftModifier, "Get Care"},
      {"Shift+Tab from the first goes round to the last", Qt::Key_Backtab, Qt::ShiftModifier, "Sign Out"},
      {"Tab from the last goes round to the first", Qt::Key_Tab, {}, "Get Care"},
  });
  EXPECT_TRUE(dashboard->isDrawerOpen());

  // A whole round of Tab stays in the drawer: its eight items and nothing behind it.
  QStringList visited;
  for (QWidget* w : walk.tabCycle()) visited << accessibleNameOf(w);
  EXPECT_EQ(visited, items.mid(1));
  for (QWidget* w : walk.tabCycle())
    EXPECT_TRUE(one("DashboardDrawer")->isAncestorOf(w)) << widgetPath(w).toStdString();

  walk.run({{"Escape closes the drawer and gives the menu button the focus",
             Qt::Key_Escape,
             {},
             "DashboardMenuButton",
             "PatientDashboard"}});
  EXPECT_FALSE(dashboard->isDrawerOpen());
  EXPECT_EQ(navigator->depth(), 2) << "Escape on the dashboard leaves the page stack alone";

  // An item chosen by Space closes the drawer and acts ("Get Care" opens the search).
  walk.press(Qt::Key_Space);
  ASSERT_TRUE(dashboard->isDrawerOpen());
  walk.press(Qt::Key_Space);
  EXPECT_FALSE(dashboard->isDrawerOpen());
  EXPECT_EQ(navigator->topName(), "SearchMatches");
}

TEST_F(DashboardKeyboardTest, ViewAllByReturnAndEscapeBack) {
  setPatient(samplePatientJson(Json::array({appointmentJson("a", "2025-03-05T15:00:00", "Visit")})));
  openDashboard(1000);
  ASSERT_NO_FATAL_FAILURE(activate());
  KeyWalk walk(window.get());
  ASSERT_TRUE(walk.tabTo("ViewAllButton"));
  walk.run({{"Return on \"View all\" opens the history", Qt::Key_Return, {}, {}, "PatientAppointments"}});
  // The history cannot load here (no back end): its error view offers the way back.
  ASSERT_TRUE(waitUntil([&] { return navigator->top()->findChild<QWidget*>("BackToDashboard"); }));
  walk.run({{"Escape closes the history", Qt::Key_Escape, {}, {}, "PatientDashboard"}});
}

TEST_F(DashboardKeyboardTest, EveryLayoutHasOnlyNamedFocusStopsInBothThemes) {
  setPatient(samplePatientJson(Json::array({appointmentJson("a", "2025-03-05T15:00:00", "Visit")})));
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    for (int width : {500, 800, 1000, 1400}) {
      SCOPED_TRACE(themeName(theme).toStdString() + " " + std::to_string(width));
      openDashboard(width);
      sweepAccessibility(window.get(), "dashboard " + QString::number(width));
      if (dashboard->isVisible() && width < 1200) {
        dashboard->openDrawer();
        settle();
        sweepAccessibility(window.get(), "drawer " + QString::number(width));
        dashboard->closeDrawer();
      }
      navigator->pop();
      settle();
    }
  }
}

// The badges say what they count; the icons beside texts are not read.
TEST_F(DashboardKeyboardTest, BadgesAndIconsForScreenReaders) {
  openDashboard(1000);
  QStringList badges;
  for (CountBadge* badge : dashboard->content()->findChildren<CountBadge*>())
    if (badge->isVisibleTo(dashboard)) badges << accessibleNameOf(badge);
  EXPECT_TRUE(badges.contains("Results: 15")) << badges.join(" | ").toStdString();
  EXPECT_TRUE(badges.contains("Messages: 99")) << badges.join(" | ").toStdString();
  for (QLabel* label : dashboard->content()->findChildren<QLabel*>()) {
    if (!iconLabel(label)) continue;
    EXPECT_TRUE(accessibleNameOf(label).isEmpty()) << accessibleNameOf(label).toStdString();
  }
}

// The dashboard grabbed with the focus on a tile and in the open drawer, in both themes.
TEST_F(DashboardKeyboardTest, FocusShowsInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    openDashboard(1000);
    ASSERT_NO_FATAL_FAILURE(activate());
    KeyWalk walk(window.get());
    ASSERT_TRUE(walk.tabTo("ViewAllButton") || walk.tabTo("Get Care"));
    walk.press(Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(FocusRing::ringedWidget(), focused) << widgetPath(focused).toStdString();
    grabToPng(window.get(), "dashboard-focus-" + themeName(theme));
    ASSERT_TRUE(walk.tabTo("DashboardMenuButton"));
    walk.press(Qt::Key_Return);
    walk.press(Qt::Key_Tab);
    EXPECT_EQ(FocusRing::ringedWidget(), QApplication::focusWidget());
    grabToPng(window.get(), "dashboard-drawer-focus-" + themeName(theme));
    walk.press(Qt::Key_Escape);
    navigator->pop();
    settle();
  }
}
