// The shared keyboard and screen-reader mechanisms: keys that activate button-like
// controls, Escape and Back on pushed pages, the focus ring, the roles of self-drawn
// controls, decorative pictures, count badges, and the sweep that checks a screen.

#include "accessibility-sweep.h"
#include "test-window.h"

#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/accessible-popups.h"
#include "widgets/keyboard-access.h"
#include "widgets/inspector/keyboard-shortcuts.h"
#include "widgets/navigator.h"
#include "widgets/page-parts.h"
#include "widgets/svg-picture.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace corvane::testing {
namespace {

// One row of the activation table: the key and modifiers to send, and whether a focused
// button-like control is expected to count one click for them.
struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  bool activates;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase; without it a failing row would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Enter carries KeypadModifier, as the numeric keypad sends it, so a handler that accepts only an
// empty modifier set would fail that row. ControlReturn is the opposite check: a real modifier has
// to stop the activation.
const KeyCase kKeyCases[] = {
    {"Return", Qt::Key_Return, Qt::NoModifier, true}, {"Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
    {"Space", Qt::Key_Space, Qt::NoModifier, true},   {"ControlReturn", Qt::Key_Return, Qt::ControlModifier, false},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, false},      {"LetterA", Qt::Key_A, Qt::NoModifier, false},
};

// A shown, active window with one control of each button-like kind.
class ActivationTest : public ::testing::TestWithParam<KeyCase> {
 protected:
  // The window must be active before any test sets focus, because hasFocus() is true only in the
  // active window. A failed ASSERT here makes GoogleTest skip the test body.
  void SetUp() override {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    push = new QPushButton("Continue");
    tool = new QToolButton;
    tool->setText("Menu");
    tool->setFocusPolicy(Qt::StrongFocus);
    card = new DashboardCard;
    card->setAccessibleName("Appointments");
    card->setTappable(true);
    card->setMinimumSize(100, 40);
    column->addWidget(push);
    column->addWidget(tool);
    column->addWidget(card);
    window = std::make_unique<Window>(content, 300, 300);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QObject::connect(push, &QPushButton::clicked, [this] { ++pushClicks; });
    QObject::connect(tool, &QToolButton::clicked, [this] { ++toolClicks; });
    QObject::connect(card, &DashboardCard::clicked, [this] { ++cardClicks; });
  }

  // The three control pointers below are borrowed: the layout makes the controls children of the
  // content widget, so tests must not delete them.
  std::unique_ptr<Window> window;
  QPushButton* push = nullptr;
  QToolButton* tool = nullptr;
  DashboardCard* card = nullptr;
  int pushClicks = 0;
  int toolClicks = 0;
  int cardClicks = 0;
};

// Runs once per row of kKeyCases. Each control has its own counter, starting at 0 in a fresh
// fixture, so one control's clicks cannot hide another's silence.
TEST_P(ActivationTest, EveryButtonLikeControlAnswersTheKey) {
  const KeyCase& c = GetParam();
  const int expected = c.activates ? 1 : 0;
  // An ASSERT inside this lambda leaves only the lambda, not the test: the failure is recorded and
  // the next control is still tried. Focus is set anew each time, because a key such as Tab may
  // have moved it.
  const auto pressOn = [&](QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(w->hasFocus());
    // Sends the press and the release. Both are needed, since Qt buttons click on the release of
    // Space.
    QTest::keyClick(w, c.key, c.modifiers);
    QCoreApplication::processEvents();
  };
  pressOn(push);
  EXPECT_EQ(pushClicks, expected) << "push button";
  pressOn(tool);
  EXPECT_EQ(toolClicks, expected) << "tool button";
  pressOn(card);
  EXPECT_EQ(cardClicks, expected) << "tappable card";
}

// As a TEST_F on a parameterized fixture this runs once, outside the table, so its body must not
// call GetParam().
TEST_F(ActivationTest, HeldKeyActivatesOnceAndDisabledButtonsNever) {
  push->setFocus(Qt::TabFocusReason);
  QTest::keyPress(push, Qt::Key_Return);
  QTest::keyPress(push, Qt::Key_Return, Qt::NoModifier, -1);
  // Built by hand because QTest::keyPress sends no auto-repeat; the last argument is the repeat
  // flag. The count goes 1, 2 for the presses and stays at 2 through this repeat and the release.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(push, &repeat);
  QTest::keyRelease(push, Qt::Key_Return);
  EXPECT_EQ(pushClicks, 2) << "two presses, one repeat";

  card->setFocus(Qt::TabFocusReason);
  // No ordinary press comes first here, so the count must stay at 0: the card has to reject a
  // repeat by its flag, not by remembering an earlier press.
  QKeyEvent cardRepeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(card, &cardRepeat);
  EXPECT_EQ(cardClicks, 0);

  push->setEnabled(false);
  QTest::keyClick(push, Qt::Key_Return);
  // Still the 2 from the presses above; the click on the disabled button adds nothing.
  EXPECT_EQ(pushClicks, 2);
}

// The generator turns each row's name into the test's suffix, for example
// Keys/ActivationTest.EveryButtonLikeControlAnswersTheKey/Return. Names in the table must
// therefore be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Keys, ActivationTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Escape and Back

class BackKeyTest : public ::testing::Test {
 protected:
  // Puts one page at the bottom of the stack, so depth is 1 and topName() is "first" when a test
  // begins. A test that goes back from one pushed page ends up here again.
  void SetUp() override {
    window = std::make_unique<Window>(withPageStack, 400, 400);
    first = new QPushButton("First page");
    first->setObjectName("FirstPageButton");
    window->navigator->push(first, "first");
    ASSERT_TRUE(window->show());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // A page with a back button (named "PageBack") that pops it, and a text field.
  QWidget* pushPage(const QString& route, bool namesBackControl) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* back = new QToolButton;
    back->setObjectName("PageBack");
    back->setAccessibleName("Back");
    // The page is the context object, so the connection ends when the page is destroyed. The
    // counter tells a click on the back button apart from a page that was popped some other way.
    QObject::connect(back, &QToolButton::clicked, page, [this] {
      ++backClicks;
      window->navigator->pop();
    });
    // Each call overwrites this member, so it refers to the field of the page pushed last and must
    // not be used once that page is popped.
    field = new QLineEdit;
    field->setObjectName("Field");
    column->addWidget(back);
    column->addWidget(field);
    // The button is called "PageBack" in either case; only this call declares it as the page's
    // back control. A page pushed with false thus shows that the object name alone is not enough.
    if (namesBackControl) setBackControl(page, "PageBack");
    window->navigator->push(page, route);
    KeyWalk::settle();
    return page;
  }

  std::unique_ptr<Window> window;
  QPushButton* first = nullptr;
  QLineEdit* field = nullptr;
  int backClicks = 0;
};

TEST_F(BackKeyTest, EscapeAndBackActivateThePagesBackControl) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  const Case cases[] = {
      {"Escape", Qt::Key_Escape, Qt::NoModifier},
      {"Back key", Qt::Key_Back, Qt::NoModifier},
      {"Alt+Left (the platform's Back)", Qt::Key_Left, Qt::AltModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys bound to Back differ by platform. Where Alt+Left is not among them this row is
    // skipped; the other two rows run everywhere.
    if (c.key == Qt::Key_Left &&
        !QKeySequence::keyBindings(QKeySequence::Back).contains(QKeySequence(Qt::ALT | Qt::Key_Left)))
      continue;
    pushPage("second", true);
    field->setFocus(Qt::TabFocusReason);
    // The counter runs on across the rows, so each row compares with its own start: 0 to 1, then 1
    // to 2. The page pushed for a row is popped by its key, so every row starts from depth 1.
    const int before = backClicks;
    KeyWalk walk(window.get());
    walk.press(c.key, c.modifiers);
    EXPECT_EQ(backClicks, before + 1);
    EXPECT_EQ(window->navigator->topName(), "first");
  }
}

// Nothing is popped in this test, so the stack grows from "first" to "unnamed" to "disabled", and
// backClicks stays at 0 to the end.
TEST_F(BackKeyTest, NothingHappensWithoutANamedUsableBackControl) {
  KeyWalk walk(window.get());
  // The first page: nothing to go back to.
  first->setFocus(Qt::TabFocusReason);
  walk.press(Qt::Key_Escape);
  EXPECT_EQ(window->navigator->depth(), 1);

  // A page that names no back control stays.
  pushPage("unnamed", false);
  field->setFocus(Qt::TabFocusReason);
  walk.press(Qt::Key_Escape);
  EXPECT_EQ(window->navigator->topName(), "unnamed");
  EXPECT_EQ(backClicks, 0);

  // A named one that is disabled is not used.
  QWidget* page = pushPage("disabled", true);
  // Disabled after setBackControl has already run in pushPage, so whether the control is usable
  // has to be decided when the key arrives, not when it is named.
  page->findChild<QWidget*>("PageBack")->setEnabled(false);
  field->setFocus(Qt::TabFocusReason);
  walk.press(Qt::Key_Escape);
  EXPECT_EQ(window->navigator->topName(), "disabled");
  EXPECT_EQ(backClicks, 0);
}

// ---------------------------------------------------------------- the focus ring

TEST(FocusRing, FollowsKeyboardFocusNotMouseClicksAndMovesWithItsControl) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* a = new QPushButton("A");
  auto* card = new DashboardCard;
  card->setAccessibleName("Card");
  card->setTappable(true);
  card->setMinimumSize(120, 40);
  auto* holder = new KeyboardShortcuts(new QWidget, "Data", [] { return std::optional<Json>(); });
  holder->setObjectName("ShortcutWrapper");  // found by its type, whatever its name
  column->addWidget(a);
  column->addWidget(card);
  column->addWidget(holder);
  Window window(content, 300, 300);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // The starting point for a real Tab press. The card was added right after this button, so one
  // Tab moves the focus to it.
  a->setFocus(Qt::TabFocusReason);
  KeyWalk walk(&window);
  walk.press(Qt::Key_Tab);
  ASSERT_TRUE(card->hasFocus());
  EXPECT_EQ(FocusRing::ringedWidget(), card);
  // Looked up by type among the window's descendants. The pointer is used again after the click
  // below, so the ring has to be hidden, not deleted, when no control is ringed.
  auto* ring = window.findChild<FocusRing*>();
  ASSERT_NE(ring, nullptr);
  EXPECT_TRUE(ring->isVisible());
  // The card's box where the ring's parent sees it.
  const auto cardBox = [&] { return QRect(card->mapTo(ring->parentWidget(), QPoint(0, 0)), card->size()); };
  EXPECT_TRUE(ring->geometry().contains(cardBox()));

  // It moves with the control.
  card->move(card->pos() + QPoint(0, 7));
  // No events are processed between the move and this check, so the ring must follow during the
  // move itself. A card spanning y 60 to 99 moves to 67 to 106, and the ring must then run from 67
  // - outset to 106 + outset.
  EXPECT_EQ(ring->geometry().top(), cardBox().top() - FocusRing::outset);
  EXPECT_EQ(ring->geometry().bottom(), cardBox().bottom() + FocusRing::outset);

  // It follows the control as its container moves (a scrolled list).
  content->move(content->pos() + QPoint(0, 5));
  // The card's position within its parent does not change here, so it gets no move event of its
  // own; the ring has to notice the movement of the card's ancestors as well.
  EXPECT_TRUE(ring->geometry().contains(cardBox()));

  // A click that focuses a control shows no ring; the inspector's focus holder none either.
  QTest::mouseClick(a, Qt::LeftButton);
  // Checked first so that the missing ring below is known to come from how the focus arrived, not
  // from the click failing to give focus.
  ASSERT_TRUE(a->hasFocus());
  EXPECT_EQ(FocusRing::ringedWidget(), nullptr);
  EXPECT_FALSE(ring->isVisible());
  holder->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(FocusRing::ringedWidget(), nullptr);
}

// ---------------------------------------------------------------- roles and names

TEST(AccessibleRoles, SelfDrawnControlsAreAnnouncedAsWhatTheyAre) {
  QWidget parent;
  auto* card = new DashboardCard(&parent);
  card->setTappable(true);
  auto* link = new DashboardCard(&parent);
  // The role is given before setTappable(), which makes a card without a role a button. Expecting
  // Link below checks that setTappable() does not overwrite a role already given.
  setAccessibleRole(link, QAccessible::Link);
  link->setTappable(true);
  auto* tab = new QWidget(&parent);
  // The accessible state of the tab is expected to read this dynamic property: it is what makes
  // state().selected true below.
  tab->setProperty("selected", true);
  setAccessibleRole(tab, QAccessible::PageTab);
  auto* plain = new DashboardCard(&parent);

  EXPECT_EQ(accessibleRoleOf(card), QAccessible::Button);
  EXPECT_EQ(accessibleRoleOf(link), QAccessible::Link);
  EXPECT_EQ(accessibleRoleOf(tab), QAccessible::PageTab);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(tab)->state().selected);
  EXPECT_NE(accessibleRoleOf(plain), QAccessible::Button) << "a card that takes no taps is no button";

  // The press action taps the card.
  int clicks = 0;
  QObject::connect(card, &DashboardCard::clicked, [&] { ++clicks; });
  parent.show();
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(card)->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);
}

// A widget that draws its own control and opens popups is both at once, whichever mark
// came first: announced with its given role, its open popup listed under it.
TEST(AccessibleRoles, AControlThatOwnsPopupsKeepsBothMarks) {
  // Both calls affect how the same widget is announced, so each order is tried to show that the
  // later call does not replace the effect of the earlier one.
  for (const bool roleFirst : {true, false}) {
    SCOPED_TRACE(roleFirst ? "role first" : "owner first");
    QWidget window;
    auto* control = new QWidget(&window);
    control->setAccessibleName("Choose");
    if (roleFirst) setAccessibleRole(control, QAccessible::PushButton);
    ownPopups(control, QAccessible::ComboBox);
    if (!roleFirst) setAccessibleRole(control, QAccessible::PushButton);
    // The popup has no parent widget, so only setPopupOwner() ties it to the control. For the same
    // reason nothing else deletes it, and the loop does so at its end.
    auto* popup = new QWidget(nullptr, Qt::Popup);
    setPopupOwner(popup, control, QAccessible::List);
    window.show();
    popup->show();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(iface, nullptr);
    // The role set explicitly wins over the ComboBox role passed to ownPopups(), in either order.
    EXPECT_EQ(iface->role(), QAccessible::PushButton);
    ASSERT_GE(iface->childCount(), 1);
    // An open popup is expected as the last child. The count check before this keeps the index
    // from becoming -1.
    QAccessibleInterface* listed = iface->child(iface->childCount() - 1);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->object(), popup);
    EXPECT_EQ(listed->role(), QAccessible::List);
    // The link must hold in both directions, since assistive tools walk up the tree as well as
    // down.
    EXPECT_EQ(listed->parent(), iface);
    delete popup;
  }
}

TEST(AccessibleRoles, DecorativePicturesAreHiddenAndNamedOnesKeepTheirName) {
  QWidget parent;
  QLabel* icon = Icons::label("chevron_right", 20, Qt::black, &parent);
  // The icon's own name stays readable through Icons::nameOf even though its accessible name is
  // empty.
  EXPECT_EQ(Icons::nameOf(icon), "chevron_right");
  QAccessibleInterface* iconFace = QAccessible::queryAccessibleInterface(icon);
  EXPECT_TRUE(iconFace->text(QAccessible::Name).isEmpty());
  EXPECT_TRUE(iconFace->state().invisible);

  auto* logo = new SvgPicture(":/assets/svg/corvane/logo.svg", &parent);
  QAccessibleInterface* logoFace = QAccessible::queryAccessibleInterface(logo);
  EXPECT_FALSE(logoFace->text(QAccessible::Name).contains("logo.svg"));
  EXPECT_TRUE(logoFace->state().invisible);
}

TEST(AccessibleRoles, CountBadgesSayWhatTheyCount) {
  // The accessible name joins the counted thing and the badge's visible text, so 120 is announced
  // as "99+", just as it is drawn. The icon further down covers the limit: 99 is still written out
  // in full.
  const struct {
    int count;
    const char* counted;
    const char* name;
  } cases[] = {
      {15, "Test Results", "Test Results: 15"},
      {120, "Messages", "Messages: 99+"},
  };
  for (const auto& c : cases) {
    CountBadge badge(c.count, c.counted);
    EXPECT_EQ(badge.text(), countBadgeText(c.count));
    EXPECT_EQ(accessibleNameOf(&badge), c.name);
  }
  BadgedIcon icon("email", 48, Qt::gray, Qt::black, 99, "Messages");
  ASSERT_NE(icon.badge(), nullptr);
  EXPECT_EQ(accessibleNameOf(icon.badge()), "Messages: 99");
}

// ---------------------------------------------------------------- the sweep itself

TEST(AccessibilitySweep, FindsUnnamedStopsAndClickableContainersOnly) {
  // Seven widgets go in and exactly two findings may come out. The root is not shown before the
  // sweep, so isVisible() is false for all of them; only the one hidden explicitly is meant to be
  // passed over as hidden.
  QWidget root;
  auto* column = new QVBoxLayout(&root);
  auto* named = new QPushButton("Sign In");
  auto* unnamed = new QToolButton;
  unnamed->setObjectName("Unnamed");
  unnamed->setFocusPolicy(Qt::TabFocus);
  auto* clickable = new QWidget;
  clickable->setObjectName("ClickableBox");
  // Named on purpose: the finding for this box must be about a clickable plain container, not
  // about a missing name. The tappable card below, also named, must give no finding.
  clickable->setAccessibleName("Open");
  clickable->setCursor(Qt::PointingHandCursor);
  auto* hidden = new QToolButton;
  // Neither this button nor the disabled one has a name, so each would add a finding if the sweep
  // did not pass over controls that cannot be reached.
  hidden->setFocusPolicy(Qt::TabFocus);
  hidden->setVisible(false);
  auto* disabled = new QToolButton;
  disabled->setFocusPolicy(Qt::TabFocus);
  disabled->setEnabled(false);
  QScrollArea* scroll = pageScrollArea("PageScroll");
  auto* card = new DashboardCard;
  card->setAccessibleName("Card");
  card->setTappable(true);
  // The casts give every element the type QWidget*; a braced list of mixed pointer types would not
  // deduce one element type for the loop.
  for (QWidget* w :
       {static_cast<QWidget*>(named), static_cast<QWidget*>(unnamed), clickable, static_cast<QWidget*>(hidden),
        static_cast<QWidget*>(disabled), static_cast<QWidget*>(scroll), static_cast<QWidget*>(card)})
    column->addWidget(w);

  const QStringList findings = accessibilityFindings(&root);
  // Fatal because the checks below index the list. They also fix the order: the unnamed button
  // first, the clickable container second.
  ASSERT_EQ(findings.size(), 2) << findings.join("\n").toStdString();
  EXPECT_TRUE(findings[0].contains("without an accessible name") && findings[0].contains("QToolButton(Unnamed)"))
      << findings[0].toStdString();
  EXPECT_TRUE(findings[1].contains("container") && findings[1].contains("QWidget(ClickableBox)"))
      << findings[1].toStdString();
}

}  // namespace
}  // namespace corvane::testing
