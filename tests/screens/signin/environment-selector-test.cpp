// The hidden environment selector: counting taps on the sign-in logo, the dialog, and
// what a choice changes.

#include "brand-selector-fixture.h"

#include <QPainter>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Drives the selector on a clock the tests control: tapAt sets nowMs and then calls the tap
// handler directly, so taps are timed to the millisecond without waiting. A test must open the
// page before it uses these helpers, since selector is null until then.
class EnvironmentSelectorTest : public BrandSelectorFixture {
 protected:
  // The sign-in page with a document that does not offer the brand selector.
  void openWithoutBrandSelector() {
    loadBrands(standardBrands(false));
    openSignIn();
    selector = login->environmentSelector();
    selector->setClock([this] { return nowMs; });
  }
  void tapAt(qint64 ms) {
    nowMs = ms;
    selector->_handleTap();
  }
  EnvironmentDialog* openDialog() {
    // Taps run from 1000 to 1900 ms, well within the three seconds a series may take. The result
    // is null if no dialog opened, so callers assert on it.
    for (int i = 0; i < 10; ++i) tapAt(1000 + i * 100);
    return selector->dialog();
  }
  void closeDialog() {
    if (EnvironmentDialog* dialog = selector->dialog()) dialog->reject();
    QCoreApplication::processEvents();
  }

  // Belongs to the sign-in page opened last, so it must not be used once that page has been
  // replaced or its window reset.
  EnvironmentSelector* selector = nullptr;
  qint64 nowMs = 0;
};

}  // namespace

TEST_F(EnvironmentSelectorTest, TenQuickTapsOpenTheDialog) {
  openWithoutBrandSelector();
  struct Case {
    const char* name;
    QList<qint64> taps;  // ms
    bool opens;
    int countAfter;
  };
  QList<qint64> nine, ten, exact, late, pausedSeries;
  for (int i = 0; i < 9; ++i) nine << i * 100;
  ten = nine;
  ten << 900;
  exact = nine;
  // The limit runs from the first tap of a series, not from the latest. A tenth tap 3000 ms after
  // the first still counts, while one at 3001 ms starts over, although it comes only 2201 ms after
  // the ninth tap at 800.
  exact << 3000;
  late = nine;
  late << 3001;
  // Nine taps, a pause, then a new series that needs ten taps of its own.
  pausedSeries = nine;
  for (int i = 0; i < 9; ++i) pausedSeries << 5000 + i * 100;
  const QList<Case> cases{
      {"nine taps", nine, false, 9},
      {"ten taps", ten, true, 0},
      {"tenth at exactly 3 s", exact, true, 0},
      {"tenth just after 3 s starts a new series", late, false, 1},
      {"nine, pause, nine more", pausedSeries, false, 9},
  };
  qint64 base = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base += 100000;  // long after the previous case: its first tap begins a new series
    for (qint64 t : c.taps) tapAt(base + t);
    EXPECT_EQ(selector->dialog() != nullptr, c.opens);
    EXPECT_EQ(selector->tapCount(), c.countAfter);
    closeDialog();
  }
  // The tenth tap of the series after the pause opens it.
  tapAt(base + 5900);
  // Taps at 5000 to 5800 made nine, so this one is the tenth, 900 ms into its series. It relies on
  // the paused series being the last row of the table.
  EXPECT_TRUE(selector->dialog());
}

TEST_F(EnvironmentSelectorTest, TapAfterTheDialogOpenedStartsANewSeries) {
  openWithoutBrandSelector();
  ASSERT_TRUE(openDialog());
  EXPECT_EQ(selector->tapCount(), 0);
  // This is 1100 ms after the first tap of openDialog(), still within the three seconds, so a
  // count of 1 shows that opening the dialog ended the series, not the time limit.
  tapAt(2100);
  EXPECT_EQ(selector->tapCount(), 1);
}

TEST_F(EnvironmentSelectorTest, ClicksOnTheLogoCount) {
  openWithoutBrandSelector();
  QWidget* logo = login->findChild<QWidget*>("SignInLogo");
  ASSERT_TRUE(logo);
  for (int i = 0; i < 10; ++i) {
    nowMs = i * 50;
    QTest::mouseClick(logo, Qt::LeftButton);
  }
  EXPECT_TRUE(selector->dialog());
}

TEST_F(EnvironmentSelectorTest, NoSelectorWhereTheBrandSelectorIsOffered) {
  loadBrands(standardBrands(true));
  openSignIn();
  EnvironmentSelector* hidden = login->environmentSelector();
  for (int i = 0; i < 10; ++i) QTest::mouseClick(hidden, Qt::LeftButton);
  EXPECT_FALSE(hidden->dialog());
  EXPECT_TRUE(login->findChild<QPushButton*>("SwitchBrand")->isVisibleTo(login));
}

TEST_F(EnvironmentSelectorTest, ChoosingProductionStoresItAndUsesTheFirstHost) {
  openWithoutBrandSelector();
  webContext().environment().setApiBaseUrl(hostB);
  EnvironmentDialog* dialog = openDialog();
  ASSERT_TRUE(dialog);
  // The dialog learns the current key some time after it opens, so the rows' selected marks are
  // checked only once it has one.
  ASSERT_TRUE(waitUntil([&] { return dialog->currentKey().has_value(); }));
  EXPECT_TRUE(dialog->row("dev")->property("selected").toBool());
  EXPECT_FALSE(dialog->row("prod")->property("selected").toBool());

  click(dialog->row("prod"));
  ASSERT_TRUE(waitUntil([&] { return snackbarText() == "Environment changed to: prod"; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(selector->dialog());
  EXPECT_EQ(pref("brand_environment_corvane"), "prod");
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);  // the first host, whatever the key
  EXPECT_TRUE(capture.wasPrinted("Environment selector: Selecting environment prod"));
  EXPECT_TRUE(capture.wasPrinted("Environment selector: Updated API URL to " + hostA));
  auto* version = login->findChild<QLabel*>("VersionLine");
  ASSERT_TRUE(waitUntil([&] { return version->text().endsWith("\u2022 PROD"); })) << version->text().toStdString();
}

TEST_F(EnvironmentSelectorTest, CancelChangesNothing) {
  openWithoutBrandSelector();
  webContext().environment().setApiBaseUrl(hostB);
  EnvironmentDialog* dialog = openDialog();
  ASSERT_TRUE(dialog);
  click(dialog->findChild<QPushButton*>("EnvironmentDialogCancel"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(selector->dialog());
  EXPECT_FALSE(platform->preferences.contains("brand_environment_corvane"));
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostB);
  EXPECT_EQ(snackbarText(), "");
}

TEST_F(EnvironmentSelectorTest, BrandWithoutHostsKeepsTheApiBaseUrl) {
  std::vector<Json> brands = standardBrands(false);
  brands[0].erase("apiHosts");
  loadBrands(brands);
  openSignIn();
  selector = login->environmentSelector();
  run(selector->_selectEnvironment("prod"));
  EXPECT_EQ(pref("brand_environment_corvane"), "prod");
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);
}

TEST_F(EnvironmentSelectorTest, PlainHttpFirstHostIsNotUsed) {
  std::vector<Json> brands = standardBrands(false);
  brands[0]["apiHosts"] = {"http://api.corvane.example", hostA.toStdString()};
  loadBrands(brands);
  openSignIn();
  webContext().environment().setApiBaseUrl(hostB);
  run(login->environmentSelector()->_selectEnvironment("dev"));
  // The URL stays at hostB although hostA comes second in the list: a refused first host is not
  // replaced by the next one.
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostB);
  EXPECT_FALSE(platform->preferences.contains("brand_api_host_corvane"));
}

TEST_F(EnvironmentSelectorTest, WithoutAnyBrandTheDialogHasNoRows) {
  loadBrands({brandJson("other", {"https://other.example"})});
  // Built without a sign-in page, with ten taps and three seconds passed in and a callback that
  // does nothing. The only brand loaded is "other".
  EnvironmentSelector alone(10, std::chrono::seconds(3), [] {});
  alone.resize(200, 60);
  for (int i = 0; i < 10; ++i) alone._handleTap();
  ASSERT_TRUE(alone.dialog());
  EXPECT_TRUE(alone.dialog()->findChildren<QPushButton*>().size() == 1);  // "Cancel" only
  EXPECT_TRUE(alone.dialog()->findChild<QLabel*>("EnvironmentDialogTitle"));
}

TEST_F(EnvironmentSelectorTest, PageClosedWithTheDialogOpen) {
  openWithoutBrandSelector();
  QPointer<EnvironmentDialog> dialog = openDialog();
  ASSERT_TRUE(dialog);
  navigator->pushReplacement(new QWidget, "next");  // the sign-in page goes, its dialog with it
  EXPECT_FALSE(dialog->isVisible());
  // A plain processEvents() call would not carry out deletions deferred at this level, so they are
  // sent explicitly. The QPointer then turns null, which proves the dialog was destroyed and not
  // just hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(platform->preferences.contains("brand_environment_corvane"));
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);
}

TEST_F(EnvironmentSelectorTest, ChoiceFinishesWhenTheSelectorIsGone) {
  openWithoutBrandSelector();
  webContext().environment().setApiBaseUrl(hostB);
  // The task is kept but not waited for, so the page and its selector can be destroyed before the
  // choice has finished. What remains to be done must not depend on the selector.
  auto choice = selector->_selectEnvironment("prod");
  navigator->pushReplacement(new QWidget, "next");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  run(std::move(choice));
  EXPECT_EQ(pref("brand_environment_corvane"), "prod");
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);
}

TEST_F(EnvironmentSelectorTest, GrabsTheDialogInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    openWithoutBrandSelector();
    EnvironmentDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->currentKey().has_value(); }));
    QCoreApplication::processEvents();
    // The dialog over the page, as a person sees it.
    QPixmap shot = window->grab();
    {
      // The difference of the two global positions places the dialog where it lies over the
      // window. The inner block ends the painter before the pixmap is saved.
      QPainter painter(&shot);
      painter.drawPixmap(dialog->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), dialog->grab());
    }
    const QString name = QString("environment-dialog-%1").arg(theme == ColorTheme::light ? "light" : "dark");
    QDir().mkpath(QStringLiteral(CORVANE_TEST_SCREENSHOTS_DIR));
    shot.save(QStringLiteral(CORVANE_TEST_SCREENSHOTS_DIR) + "/" + name + ".png");
    grabToPng(login, QString("signin-environment-selector-%1").arg(theme == ColorTheme::light ? "light" : "dark"));
    closeDialog();
    window.reset();
  }
  // The theme override outlives the window, so it is cleared for whatever runs next.
  activeColorTheme.reset();
}
