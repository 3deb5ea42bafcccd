// The side column of wide windows: quick-action grid, discover card, health-plan card
// with the deductible tracker and the benefits menu.

#include "dashboard-fixture.h"

#include "screens/dashboard/dashboard-side.h"
#include "screens/dashboard/dashboard-welcome.h"
#include "widgets/icons.h"

#include <QVBoxLayout>

using namespace corvane;
using namespace corvane::testing;

// Runs each pair of figures through deductibleFigures() and then hands the resulting ratio to a
// ring, so that numbers, texts and drawing are checked together.
TEST(DeductibleFigures, RingAndTexts) {
  struct Case {
    double spent, max;
    // ratio may pass 1, but the ring draws one full turn at most: 900 of 600 gives 1.5 and is
    // drawn as 1. A maximum of 0 gives 0 instead of a division by zero. Amounts are rounded to
    // whole dollars without grouping, so 1234.6 reads "$1235".
    double ratio, drawn;
    const char* amount;
    const char* caption;
  };
  const Case cases[] = {
      {750, 750, 1, 1, "$750", "SPENT TOWARD $750 MAX DEDUCTIBLE"},
      {375, 750, 0.5, 0.5, "$375", "SPENT TOWARD $750 MAX DEDUCTIBLE"},
      {0, 750, 0, 0, "$0", "SPENT TOWARD $750 MAX DEDUCTIBLE"},
      {100, 0, 0, 0, "$100", "SPENT TOWARD $0 MAX DEDUCTIBLE"},
      {900, 600, 1.5, 1, "$900", "SPENT TOWARD $600 MAX DEDUCTIBLE"},
      {1234.6, 12500, 1234.6 / 12500, 1234.6 / 12500, "$1235", "SPENT TOWARD $12500 MAX DEDUCTIBLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const DeductibleFigures f =
        deductibleFigures({{"spent", c.spent}, {"max", c.max}, {"asOfDate", pstAt("2025-03-05 10:00")}});
    EXPECT_DOUBLE_EQ(f.ratio, c.ratio);
    EXPECT_EQ(f.amountText, c.amount);
    EXPECT_EQ(f.captionText, c.caption);
    EXPECT_EQ(f.asOfText, "03/05/2025");
    // The ring gets the uncapped ratio, so the limit of 1 is tested where it is applied, in the
    // ring itself.
    DeductibleRing ring(f.ratio, 100, Qt::blue, Qt::gray);
    EXPECT_DOUBLE_EQ(ring.drawnFraction(), c.drawn);
  }
}

TEST_F(DashboardFixture, HealthPlanCardWithTheBuiltInDeductible) {
  // The clock must be set before the dashboard opens, because the as-of date is taken from the
  // dashboard's start.
  setNow(pstAt("2025-03-05 10:00"));
  openDashboard(1400);
  // Fatal on purpose: the next lines dereference the optional.
  ASSERT_TRUE(dashboard->deductibleData.has_value());
  EXPECT_EQ(dashboard->deductibleData->value("spent").toDouble(), 750.0);
  EXPECT_EQ(dashboard->deductibleData->value("max").toDouble(), 750.0);
  EXPECT_EQ(text("HealthPlanTitle"), "Corvane Health Plan");
  EXPECT_EQ(text("HealthPlanCaption"), "Individual Deductible Max");
  auto* ring = one<DeductibleRing>("DeductibleRing");
  ASSERT_TRUE(ring);
  EXPECT_DOUBLE_EQ(ring->drawnFraction(), 1.0);
  EXPECT_EQ(text("DeductibleAmount"), "$750");
  EXPECT_EQ(text("DeductibleCaption"), "SPENT TOWARD $750 MAX DEDUCTIBLE");
  EXPECT_EQ(text("DeductibleAsOf"), "03/05/2025");
  // The as-of date is the dashboard's start date, whatever the clock says later.
  setNow(pstAt("2025-03-09 10:00"));
  // The side column belongs to wide windows, so going narrow and back has it shown anew after the
  // clock has moved on four days. A date read from the clock at that point would be 03/09/2025.
  resize(1000);
  resize(1400);
  EXPECT_EQ(text("DeductibleAsOf"), "03/05/2025");

  const QStringList benefits = {"Member ID card", "Find in-network care", "Pharmacy benefits", "Claims and statements",
                                "Member services"};
  QStringList shown;
  for (QWidget* row : all("BenefitMenuItem")) shown << row->accessibleName();
  EXPECT_EQ(shown, benefits);
  const QStringList icons = {"credit_card", "medical_services", "local_pharmacy", "receipt", "support_agent"};
  EXPECT_EQ(texts("BenefitIcon").size(), 5);
  QStringList iconNames;
  // The icon names are read back from the labels in row order, which pairs each icon with the
  // benefit at the same index in the list above.
  for (QLabel* icon : all<QLabel>("BenefitIcon")) iconNames << Icons::nameOf(icon);
  EXPECT_EQ(iconNames, icons);
  // Dividers stand between rows only, so five rows have four.
  EXPECT_EQ(all("BenefitDivider").size(), 4);
}

TEST_F(DashboardFixture, SideColumnFromTheBrandsSettings) {
  struct Case {
    const char* name;
    Json dashboardSettings;
    QStringList cells;  // accessible names of the grid's cells; "" for an empty one
    QStringList badges;
    bool discover;
    QString discoverTitle;
    bool healthPlan;
    int benefitRows;
  };
  // Each case also shows what a missing setting does. The first has no healthPlanSection and so no
  // health-plan card; the second has no discoverSection and so no discover card.
  const Case cases[] = {
      {"no quick actions: the default three",
       Json{{"discoverSection", {{"description", "Find classes"}}}},
       {"Get Care", "Test Results", "Bill Pay"},
       {"15"},
       true,
       "Discover",
       false,
       0},
      {"unknown id between two known ones",
       Json{{"quickActions", {{"primary", {"messages", "nope", "medications"}}}},
            {"healthPlanSection", {{"enabled", true}}}},
       {"Messages", "", "Medications"},
       {"99"},
       false,
       "",
       true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json document = builtInBrands();
    // Replaces the brand's whole dashboard section inside document, so nothing of the built-in
    // settings remains and a key left out of the case is truly absent. useBrands() has to follow
    // before the dashboard is opened.
    corvaneBrand(document)["dashboard"] = c.dashboardSettings;
    useBrands(document);
    openDashboard(1400);
    auto* side = one("SideColumn");
    ASSERT_TRUE(side);
    EXPECT_EQ(side->width(), 350);
    auto* grid = one<AspectRatioGrid>("QuickActionGrid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns(), 3);
    QStringList cells;
    // An unknown id keeps its place as a null cell, written here as "". With "nope" in the middle,
    // "Medications" stays in the third cell and does not move up.
    for (int i = 0; i < grid->cellCount(); ++i) cells << (grid->cellAt(i) ? grid->cellAt(i)->accessibleName() : "");
    EXPECT_EQ(cells, c.cells);
    const QSize cell = grid->cellSize(grid->width());
    EXPECT_EQ(cell.width(), cell.height());
    QStringList badges;
    // Cells without a badge add nothing to the list: "Messages" and "Medications" together yield
    // the single "99".
    for (CountBadge* badge : grid->findChildren<CountBadge*>()) badges << badge->text();
    EXPECT_EQ(badges, c.badges);
    EXPECT_EQ(has("DiscoverCard"), c.discover);
    if (c.discover) {
      EXPECT_EQ(text("DiscoverTitle"), c.discoverTitle);
    }
    EXPECT_EQ(has("HealthPlanCard"), c.healthPlan);
    if (c.healthPlan) {
      // The case only sets "enabled", so this is the title used when the brand gives none.
      EXPECT_EQ(text("HealthPlanTitle"), "Health Plan");
      // Without a benefits menu the card ends with its divider.
      auto* card = one("HealthPlanCard");
      auto* layout = qobject_cast<QVBoxLayout*>(card->layout());
      QWidget* last = nullptr;
      // widget() is null for spacers and nested layouts, so these are passed over and last ends up
      // as the lowest real widget of the card.
      for (int i = 0; i < layout->count(); ++i)
        if (layout->itemAt(i)->widget()) last = layout->itemAt(i)->widget();
      ASSERT_TRUE(last);
      EXPECT_EQ(last->objectName(), "HealthPlanDivider");
    }
    EXPECT_EQ(all("BenefitMenuItem").size(), c.benefitRows);
    // Takes this round's dashboard off the stack, so that the lookups of the next round find only
    // the one built from the new brand.
    navigator->pop();
  }
}
