#pragma once

// The cards of a doctor: one doctor in the search results (DoctorCard) and one
// provider practising at a location, on the location's detail page
// (DoctorAtLocationCard). A tap anywhere on a card opens the record's detail page.

#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "utilities/image-source.h"
#include "widgets/appointment-card.h"
#include "widgets/cards.h"
#include "widgets/result-card-parts.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

// One doctor of a result list. Spoken as "Doctor <name>, <d.d> miles away" with the
// hint "Tap to view details for <name>."; its parts as the labels below say.
class DoctorCard : public DashboardCard {
  Q_OBJECT
 public:
  // `inNetworkLogo` is the health system's marker, shown for doctors who use the health
  // system's records (none: no marker).
  DoctorCard(Doctor doctor, QString returnLabel, OpenDetail openDetail,
             std::optional<ImageSource> inNetworkLogo = std::nullopt, QWidget* parent = nullptr);

  const Doctor& doctor() const { return doctor_; }
  const QString returnLabel;

  QString doctorWholeName() const { return doctor_.wholeName; }
  // "Doctor " + name + ", " + distance + " miles away"
  QString semanticsLabelString() const;
  // "Doctor <name> offers new patient scheduling, online scheduling, video visits"
  // (the offered ones); "" when none.
  QString semanticsLabelOffers() const;
  // The chips shown, in order.
  QStringList chipLabels() const;

  // The tap: logs the choice and opens the detail page with the label "Matches".
  void open();

 private:
  Doctor doctor_;
  OpenDetail openDetail_;
};

// One provider at a location (a compact row): avatar, name and specialties. A provider
// without a whole name shows an empty box (logged) and is not tappable.
class DoctorAtLocationCard : public CompactRecordCard {
  Q_OBJECT
 public:
  DoctorAtLocationCard(LocationProvider provider, QString returnLabel, OpenDetail openDetail, CompactCardLook look = {},
                       QWidget* parent = nullptr);

  // Space above the name: 4 with specialties, 15 without.
  int namePadding() const { return provider_.hasSpecialties() ? 4 : 15; }

 protected:
  const SearchBase& record() const override { return provider_; }
  QString selectedLogLine() const override;

 private:
  void fill(QHBoxLayout* row);
  LocationProvider provider_;
};

}  // namespace corvane
