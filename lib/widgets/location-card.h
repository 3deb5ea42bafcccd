#pragma once

// The cards of a location: one location in the search results (LocationCard) and one
// practising location of a doctor, on the doctor's detail page
// (LocationForDoctorCard). A tap anywhere on a card opens the record's detail page.

#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "widgets/appointment-card.h"
#include "widgets/cards.h"
#include "widgets/result-card-parts.h"

#include <QString>
#include <QWidget>

namespace corvane {

// One location of a result list. Spoken as "Location <name>, <d.d> miles away" with
// the hint "Tap to view details for <name>".
class LocationCard : public DashboardCard {
  Q_OBJECT
 public:
  LocationCard(Location location, QString returnLabel, OpenDetail openDetail, QWidget* parent = nullptr);

  const Location& location() const { return location_; }
  const QString returnLabel;

  // The address's location name, or "Location" without one.
  QString locationName() const;
  QString semanticsLabelString() const;
  // "Location <name> is open now, and offers walk-ins, ..."; "" when nothing applies.
  QString semanticsLabelOffers() const;
  QStringList chipLabels() const;

  void open();

 private:
  Location location_;
  OpenDetail openDetail_;
};

// One practising location of a doctor (a compact row): avatar and distance, the
// location's name and its address; spoken as one label: "<name>, <d.d> miles away.".
// A location without a name shows an empty box (logged) and is not tappable.
class LocationForDoctorCard : public CompactRecordCard {
  Q_OBJECT
 public:
  LocationForDoctorCard(DoctorLocation doctorLocation, QString returnLabel, OpenDetail openDetail,
                        CompactCardLook look = {}, QWidget* parent = nullptr);

  const DoctorLocation& doctorLocation() const { return location_; }
  QString locationName() const { return location_.address.locationName.value_or(QString()); }
  // Space above the name: 2 with a name and an address, 15 otherwise.
  int namePadding() const { return location_.hasLocationNameAndAddress() ? 2 : 15; }

 protected:
  const SearchBase& record() const override { return location_; }
  QString selectedLogLine() const override;

 private:
  void fill(QHBoxLayout* row);
  DoctorLocation location_;
};

}  // namespace corvane
