// The search tab's dialogs with the keyboard alone and as a screen reader meets them:
// where the keyboard starts, the arrow keys between the options, Return to choose,
// Escape to leave, the named options and the popups in the accessibility tree.

#include "accessibility-sweep.h"
#include "routes.h"
#include "screens/search/match-list.h"
#include "screens/search/search-matches.h"
#include "search-support.h"
#include "test-window.h"
#include "widgets/filter-tiles.h"
#include "widgets/page-parts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

class SearchKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<TabWindow>(ProviderSearchType::doctors, server.environment(timer));
  }
  ProviderSearchWidget* tab() { return window->tab; }
  void searchFor(const QString& keyword) { run(tab()->typeaheadOptionSelected(keyword)); }
  bool searched(int count) {
    return waitUntil([&] { return server.doctorSearches().size() == count && !tab()->loadingData(); });
  }
  // Presses a key on the focused widget and lets the app react.
  static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard";
    QTest::keyClick(target, key, modifiers);
    QCoreApplication::processEvents();
  }
  // Opens a dialog from its status-line link with Return.
  QDialog* openFromLink(const char* link, const char* dialogName) {
    auto* control = tab()->statusLine()->findChild<QWidget*>(link);
    if (!control) return nullptr;
    control->setFocus();
    press(Qt::Key_Return);
    return tab()->window()->findChild<QDialog*>(dialogName);
  }
  static QRadioButton* radio(QDialog* dialog, const QString& value) {
    for (auto* row : dialog->findChildren<RadioButtonTile*>())
      if (row->value == value) return row->button();
    return nullptr;
  }

  SearchServer server;
  std::shared_ptr<ManualRestTimer::State> timer = std::make_shared<ManualRestTimer::State>();
  std::unique_ptr<TabWindow> window;
};

TEST_F(SearchKeyboard, SortDialogStartsOnTheChosenOrderAndTheArrowsMoveBetweenOrders) {
  searchFor("medicine");
  QStringList codes;
  for (const SearchOption& option : tab()->searchOptions().sortOptions) codes << jsonTextForm(option.code);
  ASSERT_GE(codes.size(), 2);
  const int chosen = static_cast<int>(codes.indexOf(*tab()->sortOrderCode()));
  ASSERT_GE(chosen, 0);

  QPointer<QDialog> sort = openFromLink("SearchStatusLine.sort", "SortDialog");
  ASSERT_TRUE(sort);
  EXPECT_EQ(QApplication::focusWidget(), radio(sort, codes[chosen]));
  // Every option is read by its label.
  for (auto* row : sort->findChildren<RadioButtonTile*>())
    EXPECT_EQ(row->button()->accessibleName(), row->accessibleName());

  // Down and Up move and stop at the ends; Home and End jump.
  press(Qt::Key_End);
  EXPECT_EQ(QApplication::focusWidget(), radio(sort, codes.last()));
  press(Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), radio(sort, codes.last()));
  press(Qt::Key_Home);
  EXPECT_EQ(QApplication::focusWidget(), radio(sort, codes.first()));
  press(Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), radio(sort, codes.first()));
  const int target = chosen == 0 ? 1 : 0;
  if (target == 1) press(Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), radio(sort, codes[target]));

  // Return chooses as a tap does: one search with the new order.
  press(Qt::Key_Return);
  ASSERT_TRUE(searched(2));
  EXPECT_TRUE(sort.isNull() || !sort->isVisible());
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "sort_by_code"), codes[target]);
}

TEST_F(SearchKeyboard, RangeDialogLeavesWithEscapeAndChoosesWithSpace) {
  searchFor("medicine");
  QPointer<QDialog> range = openFromLink("SearchStatusLine.range", "RangeDialog");
  ASSERT_TRUE(range);
  EXPECT_EQ(QApplication::focusWidget(), radio(range, "25"));
  press(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return range.isNull() || !range->isVisible(); }));
  QTest::qWait(50);
  EXPECT_EQ(server.doctorSearches().size(), 1);

  range = openFromLink("SearchStatusLine.range", "RangeDialog");
  ASSERT_TRUE(range);
  press(Qt::Key_Down);
  QAbstractButton* next = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next, radio(range, "25"));
  press(Qt::Key_Space);
  ASSERT_TRUE(searched(2));
  EXPECT_NE(queryValue(server.doctorSearches().last(), "max_radius_miles"), "25");
}

TEST_F(SearchKeyboard, OpenPopupsAreReadUnderTheStatusLine) {
  searchFor("medicine");
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(tab()->statusLine());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(QAccessible::Name), tab()->semanticsLabelHeader());
  // The line is read by its own name: its count, plain texts and the filter glyph are
  // hidden; its links are links.
  for (const char* hidden : {"SearchStatusLine.count", "SearchStatusLine.within", "SearchStatusLine.orderedBy",
                             "SearchStatusLine.filterGlyph"}) {
    QAccessibleInterface* part =
        QAccessible::queryAccessibleInterface(tab()->statusLine()->findChild<QWidget*>(hidden));
    ASSERT_NE(part, nullptr) << hidden;
    EXPECT_TRUE(part->state().invisible) << hidden;
    EXPECT_TRUE(part->text(QAccessible::Name).isEmpty()) << hidden;
  }
  for (const char* link : {"SearchStatusLine.range", "SearchStatusLine.sort", "SearchStatusLine.filters"}) {
    QAccessibleInterface* part = QAccessible::queryAccessibleInterface(tab()->statusLine()->findChild<QWidget*>(link));
    ASSERT_NE(part, nullptr) << link;
    EXPECT_EQ(part->role(), QAccessible::Link) << link;
  }
  const int closedChildren = line->childCount();

  for (const auto& [open, heading] : {std::pair<QDialog* (ProviderSearchWidget::*)(), QString>{
                                          &ProviderSearchWidget::showSortDialog, "Order doctors by"},
                                      {&ProviderSearchWidget::showRangeDialog, "Search for doctors within"}}) {
    SCOPED_TRACE(heading.toStdString());
    QPointer<QDialog> dialog = (tab()->*open)();
    ASSERT_TRUE(dialog);
    ASSERT_EQ(line->childCount(), closedChildren + 1);
    QAccessibleInterface* popup = line->child(closedChildren);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->object(), dialog.data());
    EXPECT_EQ(popup->role(), QAccessible::Dialog);
    EXPECT_EQ(popup->text(QAccessible::Name), heading);
    EXPECT_EQ(popup->parent(), line);
    dialog->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(line->childCount(), closedChildren);
  }
}

// A new search replaces the status line that an open sort or range dialog belongs to:
// the dialog's place in the tree then no longer names the deleted line.
TEST_F(SearchKeyboard, AnOpenDialogOutlivesItsStatusLine) {
  for (auto open : {&ProviderSearchWidget::showSortDialog, &ProviderSearchWidget::showRangeDialog}) {
    searchFor("medicine");
    QPointer<QWidget> line = tab()->statusLine();
    ASSERT_TRUE(line);
    QPointer<QDialog> dialog = (tab()->*open)();
    ASSERT_TRUE(dialog);
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(dialog);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->parent(), QAccessible::queryAccessibleInterface(line));

    searchFor(server.doctorSearches().size() % 2 ? "cardiology" : "medicine");
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return line.isNull();
    }));
    ASSERT_TRUE(dialog);
    popup = QAccessible::queryAccessibleInterface(dialog);
    ASSERT_NE(popup, nullptr);
    QAccessibleInterface* parent = popup->parent();
    if (parent) {
      EXPECT_NE(parent->object(), nullptr);
    }
    EXPECT_EQ(popup->role(), QAccessible::Dialog);
    if (QWidget* newLine = tab()->statusLine()) {
      QAccessibleInterface* lineIface = QAccessible::queryAccessibleInterface(newLine);
      for (int i = 0; i < lineIface->childCount(); ++i) EXPECT_NE(lineIface->child(i)->object(), dialog.data());
    }
    dialog->close();
    QCoreApplication::processEvents();
  }
}

TEST_F(SearchKeyboard, FilterDialogOptionsAreNamedAndWalkedWithTheKeyboard) {
  searchFor("medicine");
  QPointer<QDialog> dialog = openFromLink("SearchStatusLine.filters", "FilterDialog");
  ASSERT_TRUE(dialog);
  // Every check box and radio button is read with its row's text.
  QStringList unnamed;
  int options = 0;
  for (QAbstractButton* option : dialog->findChildren<QAbstractButton*>()) {
    if (!qobject_cast<QCheckBox*>(option) && !qobject_cast<QRadioButton*>(option)) continue;
    ++options;
    if (option->accessibleName().trimmed().isEmpty()) unnamed << option->parentWidget()->objectName();
  }
  EXPECT_GT(options, 10);
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
  // The records row shows a logo in place of its text and is read by the facet's name.
  auto* logo = dialog->findChild<QWidget*>("FilterUI.inNetworkLogo");
  ASSERT_TRUE(logo);
  auto* logoRow = qobject_cast<CheckBoxTile*>(logo->parentWidget());
  ASSERT_TRUE(logoRow);
  EXPECT_EQ(logoRow->checkBox()->accessibleName(), logo->accessibleName());

  // The keyboard starts on the first facet's first option; Down moves within the facet.
  auto* first = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(dialog->isAncestorOf(first));
  press(Qt::Key_Down);
  auto* second = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->parentWidget()->parentWidget(), first->parentWidget()->parentWidget());

  // Return ticks a value as a tap does: the dialog closes and searches once.
  QCheckBox* english = nullptr;
  for (auto* row : dialog->findChild<QWidget*>("FilterUI - Languages Spoken")->findChildren<CheckBoxTile*>())
    if (row->accessibleName().startsWith("English")) english = row->checkBox();
  ASSERT_NE(english, nullptr);
  english->setFocus();
  press(Qt::Key_Return);
  ASSERT_TRUE(searched(2));
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(queryValue(server.doctorSearches().last(), "languages"), "English");
}

// The search page on a page stack above the dashboard, driven by keys alone.
class SearchPageKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<Window>(withPageStack, 430, 900);
    host->navigator->push(new QLabel("dashboard"), routes::patientDashboard);
    screen = new SearchMatches("Provider Search", ProfileImageType::square, false, server.environment(timer),
                               [](QWidget* page) { popIfOnTop(page); });
    host->navigator->push(screen, routes::searchMatches);
    ASSERT_TRUE(host->show());
    host->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return screen->doctorsTab()->typeahead()->field()->hasFocus(); }));
  }
  void TearDown() override {
    host.reset();
    Navigator::setRoot(nullptr);
  }
  bool searched(int count) {
    return waitUntil([&] {
      return server.doctorSearches().size() == count &&
             screen->doctorsTab()->listState() == ProviderSearchWidget::ListState::shown;
    });
  }

  SearchServer server;
  std::shared_ptr<ManualRestTimer::State> timer = std::make_shared<ManualRestTimer::State>();
  std::unique_ptr<Window> host;
  SearchMatches* screen = nullptr;
};

TEST_F(SearchPageKeyboard, TypedSearchThenTheLinksThenTheResultsThenEscape) {
  KeyWalk walk(host.get(), host->navigator);
  QTest::keyClicks(screen->doctorsTab()->typeahead()->field(), "medicine");
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(searched(1));
  sweepAccessibility(screen, "search page with results");

  // From the field, Tab visits the status line's links before any result card.
  screen->doctorsTab()->typeahead()->field()->setFocus();
  const QList<QWidget*> cycle = walk.tabCycle();
  QStringList names;
  int firstCard = -1;
  for (QWidget* w : cycle) {
    names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    if (firstCard < 0 && screen->doctorsTab()->matchList()->isAncestorOf(w))
      firstCard = static_cast<int>(names.size()) - 1;
  }
  const auto at = [&](const char* name) { return static_cast<int>(names.indexOf(name)); };
  ASSERT_GE(at("SearchStatusLine.range"), 0) << names.join(", ").toStdString();
  ASSERT_GE(at("SearchStatusLine.sort"), 0);
  ASSERT_GE(at("SearchStatusLine.filters"), 0);
  ASSERT_GE(firstCard, 0) << names.join(", ").toStdString();
  EXPECT_LT(at("SearchStatusLine.range"), at("SearchStatusLine.sort"));
  EXPECT_LT(at("SearchStatusLine.sort"), at("SearchStatusLine.filters"));
  EXPECT_LT(at("SearchStatusLine.filters"), firstCard) << names.join(", ").toStdString();
  // The walk goes round: the page's close button and tabs come again after the results.
  EXPECT_GE(at("CloseButton"), 0);

  // Each card of the list is reached in row order, scrolled into view.
  MatchList* list = screen->doctorsTab()->matchList();
  ASSERT_GE(list->rowCount(), 3);
  ASSERT_TRUE(walk.tabTo("SearchStatusLine.filters"));
  list->scrollToRow(0);  // the list is entered at its first visible card
  walk.press(Qt::Key_Tab);
  for (int row = 0; row < list->rowCount(); ++row) {
    while (QApplication::focusWidget() == list) walk.press(Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && list->isAncestorOf(focus)) << "row " << row;
    QWidget* card = list->cardAt(row);
    ASSERT_TRUE(card && (card == focus || card->isAncestorOf(focus)))
        << "row " << row << " " << widgetPath(focus).toStdString();
    EXPECT_TRUE(list->visibleRows().contains(row)) << "row " << row;
    // On to the next card (past the card's own inner stops).
    while (card->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == card)
      walk.press(Qt::Key_Tab);
  }
  // After the last card the keyboard leaves the list.
  EXPECT_FALSE(list->isAncestorOf(QApplication::focusWidget()));

  // The sort dialog by keys alone, then Escape back to the dashboard.
  ASSERT_TRUE(walk.tabTo("SearchStatusLine.sort"));
  walk.press(Qt::Key_Return);
  auto* sort = host->findChild<QDialog*>("SortDialog");
  ASSERT_NE(sort, nullptr);
  sweepAccessibility(sort, "sort dialog");
  EXPECT_TRUE(sort->isAncestorOf(QApplication::focusWidget()));
  walk.press(Qt::Key_Escape);
  EXPECT_EQ(host->navigator->topName(), routes::searchMatches) << "Escape in the dialog closes only the dialog";
  ASSERT_TRUE(walk.tabTo("SearchStatusLine.filters"));
  walk.press(Qt::Key_Return);
  auto* filters = host->findChild<QDialog*>("FilterDialog");
  ASSERT_NE(filters, nullptr);
  sweepAccessibility(filters, "filter dialog");
  EXPECT_TRUE(filters->isAncestorOf(QApplication::focusWidget()))
      << widgetPath(QApplication::focusWidget()).toStdString();
  QPointer<QDialog> filtersGuard(filters);
  walk.press(Qt::Key_Escape);
  EXPECT_TRUE(filtersGuard.isNull() || !filtersGuard->isVisible()) << "Escape closes the filter dialog";
  EXPECT_EQ(host->navigator->topName(), routes::searchMatches);
  // In the field, Escape first closes the suggestions, then leaves the page.
  SearchTypeaheadWidget* field = screen->doctorsTab()->typeahead();
  host->activateWindow();  // the closed dialog's window had it
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
  field->field()->setFocus();
  QTest::keyClicks(field->field(), " care");
  firePause(*timer);
  ASSERT_NE(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);
  walk.run({{"escape closes the suggestions", Qt::Key_Escape, {}, {}, routes::searchMatches}});
  EXPECT_EQ(field->boxState(), SearchTypeaheadWidget::BoxState::hidden);
  walk.run({{"escape leaves the search", Qt::Key_Escape, {}, {}, routes::patientDashboard}});
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Pictures of the page with the focus shown on the tabs, the status line's links, a
// result card and an option of the sort dialog, in both themes (written to the build's
// screenshots folder).
TEST_F(SearchPageKeyboard, FocusGrabsInBothThemes) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    const QString suffix = theme == ColorTheme::light ? "light" : "dark";
    TearDown();
    SetUp();
    KeyWalk walk(host.get(), host->navigator);
    const int before = static_cast<int>(server.doctorSearches().size());
    QTest::keyClicks(screen->doctorsTab()->typeahead()->field(), "medicine");
    walk.press(Qt::Key_Return);
    ASSERT_TRUE(searched(before + 1));
    ASSERT_TRUE(walk.tabTo("SearchTab.Locations"));
    grabToPng(host.get(), "search-focus-1-tab-" + suffix);
    ASSERT_TRUE(walk.tabTo("SearchStatusLine.sort"));
    grabToPng(host.get(), "search-focus-2-sort-link-" + suffix);
    ASSERT_TRUE(walk.tabTo("DoctorCard"));
    grabToPng(host.get(), "search-focus-3-card-" + suffix);
    ASSERT_TRUE(walk.tabTo("SearchStatusLine.sort"));
    walk.press(Qt::Key_Return);
    walk.press(Qt::Key_Down);
    auto* sort = host->findChild<QDialog*>("SortDialog");
    ASSERT_NE(sort, nullptr);
    grabToPng(sort, "search-focus-4-sort-dialog-" + suffix);
    walk.press(Qt::Key_Escape);
  }
  activeColorTheme = ColorTheme::light;
}

}  // namespace
}  // namespace corvane::testing
