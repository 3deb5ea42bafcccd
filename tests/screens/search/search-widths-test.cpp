// The search screen and its filter dialog on a medium and a wide window: the title
// stays centred in the bar with the close icon at its right, and pictures of both
// (written to the build's screenshots folder).

#include "screens/search/search-matches.h"
#include "search-support.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

class SearchWidths : public ::testing::TestWithParam<int> {
 protected:
  SearchServer server;
};

TEST_P(SearchWidths, TitleBarAndFilterDialog) {
  const int width = GetParam();
  SearchMatches screen("Provider Search", ProfileImageType::square, false, server.environment(), [](QWidget*) {});
  screen.resize(width, 760);
  screen.show();
  QCoreApplication::processEvents();
  ProviderSearchWidget* doctors = screen.doctorsTab();
  ASSERT_TRUE(doctors);
  doctors->typeahead()->field()->setText("medicine");
  run(doctors->typeaheadOptionSelected(QStringLiteral("medicine")));
  ASSERT_GT(doctors->matchCount(), 0);
  QTest::qWait(120);  // avatars fall back

  auto* title = screen.findChild<QLabel*>("AppBarTitle.text");
  auto* close = screen.findChild<QToolButton*>("CloseButton");
  ASSERT_TRUE(title && close);
  const QRect titleBox(title->mapTo(&screen, QPoint(0, 0)), title->size());
  const QRect closeBox(close->mapTo(&screen, QPoint(0, 0)), close->size());
  // The bar keeps 8 on the left and 4 on the right: the title sits 2 right of the middle.
  EXPECT_NEAR(titleBox.center().x(), screen.rect().center().x() + 2, 1);
  EXPECT_EQ(closeBox.right(), width - 1 - 4);
  EXPECT_FALSE(titleBox.intersects(closeBox));
  grabToPng(&screen, QString("search-doctors-%1").arg(width));

  QDialog* filters = doctors->showFilterDialog();
  ASSERT_TRUE(filters);
  QTest::qWait(50);
  auto* back = filters->findChild<QToolButton*>("FilterDialog.back");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->accessibleName(), "Back");
  EXPECT_EQ(back->size(), QSize(40, 40));
  grabToPng(filters, QString("search-filter-dialog-%1").arg(width));
  back->click();
  EXPECT_TRUE(waitUntil([&] { return !doctors->window()->findChild<QDialog*>("FilterDialog"); }));
}

INSTANTIATE_TEST_SUITE_P(Widths, SearchWidths, ::testing::Values(800, 1400));

}  // namespace
}  // namespace corvane::testing
