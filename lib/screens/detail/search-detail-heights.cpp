/*
 * Adds up the measured heights of the detail page's named parts into the figures the page is laid
 * out with. setRecord() stores the record and the switches, and calculateBodyHeight() reads them
 * later, so it has to run first for the heading to be counted correctly. The two name lists drive
 * the loop over the section headers: a section whose name is not in them gets no shared header
 * height and is left out of the sum.
 */
#include "search-detail-heights.h"

#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "utilities/app-log.h"

namespace corvane {

const QStringList& SearchDetailHeightsCalculator::doctorSections() {
  static const QStringList names = {"body.doctor.scheduling", "body.doctor.specialties", "body.doctor.locations",
                                    "body.doctor.insurances", "body.doctor.agesTreated", "body.doctor.education"};
  return names;
}

const QStringList& SearchDetailHeightsCalculator::locationSections() {
  static const QStringList names = {"body.location.hours", "body.location.services", "body.location.providers"};
  return names;
}

void SearchDetailHeightsCalculator::setRecord(std::shared_ptr<const Doctor> doctor,
                                              std::shared_ptr<const Location> location,
                                              const DetailVisibilityToggles& toggles) {
  doctor_ = std::move(doctor);
  location_ = std::move(location);
  toggles_ = toggles;
}

void SearchDetailHeightsCalculator::calculateBodyHeight() {
  const Location* location = location_.get();
  const DetailVisibilityToggles& toggles = toggles_;
  try {
    safeAreaHeight = section(QStringLiteral("safeArea")).height();
    appBarHeight = section(QStringLiteral("appBar")).height();
    bodyWithPaddingHeight = section(QStringLiteral("body.padding")).height();
    bodyHeight = section(QStringLiteral("body")).height();

    double heading = 0;
    if (toggles.showNameHeading) heading += section(QStringLiteral("nameHeading")).height();
    if (toggles.showHeadingInfoRow) heading += section(QStringLiteral("body.headingInfo")).height();
    // For a doctor the location pointer is null, and the chip row is then skipped before
    // hasChips() is asked.
    if (location && location->hasChips() && toggles.showLocationChips)
      heading += section(QStringLiteral("body.location.chips")).height();
    fixedHeadingHeight = heading;
    // The last bracket is the room that the padding adds around the body. With a body of 700, a
    // padded body of 710 and a heading of 250, the result is 700 - 250 - (710 - 700) = 440.
    bodyDetailHeight = bodyHeight - fixedHeadingHeight - (bodyWithPaddingHeight - bodyHeight);

    // Every section header is as high as the address heading; without one, each
    // keeps the height of its own heading.
    const double pinnedHeaderHeight = section(QStringLiteral("body.headingInfo.primaryLocationName")).height();
    double sections = 0;
    for (const QStringList* names : {&doctorSections(), &locationSections()}) {
      for (const QString& name : *names) {
        NamedSectionHeight& header = section(name + QStringLiteral(".sectionHeader"));
        if (pinnedHeaderHeight > 0)
          header.fixedHeight = pinnedHeaderHeight;
        else
          header.fixedHeight.reset();
        // Both name lists are walked whichever record is shown, and the mounted tests keep the
        // other kind's sections out of the sum. The header's height is read only after its fixed
        // height has been set or cleared above.
        if (header.isMounted()) sections += header.height();
        if (section(name).isMounted()) sections += section(name).height();
      }
    }
    sectionsHeight = sections;

    if (location) {
      clog.debug(QStringLiteral("SearchDetail heights: safeArea %1, appBar %2, body.padding %3, body %4, "
                                "fixedHeading %5, bodyDetail %6")
                     .arg(safeAreaHeight)
                     .arg(appBarHeight)
                     .arg(bodyWithPaddingHeight)
                     .arg(bodyHeight)
                     .arg(fixedHeadingHeight)
                     .arg(bodyDetailHeight));
    }
  } catch (const std::exception& e) {
    clog.exceptionError("Error calculating body height: " + errorText(e), e, StackTrace::current());
    throw;
  }
}

}  // namespace corvane
