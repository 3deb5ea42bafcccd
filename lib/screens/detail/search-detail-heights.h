#pragma once

// The provider detail page's named sections and the heights worked out from them:
// the fixed heading above the scrolling sections and the height left to them, and
// the height of the pinned section headers (that of the address heading).

#include "widgets/layout-measuring.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace corvane {

class Doctor;
class Location;

// The detail page's fixed switches: a `show` switch that is off leaves its part out
// of the page and out of the heights; a `draw` switch that is on draws a thin debug
// border around its box.
struct DetailVisibilityToggles {
  bool showNameHeading = true;
  bool showHeadingInfoRow = true;
  bool showHeadingAddress = true;
  bool showHeadingContactInfo = true;
  bool showHeadingInfoBioLink = true;
  bool showDoctorChips = false;
  bool showDoctorScheduling = true;
  bool showDoctorSpecialties = true;
  bool showDoctorEducation = true;
  bool showDoctorInsurances = true;
  bool showAgesTreated = true;
  bool showDoctorLocations = true;
  bool showLocationHours = true;
  bool showLocationServices = true;
  bool showLocationProviders = true;
  bool showLocationChips = true;
  bool drawHeadingWrapperBorder = false;
  bool drawHeadingAddressBorder = false;
  bool drawHeadingContactInfoBorder = false;
  bool drawHeadingBioBorder = false;
  bool drawBodyWrapperBorder = false;
  bool drawDoctorSpecialtiesBorder = false;
  bool drawDoctorEducationBorder = false;
  bool drawDoctorLocationsBorder = false;
  bool drawLocationsHoursBorder = false;
  bool drawLocationServicesBorder = false;
  bool drawLocationProvidersBorder = false;
};

class SearchDetailHeightsCalculator : public BodyHeightsCalculatorBase {
 public:
  // The section names of the page's body, in screen order.
  static const QStringList& doctorSections();
  static const QStringList& locationSections();

  // The record the page shows (one of the two) and its switches; the calculation
  // that a measuring pass runs uses them.
  void setRecord(std::shared_ptr<const Doctor> doctor, std::shared_ptr<const Location> location,
                 const DetailVisibilityToggles& toggles);

  // Reads the measured sections and sets: safeAreaHeight ("safeArea"), appBarHeight
  // ("appBar"), bodyWithPaddingHeight ("body.padding"), bodyHeight ("body"),
  // fixedHeadingHeight (the name row, the heading info row and, for a location with
  // chips, the chip row, each when its switch is on) and bodyDetailHeight (body less
  // the heading less the bottom padding). The section headers take the height of
  // the address heading ("body.headingInfo.primaryLocationName") when it has one.
  // Failures are logged ("Error calculating body height: ") and thrown again.
  void calculateBodyHeight() override;

 private:
  std::shared_ptr<const Doctor> doctor_;
  std::shared_ptr<const Location> location_;
  DetailVisibilityToggles toggles_;
};

}  // namespace corvane
