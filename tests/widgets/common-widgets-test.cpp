// The shared view components: the box's sizes and decoration, the headings and their
// argument errors, the build-failure convention, the badge, bullet rows and filter tiles.

#include "components-fixture.h"

#include "widgets/border-container.h"
#include "widgets/bullet-points.h"
#include "widgets/filter-tiles.h"
#include "widgets/guarded-build.h"
#include "widgets/header-widget.h"
#include "widgets/list-view-column.h"
#include "widgets/round-icon.h"
#include "widgets/section-headings.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QScrollArea>

using namespace corvane;
using namespace corvane::testing;

TEST_F(ComponentsFixture, BorderContainerSizesAndDecoration) {
  struct Case {
    BorderContainerOptions options;
    // Empty means that no size was asked for, which is kept apart from a size of zero.
    std::optional<double> height, width;
    QMarginsF margin;
    bool decorated;
  };
  // With a border and no margin, 100 becomes 99.2 high (0.4 off at top and bottom) and 98 wide (1
  // off at each side). With a margin of 5 the height is 100 - 10 = 90 and the width 100 - 10 - 2 =
  // 88. Without a border nothing is taken off, and a fully transparent background counts as no
  // decoration.
  const Case cases[] = {
      // A border without a margin keeps 0.4 around the box; the width loses the border only.
      {{.displayBorder = true, .height = 100, .width = 100}, 99.2, 98, QMarginsF(0.4, 0.4, 0.4, 0.4), true},
      {{.displayBorder = true, .height = 100, .margin = QMarginsF(5, 5, 5, 5), .width = 100},
       90,
       88,
       QMarginsF(5, 5, 5, 5),
       true},
      {{.height = 100, .width = 100}, 100, 100, QMarginsF(), false},
      {{.backgroundColor = QColor(Qt::transparent)}, std::nullopt, std::nullopt, QMarginsF(), false},
      {{.backgroundColor = QColor(Qt::red)}, std::nullopt, std::nullopt, QMarginsF(), true},
  };
  for (const Case& c : cases) {
    BorderContainer box(nullptr, "box", c.options);
    EXPECT_EQ(box.boxHeight(), c.height);
    EXPECT_EQ(box.boxWidth(), c.width);
    EXPECT_EQ(box.effectiveMargin(), c.margin);
    EXPECT_EQ(box.decoration().has_value(), c.decorated);
  }
  // A border with no background: a transparent fill and the green border.
  BorderContainer bordered(nullptr, "bordered", {.displayBorder = true});
  ASSERT_TRUE(bordered.decoration());
  EXPECT_EQ(bordered.decoration()->color->alpha(), 0);
  EXPECT_EQ(bordered.decoration()->top->color, QColor::fromRgba(0xFF4CAF50));

  // Only a maximum height: limited in height, any width.
  auto* limited = new BorderContainer(new QLabel(QString("line\n").repeated(20)), "limited", {.maxHeight = 50});
  // Twenty lines of text need far more than 50 pixels and the window offers 400, so it is the
  // maximum that holds the height down.
  window(limited, 600, 400);
  EXPECT_LE(limited->height(), 50);
  EXPECT_EQ(limited->width(), 600);
}

// A heading with neither text nor child is refused in its constructor, so the mistake surfaces
// where the heading is made and not as a blank row.
TEST_F(ComponentsFixture, HeadingsNeedTextOrChildAndAreAnnouncedByTheirText) {
  EXPECT_THROW(SectionHeading("h", ""), std::invalid_argument);
  EXPECT_THROW(SliverSubHeader("h", std::nullopt, "", 40), std::invalid_argument);
  EXPECT_THROW(SectionHeader("h", true, true, 40, {}), std::invalid_argument);
  // The throw checks above compare the type alone; the message is read from a caught exception.
  try {
    SectionHeader("h", false, true, 40, {});
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "SectionHeader requires either text or child");
  }

  // A semantic label wins over the text, and the text is used when there is none. A heading made
  // from a child has an empty name: the child's own text "x" is not picked up.
  EXPECT_EQ(SectionHeading("h", "Insurance").accessibleName(), "Insurance");
  EXPECT_EQ(SectionHeading("h", "Insurance", {.semanticLabel = "Accepted insurance"}).accessibleName(),
            "Accepted insurance");
  EXPECT_EQ(SectionHeading("h", "", {.child = new QLabel("x")}).accessibleName(), "");

  // A pinned header keeps its height.
  SliverSubHeader header("h", std::nullopt, "Hours", 40);
  EXPECT_EQ(header.height(), 40);
  EXPECT_EQ(header.extent(), 40);
}

TEST_F(ComponentsFixture, BuildFailuresShowTheRenderErrorText) {
  LogCapture log;
  // The exception stops at the guard, which returns a label in place of the widget. The label
  // belongs to the caller, hence the delete below. The component name goes to the log only, while
  // the id and the message appear in both texts.
  QWidget* failed =
      guardedBuild("BorderContainer", "card.provider", []() -> QWidget* { throw std::runtime_error("no provider"); });
  auto* text = qobject_cast<QLabel*>(failed);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Render error for card.provider, message no provider");
  EXPECT_TRUE(log.logged("Error in BorderContainer.build (card.provider): no provider"));
  delete failed;

  // The box that guards its child shows the text in the child's place.
  BorderContainer* box =
      BorderContainer::build("AppointmentCard.provider", []() -> QWidget* { throw std::runtime_error("bad"); });
  // The box itself survives and just its child is replaced, so the surrounding layout keeps its
  // place for it.
  EXPECT_EQ(qobject_cast<QLabel*>(box->child())->text(), "Render error for AppointmentCard.provider, message bad");
  delete box;

  // A section header of a hidden section builds nothing and logs nothing.
  log.entries.clear();
  // The log was emptied first because the failures above wrote to it. The third argument hides the
  // section, and a valid label is given, so the missing heading comes from the hiding and not from
  // a lack of text.
  SectionHeader hidden("body.hours", true, false, 40, {.labelText = "Hours"});
  EXPECT_FALSE(hidden.shown);
  EXPECT_EQ(hidden.heading(), nullptr);
  EXPECT_TRUE(log.entries.isEmpty());

  // The header row names its label in its failures.
  HeaderWidget header("Education");
  EXPECT_EQ(header.debugLabel(), "HeaderWidget.Education");
  EXPECT_EQ(header.height(), 30);

  // A column with and without scrolling.
  ListViewColumn list({new QLabel("a"), new QLabel("b")}, true);
  EXPECT_NE(list.findChild<QScrollArea*>(), nullptr);
  ListViewColumn column({new QLabel("a")}, false);
  EXPECT_EQ(column.findChild<QScrollArea*>(), nullptr);
}

TEST_F(ComponentsFixture, RoundIconShowsTextOrIconOrItsRenderError) {
  // When both are given the text is shown: the label reads "2".
  RoundIcon both(Qt::blue, "step", {.icon = "check", .text = "2"});
  auto* text = both.findChild<QLabel*>("RoundIcon.text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "2");
  EXPECT_EQ(both.size(), QSize(24, 24));

  LogCapture log;
  // Unlike the headings, the icon does not throw for missing content. It is still constructed and
  // carries the error label inside it, so a list of steps keeps its other icons.
  RoundIcon neither(Qt::blue, "step.3", {});
  auto* error = neither.findChild<QLabel*>("RenderError");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), "Render error for step.3, message RoundIcon requires either text or icon");
  EXPECT_TRUE(log.logged("Error in RoundIcon.build (step.3): RoundIcon requires either text or icon"));

  // A new colour is reached after the animation.
  RoundIcon badge(Qt::blue, "badge", {.icon = "check"});
  // The getter reports the new colour at once, while the shown colour moves there over time; code
  // that needs what is on screen must read shownColor.
  badge.setBackgroundColor(Qt::green);
  EXPECT_EQ(badge.backgroundColor(), QColor(Qt::green));
  ASSERT_TRUE(waitUntil([&] { return badge.shownColor() == QColor(Qt::green); }, 2000));
}

TEST_F(ComponentsFixture, BulletRowsInOrder) {
  BulletList empty({});
  EXPECT_TRUE(empty.findChildren<BulletPoint*>().isEmpty());
  BulletList list({"Aetna PPO", "Medicare", "HMO"});
  // Children are found in the order they were added, so this list follows the order of the input.
  const auto rows = list.findChildren<BulletPoint*>();
  ASSERT_EQ(rows.size(), 3);
  QStringList items;
  for (BulletPoint* row : rows) {
    items << row->text;
    EXPECT_EQ(row->accessibleName(), "Bullet Point");
    EXPECT_EQ(row->bulletColor, AppConfig::colors()->accentColor);
  }
  EXPECT_EQ(items, (QStringList{"Aetna PPO", "Medicare", "HMO"}));
}

TEST_F(ComponentsFixture, FilterTiles) {
  LogCapture log;
  QList<bool> changes;
  CheckBoxTile counted(
      Qt::black, 12, QString("Accepts new patients"), [&](bool v) { changes << v; }, true, false);
  EXPECT_EQ(counted.accessibleName(), "Accepts new patients,, 12 matches");
  EXPECT_EQ(texts(&counted, "CheckBoxTile.count"), QStringList{" - (12)"});
  EXPECT_FALSE(log.logged("displayCounts"));
  // A click passes the wanted value to the callback and leaves the tile as it was. An owner that
  // ignores the callback therefore sees no change.
  counted.checkBox()->click();
  EXPECT_EQ(changes, QList<bool>{true});
  EXPECT_FALSE(counted.checkBox()->isChecked());  // the owner holds the state

  // Without a callback the box is disabled, yet it still shows the checked state it was given.
  CheckBoxTile uncounted(Qt::black, 12, QString("Open now"), nullptr, false, true);
  EXPECT_EQ(uncounted.accessibleName(), "Open now");
  EXPECT_TRUE(texts(&uncounted, "CheckBoxTile.count").isEmpty());
  EXPECT_FALSE(uncounted.checkBox()->isEnabled());
  EXPECT_TRUE(uncounted.checkBox()->isChecked());
  EXPECT_TRUE(log.logged("displayCounts: false"));

  log.entries.clear();
  // A widget stands in for the text label here, and its text is not used as the accessible name,
  // which stays empty.
  CheckBoxTile pictured(
      Qt::black, 3, std::nullopt, [](bool) {}, true, false, new QLabel("logo"));
  EXPECT_EQ(pictured.accessibleName(), "");
  EXPECT_EQ(texts(&pictured, "CheckBoxTile.count"), QStringList{" - (3)"});
  ASSERT_EQ(log.entries.size(), 2);
  EXPECT_TRUE(log.entries[0].contains("using label widget"));
  EXPECT_TRUE(log.entries[1].contains("displayCounts: false"));

  // Optional, because an empty value is how a tile reports that the choice was taken back.
  QList<std::optional<QString>> reported;
  // A tile is selected when its own value equals the group's: "distance" matches here, "name"
  // below does not. Clicking the selected tile reports an empty value, and clicking the other
  // reports "name".
  RadioButtonTile selected(
      "Nearest", "distance", QString("distance"), [&](auto v) { reported << v; }, Qt::black);
  RadioButtonTile other(
      "Name", "name", QString("distance"), [&](auto v) { reported << v; }, Qt::black);
  EXPECT_TRUE(selected.button()->isChecked());
  EXPECT_FALSE(other.button()->isChecked());
  selected.button()->click();
  other.button()->click();
  EXPECT_EQ(reported, (QList<std::optional<QString>>{std::nullopt, QString("name")}));
}
