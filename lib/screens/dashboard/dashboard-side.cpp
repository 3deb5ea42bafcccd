/*
 * Builds the dashboard's side column from a brand's settings: quick-action cards, then optional
 * discover and health plan cards. The constructor runs the card builders in display order, and
 * these turn brand JSON and catalogue entries into labelled widgets. Deductible data goes through
 * deductibleFigures(), which yields both the texts and the ratio that DeductibleRing paints.
 * Missing or unknown values mostly fall back to defaults, so a sparse brand still gets a column.
 */
#include "screens/dashboard/dashboard-side.h"

#include "screens/dashboard/dashboard-welcome.h"
#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

// ---------------------------------------------------------------- shared helpers

const QList<QuickAction>& quickActionCatalogue() {
  // Built once on the first call and returned by reference. Its order does not decide the order on
  // screen, since the column follows the brand's own list of ids.
  static const QList<QuickAction> catalogue = {
      {"get-care", "Get Care", "medical_services", 0},
      {"test-results", "Test Results", "assignment", 15},
      {"bill-pay", "Bill Pay", "credit_card", 0},
      {"messages", "Messages", "email", 99},
      {"medications", "Medications", "medical_services", 0},
  };
  return catalogue;
}

// Returns a copy of the first entry whose id matches exactly, or nullopt, which callers must check
// before reading any field.
std::optional<QuickAction> quickActionFor(const QString& id) {
  for (const QuickAction& action : quickActionCatalogue())
    if (action.id == id) return action;
  return std::nullopt;
}

// The comparison is exact and case-sensitive: "card" gives "credit_card", while "Card" or an empty
// name falls through to "help_outline".
QString benefitIconName(const QString& icon) {
  if (icon == "card") return "credit_card";
  if (icon == "medical") return "medical_services";
  if (icon == "pharmacy") return "local_pharmacy";
  if (icon == "claims") return "receipt";
  if (icon == "support") return "support_agent";
  return "help_outline";
}

DeductibleFigures deductibleFigures(const QVariantMap& data) {
  DeductibleFigures figures;
  figures.spent = data.value("spent").toDouble();
  figures.max = data.value("max").toDouble();
  // The guard avoids dividing by zero, and an absent "max" reads as 0 and so gives ratio 0. The
  // ratio is not capped here: 900 spent of 750 gives 1.2.
  figures.ratio = figures.max > 0 ? figures.spent / figures.max : 0;
  // Whole dollars, without digit grouping.
  const auto dollars = [](double amount) { return "$" + QString::number(amount, 'f', 0); };
  // Rounding affects the text only. With 749.6 of 750 the amount reads "$750" while the ratio
  // stays just below 1, so the ring is not quite closed.
  figures.amountText = dollars(figures.spent);
  figures.captionText = "SPENT TOWARD " + dollars(figures.max) + " MAX DEDUCTIBLE";
  const QDateTime asOf = data.value("asOfDate").toDateTime();
  // A missing or unreadable date leaves asOfText at its default instead of formatting an invalid
  // date.
  if (asOf.isValid()) figures.asOfText = asOf.toString("MM/dd/yyyy");
  return figures;
}

DeductibleRing::DeductibleRing(double ratio, int diameter, const QColor& color, const QColor& trackColor,
                               QWidget* parent)
    : QWidget(parent), ratio_(ratio), color_(color), trackColor_(trackColor) {
  setObjectName("DeductibleRing");
  setFixedSize(diameter, diameter);
}

// Limits the stored ratio to what can be drawn: -0.2 gives 0, 0.5 stays 0.5 and 1.2 gives 1. The
// negated test matters, because NaN fails every comparison and would otherwise pass through
// std::min.
double DeductibleRing::drawnFraction() const {
  if (!(ratio_ > 0)) return 0;  // also for NaN
  return std::min(ratio_, 1.0);
}

void DeductibleRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double stroke = 10;
  // A pen stroke is centred on its path, so the box is inset by half the stroke to keep the ring
  // inside the widget. At diameter 168 the box is 158 wide.
  const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(trackColor_, stroke));
  painter.drawEllipse(box);
  const double fraction = drawnFraction();
  // With nothing spent only the track painted above remains.
  if (fraction <= 0) return;
  painter.setPen(QPen(color_, stroke, Qt::SolidLine, fraction >= 1 ? Qt::FlatCap : Qt::RoundCap));
  // From the top, clockwise (Qt counts sixteenths of a degree, counter-clockwise).
  painter.drawArc(box, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

// ---------------------------------------------------------------- the column

DashboardSideColumn::DashboardSideColumn(const Brand& brand, const std::optional<QVariantMap>& deductibleData,
                                         const AppColors& colors, std::function<void()> getCare, QWidget* parent)
    : QWidget(parent), colors_(colors), getCare_(std::move(getCare)) {
  setObjectName("SideColumn");
  setFixedWidth(350);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(24);
  // The quick actions are added unconditionally; each of the other two cards depends on its own
  // brand check, so either can appear without the other.
  layout->addWidget(_buildQuickActionsVertical(brand));
  if (brand.discoverSection()) layout->addWidget(_buildDiscoverCard(brand));
  if (brand.hasHealthPlan()) layout->addWidget(_buildHealthPlanCard(brand, deductibleData));
}

QWidget* DashboardSideColumn::_buildQuickActionsVertical(const Brand& brand) {
  auto* grid = new AspectRatioGrid(3, 1.0, 12);
  grid->setObjectName("QuickActionGrid");
  for (const QString& id : brand.primaryQuickActions()) {
    const auto action = quickActionFor(id);
    // An id that is not in the catalogue still reaches addCell, as nullptr, rather than being
    // skipped.
    grid->addCell(action ? _buildQuickActionCard(action->icon, action->label, action->count) : nullptr);
  }
  return grid;
}

QWidget* DashboardSideColumn::_buildQuickActionCard(const QString& icon, const QString& label, int count) {
  auto [card, layout] = dashboardCardColumn("QuickActionCard", colors_.cardBackgroundColor, {6, 8, 6, 8}, 4);
  card->setAccessibleName(label);
  card->setTappable(true);
  layout->addStretch(1);
  addQuickActionFace(layout, colors_, icon, label, count, 48, 600, "QuickActionCardLabel");
  layout->addStretch(1);
  // The match is on the label, not the id, so changing the catalogue's "Get Care" text would
  // disconnect the callback. The second test keeps an empty function from being connected, which
  // would throw when called on a click.
  if (label == "Get Care" && getCare_) connect(card, &DashboardCard::clicked, card, getCare_);
  return card;
}

QWidget* DashboardSideColumn::_buildDiscoverCard(const Brand& brand) {
  // The empty object lets the lookups below run the same way without a section; a title that is
  // not found becomes "Discover" and a description becomes an empty string.
  const Json section = brand.discoverSection().value_or(Json::object());
  auto [card, layout] = dashboardCardColumn("DiscoverCard", colors_.cardBackgroundColor, {20, 20, 20, 20}, 8);
  layout->addWidget(Icons::label("lightbulb", 36, QColor::fromRgba(0xFFFFB300)), 0, Qt::AlignHCenter);
  QLabel* title = dashboardText(dashboardJsonText(section, "title").value_or("Discover"),
                                {.color = colors_.textColor, .fontSize = 18, .fontWeight = 700}, "DiscoverTitle");
  title->setAlignment(Qt::AlignHCenter);
  layout->addWidget(title);
  QLabel* description = dashboardText(dashboardJsonText(section, "description").value_or(QString()),
                                      {.color = colors_.secondaryTextColor, .fontSize = 14}, "DiscoverDescription");
  description->setAlignment(Qt::AlignHCenter);
  layout->addWidget(description);
  return card;
}

QWidget* DashboardSideColumn::_buildHealthPlanCard(const Brand& brand,
                                                   const std::optional<QVariantMap>& deductibleData) {
  const Json section = brand.healthPlanSection().value_or(Json::object());
  auto [card, layout] = dashboardCardColumn("HealthPlanCard", colors_.cardBackgroundColor, {20, 20, 20, 12}, 6);
  layout->addWidget(dashboardText(dashboardJsonText(section, "title").value_or("Health Plan"),
                                  {.color = colors_.textColor, .fontSize = 18, .fontWeight = 700}, "HealthPlanTitle"));
  layout->addWidget(dashboardText("Individual Deductible Max", {.color = colors_.secondaryTextColor, .fontSize = 12},
                                  "HealthPlanCaption"));
  // Without deductible data only the ring and its date are left out; the title, caption, divider
  // and benefits menu are still built.
  if (deductibleData) {
    layout->addSpacing(8);
    layout->addWidget(_buildDeductibleTracker(*deductibleData), 0, Qt::AlignHCenter);
  }
  layout->addSpacing(8);
  layout->addWidget(dashboardDivider(colors_.faintColor, "HealthPlanDivider"));
  // The key is tested before it is read, and a value that is not an array adds no rows.
  if (section.contains("benefitsMenu") && section.at("benefitsMenu").is_array()) {
    bool first = true;
    for (const Json& entry : section.at("benefitsMenu")) {
      // Dividers go between rows only, so three entries get two dividers and a single entry gets
      // none.
      if (!first) layout->addWidget(dashboardDivider(colors_.faintColor, "BenefitDivider"));
      first = false;
      layout->addWidget(_buildBenefitMenuItem(entry));
    }
  }
  return card;
}

QWidget* DashboardSideColumn::_buildDeductibleTracker(const QVariantMap& deductibleData) {
  const DeductibleFigures figures = deductibleFigures(deductibleData);
  auto* tracker = new QWidget;
  tracker->setObjectName("DeductibleTracker");
  auto* layout = new QVBoxLayout(tracker);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);

  constexpr int diameter = 168;
  auto* ring = new DeductibleRing(figures.ratio, diameter, colors_.primaryColor, colors_.faintColor);
  // The layout belongs to the ring itself, so the labels are its children and appear over the
  // painted circle. Margins of 22 leave 124 of the 168 pixels for text, clear of the 10-pixel
  // stroke, and the equal stretches centre it vertically.
  auto* inside = new QVBoxLayout(ring);
  inside->setContentsMargins(22, 22, 22, 22);
  inside->setSpacing(2);
  inside->addStretch(1);
  // The amount is shown uncapped, unlike the arc: 900 spent of 750 reads "$900" inside a full
  // ring.
  QLabel* amount = dashboardText(figures.amountText, {.color = colors_.textColor, .fontSize = 28, .fontWeight = 700},
                                 "DeductibleAmount");
  amount->setAlignment(Qt::AlignHCenter);
  inside->addWidget(amount);
  QLabel* caption =
      dashboardText(figures.captionText, {.color = colors_.secondaryTextColor, .fontSize = 10, .fontWeight = 600},
                    "DeductibleCaption");
  caption->setAlignment(Qt::AlignHCenter);
  inside->addWidget(caption);
  inside->addStretch(1);
  layout->addWidget(ring, 0, Qt::AlignHCenter);

  QLabel* asOf =
      dashboardText(figures.asOfText, {.color = colors_.secondaryTextColor, .fontSize = 12}, "DeductibleAsOf");
  asOf->setAlignment(Qt::AlignHCenter);
  layout->addWidget(asOf);
  return tracker;
}

QWidget* DashboardSideColumn::_buildBenefitMenuItem(const Json& entry) {
  // The title serves as both the visible text and the accessible name; an entry without one still
  // gets a row, with both empty.
  const QString title = dashboardJsonText(entry, "title").value_or(QString());
  auto* row = new DashboardCard;
  row->setObjectName("BenefitMenuItem");
  row->setAccessibleName(title);
  row->setTappable(true);
  row->setCardStyle(colors_.transparentColor, QColor(), 6);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 10, 0, 10);
  layout->setSpacing(12);
  QLabel* icon =
      Icons::label(benefitIconName(dashboardJsonText(entry, "icon").value_or(QString())), 22, colors_.primaryColor);
  icon->setObjectName("BenefitIcon");
  layout->addWidget(icon, 0, Qt::AlignVCenter);
  // The stretch factor of 1 gives the title all the spare width, which keeps the chevron at the
  // right edge, and long titles are set to be elided.
  layout->addWidget(
      dashboardText(title, {.color = colors_.textColor, .fontSize = 14, .ellipsis = true}, "BenefitTitle"), 1,
      Qt::AlignVCenter);
  layout->addWidget(Icons::label("chevron_right", 22, colors_.secondaryTextColor), 0, Qt::AlignVCenter);
  return row;
}

}  // namespace corvane
