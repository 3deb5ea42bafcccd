// Pictures of the search screen's result lists (doctors and locations) at a narrow and
// a wide window, for looking at the result cards.

#include "screens/search/searchMatches.h"
#include "search-support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

TEST(ResultListPictures, DoctorsAndLocationsAtTwoWidths) {
  SearchServer server;
  activeColorTheme = ColorTheme::light;
  for (int width : {800, 1400}) {
    SearchMatches screen("Provider Search", ProfileImageType::square, false, server.environment(), [](QWidget*) {});
    screen.resize(width, 900);
    screen.show();
    QCoreApplication::processEvents();
    ProviderSearchWidget* doctors = screen.doctorsTab();
    ASSERT_TRUE(doctors);
    run(doctors->typeaheadOptionSelected(QStringLiteral("medicine")));
    ASSERT_GT(doctors->matchCount(), 0);
    QTest::qWait(120);  // avatars fall back
    EXPECT_FALSE(grabToPng(&screen, QString("result-list-doctors-%1").arg(width)).isEmpty());

    QTest::mouseClick(screen.tabStrip()->tabAt(1), Qt::LeftButton);
    run(screen.locationsTab()->typeaheadOptionSelected(QStringLiteral("lab")));
    QTest::qWait(120);
    EXPECT_FALSE(grabToPng(&screen, QString("result-list-locations-%1").arg(width)).isEmpty());
  }
  activeColorTheme.reset();
}

}  // namespace
}  // namespace corvane::testing
