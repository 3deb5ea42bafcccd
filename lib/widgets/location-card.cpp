/*
 * Fills two kinds of card from a location record and turns the record's optional facts into the
 * words shown and spoken. The result card adds heading, hours, address and chips to a frame made
 * by buildListCard, all in its constructor. The doctor card passes its fill step to the inherited
 * build and sets its spoken label only once that has succeeded. Blocks whose data is absent are
 * left out. The chips and the spoken offers are worked out separately from the same flags, so a
 * new flag has to be added to both.
 */
#include "location-card.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/clickable-address.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/result-card-parts.h"
#include "widgets/section-headings.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace corvane {

// ---------------------------------------------------------------- LocationCard

LocationCard::LocationCard(Location location, QString returnLabel_, OpenDetail openDetail, QWidget* parent)
    : DashboardCard(parent),
      returnLabel(std::move(returnLabel_)),
      location_(std::move(location)),
      openDetail_(std::move(openDetail)) {
  const auto colors = AppConfig::colors();
  // The helper sets up the card and returns the columns filled below: `middle` takes the texts and
  // `column` the chip row.
  const ListCardParts parts = buildListCard(this, QStringLiteral("LocationCard"), location_, semanticsLabelString(),
                                            "Tap to view details for " + locationName(),
                                            TextStyle{.color = colors->cardTextColor}, colors->cardTextColor);
  connect(this, &DashboardCard::clicked, this, &LocationCard::open);
  QVBoxLayout* middle = parts.middle;

  const QString wrapped = location_.locationNameWrapped();
  // The record's wrapped form of the name is preferred; when it is empty the plain name, with its
  // fallback, is used.
  auto* heading =
      new SectionHeading(QStringLiteral("LocationCard.locationName"), wrapped.isEmpty() ? locationName() : wrapped,
                         SectionHeadingOptions{.maxLines = 2, .overflow = TextOverflow::ellipsis});
  heading->setAccessibleName(QString());
  middle->addWidget(heading);
  // Without hours the whole block is omitted, its title included. The check also guards the two
  // dereferences of the optional inside.
  if (location_.openWhen.hours) {
    auto* hours = new QWidget;
    hours->setObjectName("LocationCard.hours");
    hours->setAccessibleName("Open hours for " + locationName() + " are " + *location_.openWhen.hours);
    auto* hoursColumn = columnLayoutOf(hours);
    hoursColumn->addWidget(
        plainText(QStringLiteral("Open Hours"), TextStyle{.color = colors->textColor, .fontWeight = 700}));
    QLabel* text =
        plainText(*location_.openWhen.hours, TextStyle{.color = colors->textColor}, "LocationCard.hoursText");
    text->setWordWrap(true);
    hoursColumn->addWidget(text);
    middle->addWidget(hours);
  }
  if (location_.address.hasData()) {
    auto* address = new ClickableAddress(location_.address, {}, "Address for " + locationName());
    address->setObjectName("LocationCard.address");
    middle->addWidget(address);
  }
  // Takes up the spare height, so that the blocks above stay together at the top.
  middle->addStretch(1);

  if (location_.hasChips()) {
    parts.column->addWidget(
        cardChipRow(chipLabels(), QStringLiteral("LocationCard.indicators"), semanticsLabelOffers()));
  }
}

QString LocationCard::locationName() const {
  // The fallback covers an absent name only; a name that is present but empty is returned as it
  // is.
  return location_.address.locationName.value_or(QStringLiteral("Location"));
}

QString LocationCard::semanticsLabelString() const {
  // The constructor calls this while it sets up the card, so location_ has to be filled in the
  // initialiser list, before the body runs.
  return "Location " + locationName() + ", " + spokenDistance(location_.distanceMiles) + " miles away";
}

QString LocationCard::semanticsLabelOffers() const {
  // A flag without a value counts as false, here and in the tests below, so something unknown is
  // not announced.
  QString text = location_.openWhen.now.value_or(false) ? QStringLiteral("is open now") : QString();
  const bool walkIns = location_.flags.acceptWalkIns.value_or(false);
  const bool reservations = location_.hasReservations();
  const bool imaging = location_.flags.onsiteImaging.value_or(false);
  const bool labDraws = location_.flags.onsiteLabDraws.value_or(false);
  if (walkIns || reservations || imaging || labDraws) {
    // Chooses the joint: an open location reads "is open now, and offers", one not known to be
    // open just "offers".
    text += text.isEmpty() ? QStringLiteral("offers") : QStringLiteral(", and offers");
    bool any = false;
    // Each phrase brings its own leading space, and those after the first get a comma. Walk-ins
    // and imaging at an open location give "is open now, and offers walk-ins, onsite imaging".
    const auto offer = [&](bool on, const char* what) {
      if (!on) return;
      if (any) text += ",";
      text += QLatin1String(what);
      any = true;
    };
    offer(walkIns, " walk-ins");
    offer(reservations, " appointment reservations");
    offer(imaging, " onsite imaging");
    offer(labDraws, " onsite lab draws");
  }
  // Tested before the prefix is added, so a location with nothing to announce gives an empty
  // string and not just its name.
  if (text.isEmpty()) return {};
  return "Location " + locationName() + " " + text;
}

// Tests the same five conditions as semanticsLabelOffers, in the same order, so that what is seen
// and what is spoken agree.
QStringList LocationCard::chipLabels() const {
  QStringList labels;
  if (location_.openWhen.now.value_or(false)) labels << QStringLiteral("Open Now");
  if (location_.flags.acceptWalkIns.value_or(false)) labels << QStringLiteral("Walk-ins");
  if (location_.hasReservations()) labels << QStringLiteral("Reserve Spot");
  if (location_.flags.onsiteImaging.value_or(false)) labels << QStringLiteral("Has Imaging");
  if (location_.flags.onsiteLabDraws.value_or(false)) labels << QStringLiteral("Has Lab");
  return labels;
}

// The log line takes the raw name, so an unnamed location is logged with an empty name and not the
// "Location" fallback. With an empty handler the tap is logged and nothing opens.
void LocationCard::open() {
  clog.info("Selected location: " + location_.locationId + ": " + location_.address.locationName.value_or(QString()));
  if (openDetail_) openDetail_(this, location_, QStringLiteral("Matches"));
}

// ---------------------------------------------------------------- LocationForDoctorCard

LocationForDoctorCard::LocationForDoctorCard(DoctorLocation doctorLocation, QString returnLabel, OpenDetail openDetail,
                                             CompactCardLook look, QWidget* parent)
    : CompactRecordCard(QStringLiteral("LocationForDoctorCard"), std::move(returnLabel), std::move(openDetail), look,
                        parent),
      location_(std::move(doctorLocation)) {
  // The base class is constructed before location_, so filling has to wait for this body, where
  // the record is in place.
  build(QStringLiteral("Error in LocationForDoctor.build(context): "), [this](QHBoxLayout* row) { fill(row); });
  // A card whose build failed gets no label here, so it is not announced as a location.
  if (built()) setAccessibleName(locationName() + ", " + spokenDistance(location_.distanceMiles) + " miles away.");
}

void LocationForDoctorCard::fill(QHBoxLayout* row) {
  const auto colors = AppConfig::colors();
  // The heading needs a name: a location without one fails here, before anything is laid out.
  auto* heading = new SectionHeading(QStringLiteral("LocationForDoctorCard.locationName"), locationName(),
                                     SectionHeadingOptions{.fontSize = 13, .overflow = TextOverflow::ellipsis});

  const CardColumn left = cardAvatarColumn(QStringLiteral("LocationForDoctorCard.avatar"), 80, 2, location_, 60);
  TextStyle distanceStyle{.color = colors->textColor};
  // A size of 0 or less in the look leaves the distance at the text style's default size.
  if (look.distanceFontSize > 0) distanceStyle.fontSize = look.distanceFontSize;
  left.layout->addWidget(
      cardDistanceLabel(location_.distanceMiles, distanceStyle, QStringLiteral("LocationForDoctorCard.distance")));
  left.layout->addStretch(1);
  row->addWidget(left.widget);

  auto* middle = new QWidget;
  middle->setObjectName("LocationForDoctorCard.nameAddress");
  auto* middleLayout = new QVBoxLayout(middle);
  // With a name and an address the top margin is 10 + 2 = 12; otherwise it is 10 + 15 = 25, which
  // sets the shorter content lower.
  middleLayout->setContentsMargins(0, 10 + namePadding(), 0, 0);
  middleLayout->setSpacing(0);
  middleLayout->addWidget(heading);
  if (location_.address.hasData()) {
    middleLayout->addWidget(new ClickableAddress(location_.address, ClickableAddressOptions{.padding = 0},
                                                 "Address for " + locationName()));
  }
  middleLayout->addStretch(1);
  // Only this column has a stretch factor, so it gets the width that the avatar column does not
  // need.
  row->addWidget(middle, 1);
}

QString LocationForDoctorCard::selectedLogLine() const {
  // The id is optional in this record, unlike in LocationCard's, so an absent one is logged as
  // empty text.
  return "Selected location: " + location_.locationId.value_or(QString()) + ": " + locationName();
}

}  // namespace corvane
