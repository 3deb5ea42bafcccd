// The brand selector by keyboard and screen reader: opened from "Switch Brand" by
// Return, its rows walked by Tab, a row chosen by Return, Escape back to the sign-in
// page, rows named with their brand (two brands on one host differ), and a sweep.

#include "accessibility-sweep.h"
#include "brand-selector-fixture.h"

#include "routes.h"
#include "widgets/keyboard-access.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace corvane;
using namespace corvane::testing;

namespace {

class BrandSelectorKeyboardTest : public BrandSelectorFixture {
 protected:
  // corvane (hosts A and B) and kestrel (host A as well): the same environments on one
  // host under two brands.
  void openFromSignIn() {
    loadBrands({brandJson("corvane", {hostA.toStdString(), hostB.toStdString()}, true, 1),
                brandJson("kestrel", {hostA.toStdString()}, false, 2)});
    openSignIn();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    KeyWalk walk(window.get());
    ASSERT_TRUE(walk.tabTo("SwitchBrand"));
    walk.run({{"Return on \"Switch Brand\" opens the selector", Qt::Key_Return, {}, {}, routes::brandSelector}});
    page = qobject_cast<BrandSelectorScreen*>(navigator->top());
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] {
      return page->discovery("kestrel") && page->discovery("corvane") && !page->isLoading("kestrel") &&
             !page->isLoading("corvane");
    }));
    KeyWalk::settle();
  }

  BrandSelectorScreen* page = nullptr;
};

}  // namespace

TEST_F(BrandSelectorKeyboardTest, RowsNameTheirBrandAndDiffer) {
  ASSERT_NO_FATAL_FAILURE(openFromSignIn());
  const QList<QPushButton*> rows = page->findChildren<QPushButton*>("EnvironmentRow");
  ASSERT_EQ(rows.size(), 3) << "corvane on hosts A and B, kestrel on host A";
  QSet<QString> names;
  for (QPushButton* row : rows) names.insert(accessibleNameOf(row));
  EXPECT_EQ(names.size(), rows.size()) << "every row has a name of its own";

  QWidget* corvaneDev = page->row("corvane", hostA, "dev");
  QWidget* kestrelDev = page->row("kestrel", hostA, "dev");
  ASSERT_TRUE(corvaneDev && kestrelDev);
  EXPECT_TRUE(accessibleNameOf(corvaneDev).startsWith("Corvane Health, "))
      << accessibleNameOf(corvaneDev).toStdString();
  EXPECT_TRUE(accessibleNameOf(kestrelDev).startsWith("kestrel Health System, "))
      << accessibleNameOf(kestrelDev).toStdString();
  EXPECT_TRUE(accessibleNameOf(kestrelDev).endsWith(", " + hostA));
  // The row in use says so (its check mark is a picture that is not read).
  QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(corvaneDev);
  ASSERT_TRUE(waitUntil([&] { return page->row("corvane", hostA, "dev")->property("selected").toBool(); }));
  selected = QAccessible::queryAccessibleInterface(page->row("corvane", hostA, "dev"));
  EXPECT_EQ(selected->text(QAccessible::Description), "Selected");

  sweepAccessibility(window.get(), "brand selector");
}

TEST_F(BrandSelectorKeyboardTest, WalkAndEscapeBack) {
  ASSERT_NO_FATAL_FAILURE(openFromSignIn());
  KeyWalk walk(window.get());
  ASSERT_TRUE(walk.tabTo("BackButton"));
  // Tab walks the rows as they are shown, top to bottom (whichever brand's hosts
  // answered first).
  QList<QPushButton*> rows = page->findChildren<QPushButton*>("EnvironmentRow");
  std::sort(rows.begin(), rows.end(),
            [&](QWidget* a, QWidget* b) { return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y(); });
  ASSERT_EQ(rows.size(), 3);
  for (QPushButton* row : rows) {
    walk.press(Qt::Key_Tab);
    EXPECT_EQ(accessibleNameOf(QApplication::focusWidget()), accessibleNameOf(row));
  }
  EXPECT_EQ(FocusRing::ringedWidget(), rows.last());
  grabToPng(window.get(), "brand-selector-focus");
  walk.run({{"Escape goes back to the sign-in page", Qt::Key_Escape, {}, {}, "/"}});
  EXPECT_EQ(webContext().brands().currentBrand()->id, "corvane");
}

TEST_F(BrandSelectorKeyboardTest, ReturnChoosesARow) {
  ASSERT_NO_FATAL_FAILURE(openFromSignIn());
  KeyWalk walk(window.get());
  QWidget* kestrelDev = page->row("kestrel", hostA, "dev");
  ASSERT_TRUE(kestrelDev);
  ASSERT_TRUE(walk.tabTo(accessibleNameOf(kestrelDev)));
  walk.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return navigator->topName() == "/"; }));
  EXPECT_EQ(webContext().brands().currentBrand()->id, "kestrel");
}
