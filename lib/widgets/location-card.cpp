#include "location-card.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/clickableAddress.h"
#include "widgets/common-widgets.h"
#include "widgets/result-card-parts.h"
#include "widgets/small-widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace corvane {

// ---------------------------------------------------------------- LocationCard

LocationCard::LocationCard(Location location, QString returnLabel_, OpenDetail openDetail, QWidget* parent)
    : DashboardCard(parent), returnLabel(std::move(returnLabel_)), location_(std::move(location)),
      openDetail_(std::move(openDetail)) {
  const auto colors = AppConfig::colors();
  setObjectName("LocationCard");
  setCardStyle(colors->cardBackgroundColor, QColor(), 8);
  setTappable(true);
  setAccessibleName(semanticsLabelString());
  setAccessibleDescription("Tap to view details for " + locationName());
  connect(this, &DashboardCard::clicked, this, &LocationCard::open);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 8, 8);
  column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  column->addLayout(row);

  auto* left = new QWidget;
  left->setObjectName("LocationCard.avatar");
  left->setAccessibleName(semanticsLabelString());
  left->setFixedWidth(100);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(4);
  leftColumn->addWidget(new SquareAvatar(location_.profileImage(), 68, nullptr, location_.defaultProfileSvg().path), 0,
                        Qt::AlignHCenter);
  if (location_.rating && location_.rating->average) {
    leftColumn->addWidget(new StarRatingBar(*location_.rating->average, 15, colors->ratingStarColor), 0,
                          Qt::AlignHCenter);
  }
  QLabel* distance = plainText(cardDistanceText(location_.distanceMiles), TextStyle{.color = colors->cardTextColor},
                               "LocationCard.distance");
  distance->setAlignment(Qt::AlignHCenter);
  leftColumn->addWidget(distance);
  leftColumn->addStretch(1);
  row->addWidget(left, 0, Qt::AlignTop);

  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(0, 3, 0, 0);
  middle->setSpacing(3);
  // The name's breaks as line separators: the clamped heading lays its text out as one paragraph.
  QString wrapped = location_.locationNameWrapped();
  wrapped.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  auto* heading = new SectionHeading(QStringLiteral("LocationCard.locationName"),
                                     wrapped.isEmpty() ? locationName() : wrapped,
                                     SectionHeadingOptions{.maxLines = 2, .overflow = TextOverflow::ellipsis});
  heading->setAccessibleName(QString());
  middle->addWidget(heading);
  if (location_.openWhen.hours) {
    auto* hours = new QWidget;
    hours->setObjectName("LocationCard.hours");
    hours->setAccessibleName("Open hours for " + locationName() + " are " + *location_.openWhen.hours);
    auto* hoursColumn = new QVBoxLayout(hours);
    hoursColumn->setContentsMargins(0, 0, 0, 0);
    hoursColumn->setSpacing(0);
    hoursColumn->addWidget(plainText(QStringLiteral("Open Hours"), TextStyle{.color = colors->textColor, .fontWeight = 700}));
    QLabel* text = plainText(*location_.openWhen.hours, TextStyle{.color = colors->textColor}, "LocationCard.hoursText");
    text->setWordWrap(true);
    hoursColumn->addWidget(text);
    middle->addWidget(hours);
  }
  if (location_.address.hasData()) {
    auto* address = new ClickableAddress(location_.address, {}, "Address for " + locationName());
    address->setObjectName("LocationCard.address");
    middle->addWidget(address);
  }
  middle->addStretch(1);
  row->addLayout(middle, 1);

  auto* arrowBox = new QWidget;
  arrowBox->setFixedWidth(40);
  auto* arrowLayout = new QVBoxLayout(arrowBox);
  arrowLayout->setContentsMargins(0, 20, 0, 0);
  arrowLayout->addWidget(cardForwardArrow(20, colors->cardTextColor), 0, Qt::AlignHCenter | Qt::AlignTop);
  arrowLayout->addStretch(1);
  row->addWidget(arrowBox);

  if (location_.hasChips()) {
    auto* chips = new QWidget;
    chips->setObjectName("LocationCard.indicators");
    chips->setAccessibleName(semanticsLabelOffers());
    auto* chipLayout = new QHBoxLayout(chips);
    chipLayout->setContentsMargins(10, 0, 0, 0);
    chipLayout->setSpacing(0);
    for (const QString& label : chipLabels()) chipLayout->addWidget(new IndicatorChip(label));
    chipLayout->addStretch(1);
    column->addWidget(chips);
  }
}

QString LocationCard::locationName() const {
  return location_.address.locationName.value_or(QStringLiteral("Location"));
}

QString LocationCard::semanticsLabelString() const {
  return "Location " + locationName() + ", " + spokenDistance(location_.distanceMiles) + " miles away";
}

QString LocationCard::semanticsLabelOffers() const {
  QString text = location_.openWhen.now.value_or(false) ? QStringLiteral("is open now") : QString();
  const bool walkIns = location_.flags.acceptWalkIns.value_or(false);
  const bool reservations = location_.hasReservations();
  const bool imaging = location_.flags.onsiteImaging.value_or(false);
  const bool labDraws = location_.flags.onsiteLabDraws.value_or(false);
  if (walkIns || reservations || imaging || labDraws) {
    text += text.isEmpty() ? QStringLiteral("offers") : QStringLiteral(", and offers");
    bool any = false;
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
  if (text.isEmpty()) return {};
  return "Location " + locationName() + " " + text;
}

QStringList LocationCard::chipLabels() const {
  QStringList labels;
  if (location_.openWhen.now.value_or(false)) labels << QStringLiteral("Open Now");
  if (location_.flags.acceptWalkIns.value_or(false)) labels << QStringLiteral("Walk-ins");
  if (location_.hasReservations()) labels << QStringLiteral("Reserve Spot");
  if (location_.flags.onsiteImaging.value_or(false)) labels << QStringLiteral("Has Imaging");
  if (location_.flags.onsiteLabDraws.value_or(false)) labels << QStringLiteral("Has Lab");
  return labels;
}

void LocationCard::open() {
  clog.info("Selected location: " + location_.locationId + ": " + location_.address.locationName.value_or(QString()));
  if (openDetail_) openDetail_(this, location_, QStringLiteral("Matches"));
}

// ---------------------------------------------------------------- LocationForDoctorCard

LocationForDoctorCard::LocationForDoctorCard(DoctorLocation doctorLocation, QString returnLabel_,
                                             OpenDetail openDetail, QWidget* parent)
    : QWidget(parent), returnLabel(std::move(returnLabel_)), location_(std::move(doctorLocation)),
      openDetail_(std::move(openDetail)) {
  setObjectName("LocationForDoctorCard");
  try {
    build();
    built_ = true;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(locationName() + ", " + spokenDistance(location_.distanceMiles) + " miles away.");
  } catch (const std::exception& e) {
    clog.exceptionError("Error in LocationForDoctor.build(context): " + errorText(e), e, StackTrace::current());
    delete layout();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    setFixedSize(0, 0);
  }
}

void LocationForDoctorCard::build() {
  const auto colors = AppConfig::colors();
  // The heading needs a name: a location without one fails here, before anything is laid out.
  auto* heading = new SectionHeading(QStringLiteral("LocationForDoctorCard.locationName"), locationName(),
                                     SectionHeadingOptions{.fontSize = 13, .overflow = TextOverflow::ellipsis});

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* left = new QWidget;
  left->setFixedWidth(80);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(2);
  leftLayout->addWidget(new SquareAvatar(location_.profileImage(), 60, nullptr, location_.defaultProfileSvg().path), 0,
                        Qt::AlignHCenter);
  QLabel* distance = plainText(cardDistanceText(location_.distanceMiles), TextStyle{.color = colors->textColor},
                               "LocationForDoctorCard.distance");
  distance->setAlignment(Qt::AlignHCenter);
  leftLayout->addWidget(distance);
  row->addWidget(left, 0, Qt::AlignTop);

  auto* middle = new QWidget;
  middle->setObjectName("LocationForDoctorCard.nameAddress");
  auto* middleLayout = new QVBoxLayout(middle);
  middleLayout->setContentsMargins(0, 10 + namePadding(), 0, 0);
  middleLayout->setSpacing(0);
  middleLayout->addWidget(heading);
  if (location_.address.hasData()) {
    ClickableAddressOptions options;
    options.padding = 0;
    middleLayout->addWidget(new ClickableAddress(location_.address, options, "Address for " + locationName()));
  }
  middleLayout->addStretch(1);
  row->addWidget(middle, 1);

  auto* arrowBox = new QWidget;
  arrowBox->setFixedWidth(40);
  auto* arrowLayout = new QVBoxLayout(arrowBox);
  arrowLayout->setContentsMargins(0, 20, 0, 0);
  arrowLayout->addWidget(cardForwardArrow(16, colors->cardTextColor), 0, Qt::AlignHCenter | Qt::AlignTop);
  arrowLayout->addStretch(1);
  row->addWidget(arrowBox);
}

void LocationForDoctorCard::open() {
  if (!built_) return;
  clog.info("Selected location: " + location_.locationId.value_or(QString()) + ": " + locationName());
  if (openDetail_) openDetail_(this, location_, returnLabel);
}

void LocationForDoctorCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    open();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void LocationForDoctorCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    open();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace corvane
