#pragma once

// The cards of the detail page's lists: a doctor's practicing locations and the
// providers at a location. Tapping a card opens that record's detail page. Also the
// star rating row of the heading.

#include "models/searchDoctors-model.h"
#include "models/searchLocations-model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace corvane {

// Opens the detail page of `record` from `context` (WebContext::launchDetail); a
// failure is logged and ends there.
void openDetailPage(QWidget* context, const SearchBase& record, const QString& returnLabel);

// "12.5 mi"; empty for a distance of exactly 0.
QString distanceText(double miles);
// The distance with exactly one decimal ("3.0").
QString oneDecimal(double miles);

// Five stars showing a rating with half stars. Tapping a star changes the stars shown
// and only logs "Rating updated to " + the value; nothing is stored or sent.
class DetailStarRatingBar : public QWidget {
  Q_OBJECT
 public:
  DetailStarRatingBar(double rating, int starSize = 15, QWidget* parent = nullptr);
  double rating() const { return rating_; }
  void setRating(double rating);
  // The icon of each star ("star", "star_half", "star_border").
  QStringList starIcons() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refresh();
  double rating_;
  int starSize_;
  QList<QLabel*> stars_;
};

// One practicing location of a doctor: picture and distance, the location's name and
// its address. Spoken as name + ", " + distance + " miles away.". A location without
// a name shows nothing (the failure is logged).
class DetailLocationForDoctorCard : public QWidget {
  Q_OBJECT
 public:
  DetailLocationForDoctorCard(DoctorLocation doctorLocation, QString returnLabel, QWidget* parent = nullptr);

  const DoctorLocation doctorLocation;
  const QString returnLabel;
  // The address's location name, "" without one.
  QString locationName() const;
  // 2 when the location has a name and an address, else 15: the room above the name.
  int namePadding() const;
  bool built() const { return built_; }

  // The tap: logs the choice and opens the location's detail page.
  void tap();

 private:
  bool built_ = false;
};

// One provider at a location: picture, name and specialties. A provider without a
// name shows nothing (the failure is logged).
class DetailDoctorAtLocationCard : public QWidget {
  Q_OBJECT
 public:
  DetailDoctorAtLocationCard(LocationProvider locationDoctor, QString returnLabel, QWidget* parent = nullptr);

  const LocationProvider locationDoctor;
  const QString returnLabel;
  // 4 when the provider has a specialty, else 15: the room above the name.
  int namePadding() const;
  bool built() const { return built_; }

  // The tap: logs the choice and opens the provider's detail page.
  void tap();

 private:
  bool built_ = false;
};

}  // namespace corvane
