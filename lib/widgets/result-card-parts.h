#pragma once

// What the result cards share: the star row, the distance text, the forward arrow,
// the frame and left column of the list cards, their chip row, and the compact card
// that the detail page's lists are made of.

#include "models/search-base-model.h"
#include "utilities/text-styles.h"
#include "widgets/appointment-card.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace corvane {

class DashboardCard;

// "12.5 mi"; "" when the distance is exactly 0.0.
QString cardDistanceText(double distanceMiles);
// The distance with one decimal ("3.0"), as the spoken labels say it.
QString spokenDistance(double distanceMiles);

// Five stars showing a rating in half stars (the value rounded to the nearest half),
// spoken as "Rating <value> of 5". A tap on a star shows that many stars (the left
// half of a star: half a star less), logs "Rating updated to " + the value and says
// so (ratingTapped); nothing is sent. The tap is the stars' own: the card under them
// sees neither the press nor the release.
class StarRatingBar : public QWidget {
  Q_OBJECT
 public:
  StarRatingBar(double rating, int starSize, const QColor& color, QWidget* parent = nullptr);

  double rating() const { return rating_; }
  void setRating(double rating);
  // The icon name of each star: "star", "star_half" or "star_border".
  QStringList starIcons() const;
  QSize sizeHint() const override;

 signals:
  void ratingTapped(double rating);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double rating_ = 0;
  int starSize_;
  QColor color_;
};

// An icon of the icon font painted as text: unlike a picture made for each card, it
// leaves nothing behind in the process-wide picture cache when the card goes.
class GlyphIcon : public QWidget {
  Q_OBJECT
 public:
  GlyphIcon(QString name, int size, const QColor& color, QWidget* parent = nullptr);
  const QString name;
  const QColor color;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int size_;
};

// What a result list card shows beyond its record: the rating a tap on its stars set.
// The list keeps it with the record's row, so that a card built again (after it
// scrolled far out of view and was let go) shows exactly what it showed.
struct ResultCardState {
  std::optional<double> rating;
};

// Makes `card` (built from its record alone) show `state`, and calls `changed` with the
// card's new state whenever a tap changes it.
void keepCardState(QWidget* card, const ResultCardState& state,
                   const std::function<void(const ResultCardState&)>& changed);

// The forward arrow at a card's right end (not announced).
GlyphIcon* cardForwardArrow(int size, const QColor& color, QWidget* parent = nullptr);
// The right end of a card: a column 40 wide with the forward arrow 20 below its top.
QWidget* cardArrowColumn(int size, const QColor& color);

// A card's left column, `width` wide: the record's avatar of `avatarSize` centred at
// the top, with `spacing` below it; the caller adds the rest and a stretch.
struct CardColumn {
  QWidget* widget = nullptr;
  QVBoxLayout* layout = nullptr;
};
CardColumn cardAvatarColumn(const QString& objectName, int width, int spacing, const SearchBase& record,
                            double avatarSize);
// The distance text of a card, centred.
QLabel* cardDistanceLabel(double distanceMiles, const TextStyle& style, const QString& objectName);

// A row of indicator chips, 10 in from the card's left, spoken as one label.
QWidget* cardChipRow(const QStringList& labels, const QString& objectName, const QString& spoken);

// The parts of a result list card that its own content goes into.
struct ListCardParts {
  QVBoxLayout* column = nullptr;  // under the row: chips and further lines
  QVBoxLayout* middle = nullptr;  // the row's middle; ends with the caller's stretch
};

// Sets up a result list card (`cardName`: "DoctorCard", "LocationCard"): the card
// colour with corners of 8, tappable, spoken as `spoken` with the tap hint `hint`; a
// row of the left column (100 wide: the avatar 68, the stars when the record has an
// average rating, the distance text in `distanceStyle`; spoken as `spoken` and named
// cardName + ".avatar"), the middle and the arrow column in `arrowColor`.
ListCardParts buildListCard(DashboardCard* card, const QString& cardName, const SearchBase& record,
                            const QString& spoken, const QString& hint, const TextStyle& distanceStyle,
                            const QColor& arrowColor);

// How a compact card is drawn.
struct CompactCardLook {
  // On a filled card in the palette's card colour with corners of 8, its content 6 in
  // from the top, left and bottom (the detail page's lists); else a bare row.
  bool onCard = false;
  // The size of the distance text where a card shows one; 0 keeps the label's size.
  double distanceFontSize = 0;
};

// A compact card of one record (a practising location of a doctor, a provider at a
// location): a row of a left column, the middle and the forward arrow (16). The card
// is built under a guard: a failure is logged as `failureText` + the error, with the
// error and its stack trace, and leaves an empty box that is not tappable. A tap (or
// Return/Space while focused) anywhere on the card opens the record's detail page
// with the return label.
class CompactRecordCard : public QWidget {
  Q_OBJECT
 public:
  const QString returnLabel;
  const CompactCardLook look;
  bool built() const { return built_; }

  // The tap: logs the choice and opens the record's detail page.
  void open();
  // A tap by keyboard or assistive technology: the same as open().
  Q_INVOKABLE void click() { open(); }

 protected:
  CompactRecordCard(const QString& cardName, QString returnLabel, OpenDetail openDetail, CompactCardLook look,
                    QWidget* parent);
  // Builds the card: `fill` adds the left column and the middle to the row.
  void build(const QString& failureText, const std::function<void(QHBoxLayout* row)>& fill);
  virtual const SearchBase& record() const = 0;
  // The info line a tap logs.
  virtual QString selectedLogLine() const = 0;

  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  OpenDetail openDetail_;
  bool built_ = false;
};

}  // namespace corvane
