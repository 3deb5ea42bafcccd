// The step drop-down's open list with the keyboard alone, and its place in the
// accessibility tree while open.

#include "scheduling-support.h"

#include "screens/scheduling/card-dropdown.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The default modifier lets a plain key be written as {Qt::Key_Down}; only Shift+Tab names one.
struct KeyPress {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct DropdownCase {
  const char* name;
  int current;                 // the chosen entry when the list opens (-1: none)
  Qt::Key opener;              // the key that opens the list on the closed drop-down
  std::vector<KeyPress> keys;  // pressed in the open list
  int chosen;                  // the entry reported (-1: none, the list closed without a choice)
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DropdownCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const DropdownCase& c, std::ostream* out) { *out << c.name; }

// Three entries, each a label naming it.
CardDropdown* threeEntries(int current) {
  return new CardDropdown("body.department.dropdown", 3, current,
                          [](int i, const QColor&) {
                            // Indexes count from 0 and the names from 1, so reported entry 1 is
                            // "Location 2".
                            auto* card = new QLabel("Location " + QString::number(i + 1));
                            card->setAccessibleName(card->text());
                            return static_cast<QWidget*>(card);
                          },
                          {.hint = "Select a location", .closedColor = Qt::white, .menuItemColor = Qt::lightGray});
}

class DropdownKeys : public ::testing::TestWithParam<DropdownCase> {
 protected:
  // Installed before the drop-down is created, and held by the fixture until the test is over.
  void SetUp() override { platform = installFakePlatform(); }
  std::shared_ptr<FakePlatform> platform;
};

TEST_P(DropdownKeys, TheOpenListIsWalkedAndChosenFrom) {
  const DropdownCase& c = GetParam();
  auto* dropdown = threeEntries(c.current);
  Window window(dropdown, 400, 200);
  std::vector<int> reported;
  // Every report is collected and not just the last, so an entry reported twice gives {1, 1} and
  // fails against {1}.
  QObject::connect(dropdown, &CardDropdown::chosen, [&](int i) { reported.push_back(i); });

  dropdown->setFocus();
  QTest::keyClick(dropdown, c.opener);
  ASSERT_NE(dropdown->menu(), nullptr) << "the key did not open the list";
  // The keyboard starts on the chosen entry, else on the first.
  const int start = c.current >= 0 ? c.current : 0;
  ASSERT_EQ(QApplication::focusWidget(), dropdown->menuItem(start));

  for (const KeyPress& press : c.keys) {
    // The focus is read anew for each key because the key before may have moved it, and keyClick
    // sends to the widget it is given, not to the focused one.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, press.key, press.modifiers);
    QCoreApplication::processEvents();
  }
  // processEvents() does not carry out deleteLater(), so pending deletions are delivered
  // explicitly, here for all objects, before the menu is expected to be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dropdown->menu(), nullptr) << "the list is still open";
  // For -1 a closed list is not enough: nothing may have been reported either, not even the entry
  // that was current on opening.
  if (c.chosen < 0)
    EXPECT_TRUE(reported.empty());
  else
    EXPECT_EQ(reported, std::vector<int>{c.chosen});
}

// Arrows stop at the ends while Tab goes round. From entry 1, three Ups give 0, 0, 0; from entry
// 0, three Downs give 1, 2, 2; Shift+Tab from 0 lands on 2. The opening key does not move: Down on
// a list with entry 1 chosen starts at 1, and Enter reports 1. The case names become part of the
// test names, so they may hold only letters and digits and must differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Keys, DropdownKeys,
    ::testing::Values(
        DropdownCase{"ReturnOpensDownMovesReturnChooses", -1, Qt::Key_Return, {{Qt::Key_Down}, {Qt::Key_Return}}, 1},
        DropdownCase{
            "SpaceOpensTabMovesSpaceChooses", -1, Qt::Key_Space, {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Space}}, 2},
        DropdownCase{"DownOpensOnTheChosenEntry", 1, Qt::Key_Down, {{Qt::Key_Enter}}, 1},
        DropdownCase{"UpStopsAtTheFirstEntry",
                     1,
                     Qt::Key_Return,
                     {{Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Up}, {Qt::Key_Return}},
                     0},
        DropdownCase{"DownStopsAtTheLastEntry",
                     -1,
                     Qt::Key_Return,
                     {{Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Return}},
                     2},
        DropdownCase{"ShiftTabFromTheFirstGoesRoundToTheLast",
                     -1,
                     Qt::Key_Return,
                     {{Qt::Key_Tab, Qt::ShiftModifier}, {Qt::Key_Return}},
                     2},
        DropdownCase{"HomeAndEnd", 1, Qt::Key_Return, {{Qt::Key_End}, {Qt::Key_Home}, {Qt::Key_Space}}, 0},
        DropdownCase{"EscapeClosesWithoutAChoice", 0, Qt::Key_Return, {{Qt::Key_Down}, {Qt::Key_Escape}}, -1}),
    [](const ::testing::TestParamInfo<DropdownCase>& info) { return std::string(info.param.name); });

TEST(DropdownTree, TheOpenListIsTheDropdownsChildWhileOpen) {
  auto platform = installFakePlatform();
  auto* dropdown = threeEntries(-1);
  Window window(dropdown, 400, 200);
  QAccessibleInterface* owner = QAccessible::queryAccessibleInterface(dropdown);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->role(), QAccessible::ComboBox);
  // With nothing chosen the hint serves as the name, and the open list carries the same one.
  EXPECT_EQ(owner->text(QAccessible::Name), "Select a location");
  // Taken as a baseline, so the test does not depend on how many children the closed drop-down
  // exposes.
  const int closedChildren = owner->childCount();

  dropdown->showMenu();
  ASSERT_NE(dropdown->menu(), nullptr);
  ASSERT_EQ(owner->childCount(), closedChildren + 1);
  // Indexes start at 0, so the old count is the index of the child that was added last.
  QAccessibleInterface* list = owner->child(closedChildren);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->object(), dropdown->menu());
  EXPECT_EQ(list->role(), QAccessible::List);
  EXPECT_EQ(list->text(QAccessible::Name), "Select a location");
  // Assistive technology walks the tree in both directions, so the list's parent and its index
  // must agree with the child found above.
  EXPECT_EQ(list->parent(), owner);
  EXPECT_EQ(owner->indexOfChild(list), closedChildren);
  // The entries are read by their cards' names.
  QStringList entries;
  for (int i = 0; i < 3; ++i)
    entries << QAccessible::queryAccessibleInterface(dropdown->menuItem(i))->text(QAccessible::Name);
  EXPECT_EQ(entries, QStringList({"Location 1", "Location 2", "Location 3"}));

  dropdown->menu()->close();
  // Lets the events posted by closing run before the children are counted again.
  QCoreApplication::processEvents();
  EXPECT_EQ(owner->childCount(), closedChildren);
}

}  // namespace
