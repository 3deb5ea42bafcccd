// The search as a patient reaches it: sign in, "Get Care" on the dashboard, type
// "car", choose a suggestion, change the order, the range and a filter, search the
// locations, and close back to the dashboard; against the sample back end.

#include "sample-app.h"

#include "routes.h"
#include "screens/search/match-list.h"
#include "screens/search/search-matches.h"
#include "widgets/cards.h"
#include "widgets/filter-tiles.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

class SearchAppFlow : public SampleAppTest {
 protected:
  void SetUp() override {
    windowSize = QSize(1100, 800);
    SampleAppTest::SetUp();
  }
};

TEST_F(SearchAppFlow, GetCareSearchesAndTheCloseIconReturns) {
  PatientDashboardPage* page = signIn();
  ASSERT_TRUE(page);
  ASSERT_EQ(navigator()->topName(), routes::patientDashboard);

  // "Get Care": every entry of the dashboard opens the search.
  QList<DashboardCard*> entries;
  for (DashboardCard* card : page->findChildren<DashboardCard*>())
    if (card->accessibleName() == "Get Care" && card->isTappable()) entries << card;
  ASSERT_FALSE(entries.isEmpty());
  for (DashboardCard* entry : entries) {
    emit entry->clicked();
    ASSERT_EQ(navigator()->topName(), routes::searchMatches) << entry->objectName().toStdString();
    webContext().returnToDashboard(navigator()->top());
    ASSERT_EQ(navigator()->topName(), routes::patientDashboard);
  }
  DashboardCard* getCare = entries.first();
  emit getCare->clicked();
  ASSERT_EQ(navigator()->topName(), routes::searchMatches);
  auto* screen = qobject_cast<SearchMatches*>(navigator()->top());
  ASSERT_TRUE(screen && screen->doctorsTab());
  ProviderSearchWidget* doctors = screen->doctorsTab();

  // Typing "car" offers suggestions after a pause.
  QTest::keyClicks(doctors->typeahead()->field(), "car");
  ASSERT_TRUE(waitUntil(
      [&] { return doctors->typeahead()->boxState() == SearchTypeaheadWidget::BoxState::suggestions; }, 5000));
  const auto suggestions = doctors->typeahead()->shownSuggestions();
  int specialty = -1;
  for (int i = 0; i < suggestions.size(); ++i)
    if (suggestions[i].matchType == "specialty" && suggestions[i].matchString == "Cardiology") specialty = i;
  ASSERT_GE(specialty, 0);
  doctors->typeahead()->chooseSuggestion(specialty);
  ASSERT_TRUE(waitUntil([&] { return doctors->searchResponse() && !doctors->loadingData(); }, 5000));
  ASSERT_GT(doctors->matchCount(), 0);
  ASSERT_TRUE(doctors->statusLine());
  EXPECT_TRUE(doctors->statusLine()->accessibleName().endsWith("ordered by Soonest"));
  EXPECT_EQ(doctors->filterCount(), 0);  // the chosen specialty is no filter
  QTest::qWait(SearchTypeaheadWidget::boxAnimationMs + 100);
  EXPECT_FALSE(doctors->typeahead()->suggestionBox()->isVisible());  // closed with the choice
  grabToPng(view.get(), "search-app-doctors");

  // Sort, range and a filter each search again.
  const auto searched = [&](const std::shared_ptr<const SearchResponse>& before) {
    return waitUntil([&] { return doctors->searchResponse() != before && !doctors->loadingData(); }, 5000);
  };
  auto before = doctors->searchResponse();
  for (auto* row : doctors->showSortDialog()->findChildren<RadioButtonTile*>())
    if (row->value == "D") row->button()->click();
  ASSERT_TRUE(searched(before));
  EXPECT_EQ(doctors->sortOrderCode(), "D");
  before = doctors->searchResponse();
  for (auto* row : doctors->showRangeDialog()->findChildren<RadioButtonTile*>())
    if (row->value == "100") row->button()->click();
  ASSERT_TRUE(searched(before));
  EXPECT_EQ(doctors->searchRangeMiles(), 100);
  before = doctors->searchResponse();
  QDialog* filters = doctors->showFilterDialog();
  CheckBoxTile* first =
      filters->findChild<QWidget*>("FilterUI - Languages Spoken")->findChildren<CheckBoxTile*>().first();
  first->checkBox()->click();
  ASSERT_TRUE(searched(before));
  EXPECT_EQ(doctors->filterCount(), 1);

  // The locations tab works the same.
  QTest::mouseClick(screen->tabStrip()->tabAt(1), Qt::LeftButton);
  ProviderSearchWidget* locations = screen->locationsTab();
  QTest::keyClicks(locations->typeahead()->field(), "lab");
  QTest::keyClick(locations->typeahead()->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return locations->searchResponse() && !locations->loadingData(); }, 5000));
  EXPECT_GT(locations->matchCount(), 0);
  EXPECT_TRUE(doctors->searchResponse());  // the doctors' search stays

  // The close icon returns to the dashboard.
  screen->findChild<QToolButton*>("CloseButton")->click();
  EXPECT_EQ(navigator()->topName(), routes::patientDashboard);
}

}  // namespace
}  // namespace corvane::testing
