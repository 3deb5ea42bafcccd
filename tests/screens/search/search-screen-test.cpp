// The search screen: its tabs, the way in from the web context and back to the
// dashboard, and pictures of it with results, without results and with an error.

#include "case-names.h"
#include "routes.h"
#include "screens/search/match-list.h"
#include "screens/search/search-matches.h"
#include "search-support.h"
#include "widgets/inspector/json-viewer.h"
#include "widgets/navigator.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// The search screen pushed on `navigator` (made the root) with a doctors' search made.
SearchMatches* searchedOnTheStack(Navigator& navigator, SearchServer& server) {
  // The root is static, while the navigator belongs to the test, so tests that come through here
  // end with setRoot(nullptr) before their navigator goes out of scope.
  Navigator::setRoot(&navigator);
  auto* screen =
      new SearchMatches("Provider Search", ProfileImageType::square, false, server.environment(), [](QWidget*) {});
  navigator.push(screen, routes::searchMatches);
  navigator.resize(430, 760);
  navigator.show();
  run(screen->doctorsTab()->typeaheadOptionSelected(QStringLiteral("medicine")));
  return screen;
}

// Shows the screen on its own, without a navigator: closing just adds one to `closed`. The screen
// is a local of the test body, so it is destroyed before the server and the counter its callback
// reaches through `this`.
class SearchScreen : public ::testing::Test {
 protected:
  std::unique_ptr<SearchMatches> makeScreen() {
    auto screen = std::make_unique<SearchMatches>("Provider Search", ProfileImageType::square, false,
                                                  server.environment(), [this](QWidget*) { ++closed; });
    screen->resize(430, 760);
    screen->show();
    QCoreApplication::processEvents();
    return screen;
  }
  SearchServer server;
  int closed = 0;
};

TEST_F(SearchScreen, TabsKeepTheirSearchAndTheCloseIconLeaves) {
  auto screen = makeScreen();
  EXPECT_EQ(screen->tabIndex(), 0);
  ASSERT_TRUE(screen->doctorsTab() && screen->locationsTab());
  EXPECT_EQ(screen->tabStrip()->tabAt(0)->accessibleName(), "Doctors Tab");
  EXPECT_EQ(screen->tabStrip()->tabAt(1)->accessibleName(), "Locations Tab");
  EXPECT_EQ(screen->findChild<QLabel*>("AppBarTitle.text")->accessibleName(), "Provider Search by Halvorne");

  run(screen->doctorsTab()->typeaheadOptionSelected(QStringLiteral("medicine")));
  const auto doctors = screen->doctorsTab()->searchResponse();
  screen->doctorsTab()->matchList()->scrollToRow(3);
  // Reads back the first visible row instead of assuming 3: the later check is that the position
  // survives the tab change, not where scrollToRow puts row 3.
  const int position = screen->doctorsTab()->matchList()->visibleRows().first();

  QTest::mouseClick(screen->tabStrip()->tabAt(1), Qt::LeftButton);
  EXPECT_EQ(screen->tabIndex(), 1);
  EXPECT_TRUE(screen->locationsTab()->isVisible());
  // If the tabs shared their state, this search would replace the doctors' response and scroll
  // position compared below.
  run(screen->locationsTab()->typeaheadOptionSelected(QStringLiteral("lab")));

  QTest::mouseClick(screen->tabStrip()->tabAt(0), Qt::LeftButton);
  EXPECT_EQ(screen->tabIndex(), 0);
  EXPECT_EQ(screen->doctorsTab()->searchResponse(), doctors);
  EXPECT_EQ(screen->doctorsTab()->matchList()->visibleRows().first(), position);
  EXPECT_TRUE(screen->locationsTab()->searchResponse());

  screen->findChild<QToolButton*>("CloseButton")->click();
  EXPECT_EQ(closed, 1);
}

TEST_F(SearchScreen, TheMatchCountOpensTheInspectorOnTheReply) {
  Navigator navigator;
  SearchMatches* screen = searchedOnTheStack(navigator, server);
  auto* count = screen->doctorsTab()->statusLine()->findChild<QLabel*>("SearchStatusLine.count");
  ASSERT_TRUE(count);
  QTest::mouseClick(count, Qt::LeftButton);
  ASSERT_EQ(navigator.topName(), JsonViewer::routeName);
  auto* viewer = qobject_cast<JsonViewer*>(navigator.top());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->windowTitle, "Search doctors response");
  EXPECT_EQ(&viewer->jsonData(), screen->doctorsTab()->searchResponse()->responseData().get());  // shared, not copied
  EXPECT_EQ(viewer->jsonViewerToUse, JsonViewerToUse::internal);
  EXPECT_EQ(viewer->jsonDefaultMode, JsonViewEditMode::view);
  EXPECT_FALSE(viewer->applyChanges);
  EXPECT_FALSE(viewer->refreshData);
  navigator.pop();
  Navigator::setRoot(nullptr);
}

// A long list keeps its reply as text: the inspector parses it behind its loading page,
// off the UI thread, and then shows the whole reply.
TEST(SearchScreenLongList, TheInspectorParsesALongReplyBehindItsLoadingPage) {
  SearchServer server(400);
  server.adjust = [](const sample::Request&, sample::Reply& reply) {  // a long reply
    // The extra member goes in front of the last closing brace, so the body stays valid JSON: in
    // {"a":1} the brace is at index 6 and the text becomes {"a":1, "notes": ["nnn..."]}. The
    // leading comma relies on the object already having a member. A body without a brace gives -1
    // and is left as it is.
    const qsizetype end = reply.body.lastIndexOf('}');
    if (end > 0) reply.body.insert(end, ", \"notes\": [\"" + QByteArray(200000, 'n') + "\"]");
  };
  Navigator navigator;
  SearchMatches* screen = searchedOnTheStack(navigator, server);
  const auto response = screen->doctorsTab()->searchResponse();
  ASSERT_TRUE(response);
  // Makes sure the padding worked: the checks below need a reply above the threshold that is still
  // held as text.
  ASSERT_GT(response->unparsedBytes(), JsonViewer::loadingScreenThreshold);
  auto* count = screen->doctorsTab()->statusLine()->findChild<QLabel*>("SearchStatusLine.count");
  ASSERT_TRUE(count);
  QTest::mouseClick(count, Qt::LeftButton);
  auto* viewer = qobject_cast<JsonViewer*>(navigator.top());
  ASSERT_TRUE(viewer);
  // Has to be read before waitUntil, which lets the parse finish and the mode move on to viewer.
  EXPECT_EQ(viewer->buildMode(), BuildMode::loading);
  EXPECT_EQ(viewer->jsonData(), Json::object());  // nothing parsed on the UI thread yet
  ASSERT_TRUE(waitUntil([&] { return viewer->buildMode() == BuildMode::viewer; }));
  ASSERT_TRUE(viewer->jsonData().contains("matches"));
  EXPECT_EQ(viewer->jsonData().at("matches").size(), static_cast<size_t>(response->matchCount()));
  EXPECT_EQ(viewer->windowTitle, "Search doctors response");
  navigator.pop();
  Navigator::setRoot(nullptr);
}

TEST(SearchScreenRoute, GetCareOpensTheSearchAndTheCloseIconReturnsToTheDashboard) {
  auto platform = installFakePlatform();
  Navigator navigator;
  Navigator::setRoot(&navigator);
  auto* dashboard = new QWidget;
  navigator.push(dashboard, routes::patientDashboard);
  navigator.resize(430, 760);
  navigator.show();

  // Capturing starts before launchSearch, since the build error is logged while the search is
  // being opened.
  LogCapture log;
  webContext().launchSearch(dashboard);
  ASSERT_EQ(navigator.topName(), routes::searchMatches);
  auto* screen = qobject_cast<SearchMatches*>(navigator.top());
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->title, "Provider Search");
  // Without search options (no one signed in) the tabs say why they cannot start.
  EXPECT_FALSE(screen->doctorsTab());
  auto* error = screen->findChild<QLabel*>("ProviderSearchState.buildError");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->text(), "An error occurred while building the search widget: Search options not loaded");
  EXPECT_TRUE(log.logged("ProviderSearchState build error: Search options not loaded"));

  screen->findChild<QToolButton*>("CloseButton")->click();
  EXPECT_EQ(navigator.topName(), routes::patientDashboard);
  // Depth 1 tells popping the search apart from pushing a second dashboard on top, which would
  // give the same top name.
  EXPECT_EQ(navigator.depth(), 1);
  Navigator::setRoot(nullptr);
}

// ---------------------------------------------------------------- pictures

QString themeName(ColorTheme theme) { return theme == ColorTheme::light ? "light" : "dark"; }

// Adds the theme to the plain fixture, so makeScreen() and the server are reused and each test
// runs once per theme. WithParamInterface is used because SearchScreen already derives from
// ::testing::Test, which TestWithParam would bring in a second time.
class SearchScreenPictures : public SearchScreen, public ::testing::WithParamInterface<ColorTheme> {
 protected:
  void SetUp() override { activeColorTheme = GetParam(); }
  // The active theme is shared beyond the fixture, so it is reset to keep it from reaching later
  // tests.
  void TearDown() override { activeColorTheme.reset(); }
  QString picture(QWidget* widget, const QString& what) {
    QTest::qWait(120);  // avatars fall back, the box has opened
    // "error" in the dark theme gives "search-error-dark", so the two runs do not overwrite each
    // other's pictures.
    return grabToPng(widget, "search-" + what + "-" + themeName(GetParam()));
  }
};

TEST_P(SearchScreenPictures, ResultsNoResultsAndError) {
  auto screen = makeScreen();
  ProviderSearchWidget* doctors = screen->doctorsTab();
  // setText does not emit QLineEdit's textEdited signal, so this fills the field for the picture;
  // the search itself comes from the direct call to typeaheadOptionSelected.
  doctors->typeahead()->field()->setText("medicine");
  run(doctors->typeaheadOptionSelected(QStringLiteral("medicine")));
  doctors->searchParameters().set("isPCP", true);
  run(doctors->refreshMatches());
  ASSERT_GT(doctors->matchCount(), 0);
  EXPECT_FALSE(picture(screen.get(), "doctors").isEmpty());

  // Swaps the matches for an empty array and keeps the reply's other members, so the screen gets a
  // well-formed reply with no matches rather than an error.
  server.adjust = [](const sample::Request&, sample::Reply& reply) {
    Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    body["matches"] = Json::array();
    reply.body = QByteArray::fromStdString(body.dump());
  };
  doctors->typeahead()->field()->setText("zzqq");
  run(doctors->typeaheadOptionSelected(QStringLiteral("zzqq")));
  picture(screen.get(), "no-results");
  // Without this the locations search further down would have its matches emptied too.
  server.adjust = nullptr;

  server.server.script("GET", "/api/v1/provider-search/doctors", sample::Reply::json(502, Json::object()), 1);
  run(doctors->refreshMatches());
  ASSERT_EQ(doctors->listState(), ProviderSearchWidget::ListState::failed);
  picture(screen.get(), "error");

  QTest::mouseClick(screen->tabStrip()->tabAt(1), Qt::LeftButton);
  screen->locationsTab()->typeahead()->field()->setText("lab");
  run(screen->locationsTab()->typeaheadOptionSelected(QStringLiteral("lab")));
  picture(screen.get(), "locations");

  // The suggestions under the field.
  QTest::mouseClick(screen->tabStrip()->tabAt(0), Qt::LeftButton);
  doctors->typeahead()->field()->clear();
  // Key presses emit textEdited, which starts the type-ahead. "car" has three characters, the
  // shortest text that is looked up; "ca" would leave the box hidden.
  QTest::keyClicks(doctors->typeahead()->field(), "car");
  ASSERT_TRUE(
      waitUntil([&] { return doctors->typeahead()->boxState() == SearchTypeaheadWidget::BoxState::suggestions; }));
  // The state turns to suggestions before the box has finished opening, so the picture waits for
  // the animation.
  QTest::qWait(300);
  picture(screen.get(), "suggestions");
}

TEST_P(SearchScreenPictures, Dialogs) {
  auto screen = makeScreen();
  ProviderSearchWidget* doctors = screen->doctorsTab();
  run(doctors->typeaheadOptionSelected(QStringLiteral("medicine")));
  // The call returns with the dialog still open, so it can be pictured; it is closed again before
  // the filter dialog is shown.
  QDialog* sort = doctors->showSortDialog();
  picture(sort, "sort-dialog");
  sort->close();
  QDialog* filters = doctors->showFilterDialog();
  picture(filters, "filter-dialog");
  filters->close();
}

INSTANTIATE_TEST_SUITE_P(Themes, SearchScreenPictures, ::testing::Values(ColorTheme::light, ColorTheme::dark),
                         [](const ::testing::TestParamInfo<ColorTheme>& info) {
                           // Names the runs light and dark instead of 0 and 1, as in
                           // Themes/SearchScreenPictures.Dialogs/dark. GoogleTest wants these
                           // names unique and made of letters, digits and underscores, so a new
                           // theme needs a name of that kind.
                           return themeName(info.param).toStdString();
                         });

}  // namespace
}  // namespace corvane::testing
