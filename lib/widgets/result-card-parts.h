#pragma once

// Pieces the result cards share: the star row, the distance text and the forward arrow.

#include "models/common-models.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace corvane {

// "12.5 mi"; "" when the distance is exactly 0.0.
QString cardDistanceText(double distanceMiles);
// The distance with one decimal ("3.0"), as the spoken labels say it.
QString spokenDistance(double distanceMiles);

// Five stars showing a rating in half stars (the value rounded to the nearest half).
// A tap on a star shows that many stars (the left half of a star: half a star less)
// and logs "Rating updated to " + the value; nothing is stored or sent.
class StarRatingBar : public QWidget {
  Q_OBJECT
 public:
  StarRatingBar(double rating, int starSize, const QColor& color, QWidget* parent = nullptr);

  double rating() const { return rating_; }
  // The icon name of each star: "star", "star_half" or "star_border".
  QStringList starIcons() const;
  QSize sizeHint() const override;

 signals:
  void ratingUpdated(double rating);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double rating_;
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

// The forward arrow at a card's right end (not announced).
GlyphIcon* cardForwardArrow(int size, const QColor& color, QWidget* parent = nullptr);

}  // namespace corvane
