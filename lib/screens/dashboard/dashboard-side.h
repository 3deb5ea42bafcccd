#pragma once

// The patient dashboard's side column (wide windows, when the brand has a health plan
// or a discover section) and what it is made of: the quick-action catalogue, the
// benefits-menu icons and the deductible tracker.

#include "models/brands.h"
#include "utilities/app-config.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvane {

// One action that a brand's quick-action ids can name.
struct QuickAction {
  QString id;
  QString label;
  QString icon;   // Material icon name
  int count = 0;  // 0: no badge
};

// "get-care", "test-results", "bill-pay", "messages", "medications".
const QList<QuickAction>& quickActionCatalogue();
// The catalogue entry of an id; none for an id outside the catalogue.
std::optional<QuickAction> quickActionFor(const QString& id);

// The Material icon of a benefits-menu entry by its "icon" text ("card", "medical",
// "pharmacy", "claims", "support"); any other text a question mark.
QString benefitIconName(const QString& icon);

// What the deductible tracker shows for the dashboard's deductible data.
struct DeductibleFigures {
  double spent = 0;
  double max = 0;
  double ratio = 0;     // spent / max when max is above 0, else 0 (may exceed 1)
  QString amountText;   // "$750"
  QString captionText;  // "SPENT TOWARD $750 MAX DEDUCTIBLE"
  QString asOfText;     // "MM/dd/yyyy" of "asOfDate"; empty without a valid date
};
// Reads "spent", "max" (numbers) and "asOfDate" (a date-time) of the data.
DeductibleFigures deductibleFigures(const QVariantMap& data);

// A circular progress ring: a faint track and an arc from the top, clockwise, at the
// ratio (below 0 draws nothing, above 1 the full ring).
class DeductibleRing : public QWidget {
  Q_OBJECT
 public:
  DeductibleRing(double ratio, int diameter, const QColor& color, const QColor& trackColor, QWidget* parent = nullptr);
  double ratio() const { return ratio_; }
  // The part of the circle the arc covers, 0 to 1.
  double drawnFraction() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double ratio_;
  QColor color_;
  QColor trackColor_;
};

// The side column: the brand's quick actions as a grid of cards, its discover card and
// its health-plan card with the deductible tracker and the benefits menu. Only the
// "Get Care" card does something: it runs `getCare`.
class DashboardSideColumn : public QWidget {
  Q_OBJECT
 public:
  // `deductibleData`: "spent", "max" and "asOfDate"; none leaves the tracker out.
  DashboardSideColumn(const Brand& brand, const std::optional<QVariantMap>& deductibleData, const AppColors& colors,
                      std::function<void()> getCare, QWidget* parent = nullptr);

 private:
  QWidget* _buildQuickActionsVertical(const Brand& brand);
  QWidget* _buildQuickActionCard(const QString& icon, const QString& label, int count);
  QWidget* _buildDiscoverCard(const Brand& brand);
  QWidget* _buildHealthPlanCard(const Brand& brand, const std::optional<QVariantMap>& deductibleData);
  QWidget* _buildDeductibleTracker(const QVariantMap& deductibleData);
  QWidget* _buildBenefitMenuItem(const Json& entry);

  // The palette of the dashboard build under way: read only while the constructor builds.
  const AppColors& colors_;
  std::function<void()> getCare_;
};

}  // namespace corvane
