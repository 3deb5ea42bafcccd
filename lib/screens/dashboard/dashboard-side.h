#pragma once

// Pieces of the patient dashboard's side column (wide windows): the quick-action
// catalogue, the benefits-menu icons and the deductible tracker. The column is built
// by PatientDashboardResponsive; its builders live in dashboard-side.cpp.

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

namespace corvane {

// One action that a brand's quick-action ids can name.
struct QuickAction {
  QString id;
  QString label;
  QString icon;  // Material icon name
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
  double ratio = 0;       // spent / max when max is above 0, else 0 (may exceed 1)
  QString amountText;     // "$750"
  QString captionText;    // "SPENT TOWARD $750 MAX DEDUCTIBLE"
  QString asOfText;       // "MM/dd/yyyy" of "asOfDate"; empty without a valid date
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

}  // namespace corvane
