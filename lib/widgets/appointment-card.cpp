/*
 * Turns appointments into cards laid out for the window's width, and a list of them into cards
 * under headings. CardSize puts the width in a class, which picks the detail layout and the side
 * of the pictures; the follow-up buttons are arranged by the same width. Small readers give empty
 * values for unset fields, so that a card can be built from an incomplete record. Tap areas pass
 * the card's doctor or location to the openDetail callback. AppointmentListEntries works out the
 * order of headings and cards first and makes a widget only when build is called.
 */
#include "appointment-card.h"
#include "widgets/date-views.h"

#include "models/search-base-model.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/extensions.h"
#include "widgets/avatars.h"
#include "widgets/border-container.h"
#include "widgets/box-no-op.h"
#include "widgets/clamped-label.h"
#include "widgets/clickable-address.h"
#include "widgets/clickable-contact-info.h"
#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/view-layout.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace corvane {

namespace {

// ---- Reading an appointment that may lack fields ----

QString textOf(const LateField<QString>& field) { return field.isSet() ? field.get() : QString(); }

// A field that was never set and one set to no value both read as empty, so callers need a single
// check. isSet is asked before get, as in the other readers.
QString textOf(const LateField<std::optional<QString>>& field) {
  return field.isSet() && field.get() ? *field.get() : QString();
}

// Gives a date only when the field is set, holds a value and that value is valid. The bucket, the
// tile, the spoken label and the follow-up buttons all rely on this one test, so they agree on
// which appointments have a date.
std::optional<QDateTime> dateOf(const PatientAppointment& appointment) {
  if (!appointment.appointmentDateTime.isSet()) return std::nullopt;
  const auto& when = appointment.appointmentDateTime.get();
  if (!when || !when->isValid()) return std::nullopt;
  return when;
}

// whenSort is asked only when there is a date. The others share noDateBucket, so neighbours
// without a date form one group in the list.
int bucketOf(const PatientAppointment& appointment) {
  return dateOf(appointment) ? appointment.whenSort() : PatientAppointment::noDateBucket;
}

// Has to treat the same appointments as dated as bucketOf does: the list takes the borders of a
// group from there and its heading from here. Without a date the text is empty.
QString bucketTextOf(const PatientAppointment& appointment) {
  return dateOf(appointment) ? appointment.whenDescription() : QString();
}

// An unset doctor reads as a default-constructed one, so the code that builds the card needs no
// separate case for it.
Doctor doctorOf(const PatientAppointment& appointment) {
  return appointment.doctor.isSet() ? appointment.doctor.get() : Doctor();
}

Location locationOf(const PatientAppointment& appointment) {
  return appointment.location.isSet() ? appointment.location.get() : Location();
}

// What the card is announced as: the provider and the date and time as the card shows
// them ("Appointment with Maya R. Okafor, MD at Mar 7, 10:30 AM").
QString semanticsLabelOf(const PatientAppointment& appointment) {
  const QString with = "Appointment with " + textOf(appointment.providerName);
  const auto when = dateOf(appointment);
  return when ? with + " at " + DateTimeExtensions::toAppointmentFormat(*when) : with;
}

// Empty means that the ID, the name and the address are all missing. locationBlock then leaves out
// the distance, which would otherwise be a figure for no place at all.
bool locationIsEmpty(const Location& location) {
  return location.locationId.isEmpty() && location.name.isEmpty() && !location.address.hasData();
}

// ---- Small builders ----

QLabel* wrapped(const QString& text, const TextStyle& style, const QString& objectName, bool centred = false) {
  QLabel* label = wrappedPlainText(text, style, objectName);
  label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  return label;
}

QWidget* line(bool vertical, int inset) {
  auto* holder = new QWidget;
  // The casts give both branches of the conditional the same type, QBoxLayout, which has what is
  // needed below.
  auto* layout =
      vertical ? static_cast<QBoxLayout*>(columnLayoutOf(holder)) : static_cast<QBoxLayout*>(rowLayoutOf(holder));
  // The inset shortens the stroke at its two ends: line(true, 20) has margins of 20 at the top and
  // bottom, line(false, 30) has 30 at the left and right.
  layout->setContentsMargins(vertical ? 0 : inset, vertical ? inset : 0, vertical ? 0 : inset, vertical ? inset : 0);
  auto* stroke = new QWidget;
  stroke->setObjectName("AppointmentCard.line");
  // fromRgba reads the alpha from the top byte: 0x42 is 66 of 255, so this is black at about 26 %
  // opacity.
  fillWith(stroke, QColor::fromRgba(0x42000000));
  if (vertical)
    stroke->setFixedWidth(1);
  else
    stroke->setFixedHeight(1);
  // Centred horizontally, a vertical stroke keeps its width of 1 and still fills the height. A
  // horizontal one gets no alignment, so that it fills the width.
  layout->addWidget(stroke, 0, vertical ? Qt::AlignHCenter : Qt::Alignment());
  return holder;
}

// A tappable part of the card, or a plain holder when it has nothing to open.
DashboardCard* tapArea(QWidget* content, bool tappable, const QString& objectName, const QString& accessibleName) {
  // Both cases use the same widget type, so callers can connect to clicked without asking which
  // one they got. Only a tappable area is given a name that promises to open something.
  auto* area = new DashboardCard;
  area->setObjectName(objectName);
  area->setCardStyle(QColor(Qt::transparent), QColor(), 6);
  area->setTappable(tappable);
  if (tappable) area->setAccessibleName(accessibleName);
  columnLayoutOf(area)->addWidget(content);
  return area;
}

// The largest side of a card's pictures at any width.
double largestPictureSide() {
  // Worked out once. Within a class the side either stays the same or grows with the width, and in
  // the last class it stops growing at 1100, so the largest is found at the finite bounds or at
  // 1100. The sides are 0 at 480, 112 at 560 and 700, 120 at 850 and 112 at 1100, which gives 120.
  static const double side = [] {
    double largest = CardSize(1100).pictureSide();
    for (const auto& [cardSize, bound] : CardSize::maxSizes())
      if (!std::isinf(bound)) largest = std::max(largest, CardSize(bound).pictureSide());
    return largest;
  }();
  return side;
}

QWidget* avatarFor(const SearchBase& record, double size, const QString& objectName) {
  auto* holder = new QWidget;
  holder->setObjectName(objectName);
  auto* layout = columnLayoutOf(holder);
  layout->setContentsMargins(5, 5, 5, 5);
  const QString fallback = record.defaultProfileSvg().path;
  auto* avatar = new SquareAvatar(record.profileImage(), size, nullptr, fallback);
  // A resize into another width class builds the card anew with pictures of another
  // side: each is asked for at the largest side a card shows, so that asks for none.
  avatar->setLargestShownSide(largestPictureSide());
  layout->addWidget(avatar);
  return holder;
}

}  // namespace

// ---------------------------------------------------------------- CardSize

QString toString(AppointmentCardSize size) {
  // Without a default branch, a compiler with enum warnings on points out a class that was added
  // without a text. The empty string at the end serves a value outside the enum.
  switch (size) {
    case AppointmentCardSize::narrow:
      return QStringLiteral("AppointmentCardSize.narrow");
    case AppointmentCardSize::normalCondensed:
      return QStringLiteral("AppointmentCardSize.normalCondensed");
    case AppointmentCardSize::normal:
      return QStringLiteral("AppointmentCardSize.normal");
    case AppointmentCardSize::wide:
      return QStringLiteral("AppointmentCardSize.wide");
    case AppointmentCardSize::ultraWide:
      return QStringLiteral("AppointmentCardSize.ultraWide");
  }
  return {};
}

CardSize::CardSize(double w) : width(w), size(calculateSize(w)) {}

// Bounds are inclusive and tried from the smallest up: 480 is still narrow, 481 is normalCondensed
// and 851 is ultraWide. Only a width that is not a number passes the whole loop, since it compares
// as false even with infinity.
AppointmentCardSize CardSize::calculateSize(double width) {
  for (const auto& [size, bound] : maxSizes()) {
    if (width <= bound) return size;
  }
  return AppointmentCardSize::ultraWide;
}

// The order must stay ascending, because calculateSize takes the first bound that fits, and the
// last bound must be infinite so that a width of any size finds a class. avatarSize repeats 480,
// 560 and 850 in its formulas, so a bound changed here has to be changed there too.
QList<QPair<AppointmentCardSize, double>> CardSize::maxSizes() {
  return {{AppointmentCardSize::narrow, 480},
          {AppointmentCardSize::normalCondensed, 560},
          {AppointmentCardSize::normal, 700},
          {AppointmentCardSize::wide, 850},
          {AppointmentCardSize::ultraWide, std::numeric_limits<double>::infinity()}};
}

double CardSize::avatarSize() const {
  switch (size) {
    case AppointmentCardSize::narrow:
      // narrowDetail places no pictures, so there is no side to work out.
      return 0;
    case AppointmentCardSize::normalCondensed:
      // Grows evenly from 70 at 480 to 140 at 560, where the next class goes on with 140. A width
      // of 520 gives 70 + 70 * 40 / 80 = 105.
      return 70 + 70 * (width - 480) / (560 - 480);
    case AppointmentCardSize::normal:
      return 140;
    case AppointmentCardSize::wide:
      return 120;
    case AppointmentCardSize::ultraWide:
      // Starts near 70 again just above 850 and reaches 140 at 1100, where it stays. A width of
      // 975 gives 70 + 70 * 125 / 250 = 105.
      return width < 1100 ? 70 + 70 * (width - 850) / (1100 - 850) : 140;
  }
  return 0;
}

// The wide class uses the whole avatar size and the others four fifths of it: a width of 700 gives
// 0.8 * 140 = 112, a width of 800 gives 120.
double CardSize::pictureSide() const { return size == AppointmentCardSize::wide ? avatarSize() : 0.8 * avatarSize(); }

QString CardSize::toString() const {
  QStringList bounds;
  // Inside the class a plain toString would find this member, so the free function is called with
  // its namespace. The last bound is spelled out, as QString::number would write it as "inf".
  for (const auto& [s, bound] : maxSizes())
    bounds << corvane::toString(s) + ": " + (std::isinf(bound) ? QStringLiteral("Infinity") : QString::number(bound));
  return "CardSize: " + corvane::toString(size) + ", width: " + QString::number(width) + ", maxSizes: {" +
         bounds.join(", ") + "}";
}

TextStyle headingStyle(const TextTheme& theme) {
  return TextStyle{.color = AppConfig::colors()->cardTextColor, .fontSize = theme.bodyMedium, .fontWeight = 700};
}

// ---------------------------------------------------------------- the card

AppointmentCard::AppointmentCard(PatientAppointment a, double windowWidth, OpenDetail openDetail,
                                 const TextTheme& theme, QWidget* parent)
    : QWidget(parent),
      appointment(std::move(a)),
      cardSize(windowWidth),
      doctor_(doctorOf(appointment)),
      location_(locationOf(appointment)),
      openDetail_(std::move(openDetail)) {
  // doctor_ and location_ are read from the member `appointment`, since the parameter has been
  // moved from by then. This needs `appointment` to be declared before both of them.
  setObjectName("AppointmentCard");
  const auto colors = AppConfig::colors();
  auto* outer = columnLayoutOf(this);
  outer->setContentsMargins(4, 4, 4, 4);

  auto* card = new DashboardCard;
  card->setObjectName("AppointmentCard.card");
  card->setCardStyle(colors->cardBackgroundColor, QColor(), 12);
  card->setTappable(true);
  card->setAccessibleName(semanticsLabelOf(appointment));
  card->setAccessibleDescription("Tap to view details for " + location_.name);
  connect(card, &DashboardCard::clicked, this, [this] {
    clog.info("Selected location: " + location_.locationId + ": " + location_.address.locationName.value_or(QString()));
  });
  auto* column = columnLayoutOf(card);
  column->setContentsMargins(0, 10, 0, 0);
  column->addWidget(BorderContainer::build("AppointmentCardColumn", [&] { return buildContent(theme); }));
  column->addWidget(followupActions(appointment, windowWidth));
  if (!dateOf(appointment)) column->addSpacing(10);  // no buttons below
  outer->addWidget(card);
}

// Needs a callback as well as an ID, and an ID made of spaces counts as missing. The tap area and
// openProvider use this same test, so an area that looks tappable is also one that opens.
bool AppointmentCard::providerTappable() const { return openDetail_ && !doctor_.providerId.trimmed().isEmpty(); }

bool AppointmentCard::locationTappable() const { return openDetail_ && !location_.locationId.trimmed().isEmpty(); }

// Tests again, because providerPart connects the click even for an area that is not tappable. The
// result tells whether the callback was called, not whether a page was shown.
bool AppointmentCard::openProvider(const QString& returnLabel) {
  if (!providerTappable()) return false;
  openDetail_(this, doctor_, returnLabel);
  return true;
}

bool AppointmentCard::openLocation(const QString& returnLabel) {
  if (!locationTappable()) return false;
  openDetail_(this, location_, returnLabel);
  return true;
}

// The type is trimmed before it is tested, so one made of spaces counts as missing. With a bucket
// text B, the type " Check-up " gives "B - Check-up"; without a date it gives "Check-up", and with
// neither part the title is "Appointment".
QString AppointmentCard::titleText() const {
  const QString bucket = bucketTextOf(appointment);
  const QString type = textOf(appointment.appointmentType).trimmed();
  if (!bucket.isEmpty() && !type.isEmpty()) return bucket + " - " + type;
  if (!bucket.isEmpty()) return bucket;
  if (!type.isEmpty()) return type;
  return QStringLiteral("Appointment");
}

// Lays out the date, the middle and the arrow in one row; the middle has the only stretch and so
// takes the width the other two leave. The constructor calls this once cardSize, doctor_ and
// location_ are set, which the detail layouts read.
QWidget* AppointmentCard::buildContent(const TextTheme& theme) {
  const auto colors = AppConfig::colors();
  auto* row = new QWidget;
  auto* layout = rowLayoutOf(row);

  // The date column.
  const auto when = dateOf(appointment);
  QWidget* tile = nullptr;
  if (when) {
    // followupActions is given the same PatientAppointment::now(), so the tile and the buttons
    // judge the date by one clock.
    tile = DateTimeExtensions::squareAvatar(*when, PatientAppointment::now());
  } else {
    // No date yet: the tile's colours with a calendar mark in place of month and day.
    auto* empty = new DashboardCard;
    empty->setObjectName("DateTile.none");
    empty->setCardStyle(colors->buttonPrimaryColor, QColor(), 5);
    empty->setFixedSize(68, 68);
    columnLayoutOf(empty)->addWidget(Icons::label("event", 32, Qt::white), 0, Qt::AlignCenter);
    tile = empty;
  }
  // Set after the branches, so that either kind of tile is announced with the same words as the
  // card.
  tile->setAccessibleName(semanticsLabelOf(appointment));
  auto* dateColumn = new QWidget;
  columnLayoutOf(dateColumn)->addWidget(tile, 0, Qt::AlignHCenter | Qt::AlignTop);
  layout->addWidget(new BorderContainer(dateColumn, "AppointmentCard.appointmentDateTime", {.width = 100}), 0,
                    Qt::AlignTop);

  // The middle: title line, date row, who and where.
  layout->addWidget(
      BorderContainer::build(
          "AppointmentCard.location",
          [&]() -> QWidget* {
            auto* middle = new QWidget;
            auto* column = columnLayoutOf(middle);
            column->addWidget(BorderContainer::build("AppointmentCard.appointmentTypeAndDate", [&]() -> QWidget* {
              auto* block = new QWidget;
              auto* inner = columnLayoutOf(block);
              TextStyle title{.color = colors->cardTitleColor, .fontSize = theme.bodyMedium, .fontWeight = 700};
              title.ellipsis = true;
              QLabel* titleLabel = plainText(titleText(), title, "AppointmentCard.title");
              inner->addWidget(new BorderContainer(titleLabel, "AppointmentCard.appointmentType"));
              // Without a date this row is left out, and titleText has no bucket text to show
              // either, so the title stands alone with the type or its fallback.
              if (when) inner->addWidget(DateTimeExtensions::asAppointmentDateTime(*when, theme));
              return block;
            }));
            column->addWidget(buildDetail(theme));
            return middle;
          }),
      1);

  // The arrow.
  auto* arrow = new QWidget;
  arrow->setFixedWidth(40);
  columnLayoutOf(arrow)->addWidget(Icons::label("arrow_forward_ios", 20, colors->cardTextColor), 0, Qt::AlignCenter);
  layout->addWidget(arrow);
  return row;
}

// The two normal classes share a builder: its flag changes the object name and the colour of the
// location's text, while the picture side comes from cardSize. The empty box after the switch
// keeps the result non-null for a value outside the enum.
QWidget* AppointmentCard::buildDetail(const TextTheme& theme) {
  switch (cardSize.size) {
    case AppointmentCardSize::narrow:
      return narrowDetail(theme);
    case AppointmentCardSize::normalCondensed:
      return condensedDetail(theme, false);
    case AppointmentCardSize::normal:
      return condensedDetail(theme, true);
    case AppointmentCardSize::wide:
      return wideDetail(theme);
    case AppointmentCardSize::ultraWide:
      return ultraWideDetail(theme);
  }
  return new BoxNoOp;
}

// The click is connected in either case, as openProvider refuses by itself when there is nothing
// to open. The label is captured by value because the click comes after this call has returned,
// and `this` as the receiver ends the connection with the card.
QWidget* AppointmentCard::providerPart(QWidget* content, const QString& returnLabel, const QString& objectName) {
  DashboardCard* area =
      tapArea(content, providerTappable(), objectName, "Open details for " + textOf(appointment.providerName));
  connect(area, &DashboardCard::clicked, this, [this, returnLabel] { openProvider(returnLabel); });
  return area;
}

QWidget* AppointmentCard::locationPart(QWidget* content, const QString& returnLabel, const QString& objectName) {
  DashboardCard* area = tapArea(content, locationTappable(), objectName, "Open details for " + location_.name);
  connect(area, &DashboardCard::clicked, this, [this, returnLabel] { openLocation(returnLabel); });
  return area;
}

QWidget* AppointmentCard::providerBlock(const TextTheme& theme, const QColor& color, bool centred) {
  // The builder captures the parameters by reference, so it has to run before this function
  // returns.
  return BorderContainer::build("AppointmentCard.provider", [&]() -> QWidget* {
    const double small = theme.bodyMedium * 0.9;
    auto* block = new QWidget;
    auto* column = columnLayoutOf(block, {}, 2);
    // An empty alignment lets the heading fill the width; the centred one keeps it at its own size
    // in the middle.
    const Qt::Alignment align = centred ? Qt::AlignHCenter : Qt::Alignment();
    QLabel* heading = plainText("Appointment with", headingStyle(theme), "AppointmentCard.providerHeading");
    column->addWidget(heading, 0, align);
    auto* area = new QWidget;
    auto* areaColumn = columnLayoutOf(area, {}, 2);
    const QString name = textOf(appointment.providerName);
    if (!name.isEmpty())
      areaColumn->addWidget(wrapped(name, {.color = color, .fontSize = small, .fontWeight = 700},
                                    "AppointmentCard.providerName", centred));
    if (doctor_.hasSpecialties())
      areaColumn->addWidget(wrapped(doctor_.specialtiesString(), {.color = color, .fontSize = small},
                                    "AppointmentCard.specialties", centred));
    // Takes pointers into doctor_ and location_, so both must stay in place for as long as the
    // widget may read them. At most two contacts are asked for, and no heading, since the block
    // has its own.
    areaColumn->addWidget(new ClickableContactInfo(
        &doctor_.contactInfo, &location_.contactInfo,
        {.crossAxisAlignment = centred ? CrossAxisAlignment::center : CrossAxisAlignment::start,
         .includeHeading = false,
         .maxContacts = 2,
         .windowWidth = cardSize.width}));
    // Takes up the spare height, so that the lines stay together at the top.
    areaColumn->addStretch(1);
    // In wideDetail the picture stands below this area. The minimum lets a provider and a location
    // with little text start their pictures at the same height.
    if (centred) area->setMinimumHeight(100);
    column->addWidget(area);
    column->addStretch(1);
    return block;
  });
}

QWidget* AppointmentCard::locationBlock(const TextTheme& theme, const QColor& color, bool centred,
                                        std::optional<double> lineSpacing) {
  // Mirrors providerBlock, with each line added only when its data is there, so missing data
  // leaves no blank line. lineSpacing goes on to the address alone.
  return BorderContainer::build("AppointmentCard.location", [&]() -> QWidget* {
    const double small = theme.bodyMedium * 0.9;
    auto* block = new QWidget;
    auto* column = columnLayoutOf(block, {}, 2);
    const Qt::Alignment align = centred ? Qt::AlignHCenter : Qt::Alignment();
    column->addWidget(plainText("At Location", headingStyle(theme), "AppointmentCard.locationHeading"), 0, align);
    auto* area = new QWidget;
    auto* areaColumn = columnLayoutOf(area, {}, 2);
    if (!location_.name.isEmpty()) {
      // A long name is held to two lines, where the provider's name may wrap freely.
      auto* name = new ClampedLabel(location_.name, 2, {.color = color, .fontSize = small, .fontWeight = 700},
                                    centred ? Qt::AlignHCenter : Qt::AlignLeft);
      name->setObjectName("AppointmentCard.locationName");
      areaColumn->addWidget(name);
    }
    if (!locationIsEmpty(location_)) {
      // One decimal is kept: 12.34 is shown as "12.3 mi".
      areaColumn->addWidget(plainText(QString::number(location_.distanceMiles, 'f', 1) + " mi",
                                      {.color = color, .fontSize = small}, "AppointmentCard.distance"),
                            0, align);
    }
    if (location_.address.hasData()) {
      // The address leaves out its location name, so that the place is not named twice in the
      // block.
      areaColumn->addWidget(
          new ClickableAddress(location_.address,
                               {.crossAxisAlignment = centred ? CrossAxisAlignment::center : CrossAxisAlignment::start,
                                .includeLocationName = false,
                                .lineSpacing = lineSpacing,
                                .multiLine = true},
                               "Address for " + location_.name));
    }
    areaColumn->addStretch(1);
    if (centred) area->setMinimumHeight(100);
    column->addWidget(area);
    column->addStretch(1);
    return block;
  });
}

// Stacks plain text over the whole width, without pictures, contacts or distance. A tap area is
// made together with the name it shows, so a record without that name adds neither.
QWidget* AppointmentCard::narrowDetail(const TextTheme& theme) {
  const auto colors = AppConfig::colors();
  const double small = theme.bodyMedium * 0.9;
  auto* detail = new QWidget;
  detail->setObjectName("AppointmentCard.detail.narrow");
  auto* column = columnLayoutOf(detail);

  const QString providerName = textOf(appointment.providerName);
  if (!providerName.isEmpty()) {
    auto* providerRow = new QWidget;
    auto* row = rowLayoutOf(providerRow);
    row->addWidget(plainText("Provider: ", {.color = colors->cardTextColor, .fontSize = small}), 0, Qt::AlignTop);
    // The stretch gives the name all the width beside "Provider: ", and a long one wraps within it
    // instead of running under the label.
    row->addWidget(wrapped(providerName, {.color = colors->cardTextColor, .fontSize = small, .fontWeight = 700},
                           "AppointmentCard.providerName"),
                   1);
    column->addWidget(providerPart(providerRow, "Appointment History", "AppointmentCard.providerTap"));
  }

  if (!location_.name.isEmpty()) {
    column->addSpacing(8);
    column->addWidget(
        locationPart(wrapped(location_.name, {.color = colors->cardTextColor, .fontSize = small, .fontWeight = 700},
                             "AppointmentCard.locationName"),
                     "Appointment History", "AppointmentCard.locationTap"));
  }
  // Here the address stands outside the location's tap area, unlike in the other layouts, where
  // locationBlock puts it inside.
  if (location_.address.hasData()) {
    column->addWidget(new ClickableAddress(location_.address, {.includeLocationName = false, .multiLine = true},
                                           "Address for " + location_.name));
  }
  column->addSpacing(6);
  return detail;
}

// Puts the provider above the location, each as a text block with its picture at the right. The
// picture side follows the window's width through cardSize, so the row's limit below moves with
// it.
QWidget* AppointmentCard::condensedDetail(const TextTheme& theme, bool normal) {
  const auto colors = AppConfig::colors();
  const double side = cardSize.pictureSide();
  auto* detail = new QWidget;
  detail->setObjectName(normal ? "AppointmentCard.detail.normal" : "AppointmentCard.detail.normalCondensed");
  auto* column = columnLayoutOf(detail, {}, 4);
  column->setContentsMargins(20, 10, 0, 0);

  // The text may grow from 170 to 300, and the row stops at that plus the picture, so that the
  // picture stays beside the text on a broad card. The avatar's own margins take 10 of the last
  // 12. At a window width of 520 the side is 0.8 * 105 = 84 and the limit 300 + 84 + 12 = 396.
  auto part = [&](QWidget* block, QWidget* avatar) {
    auto* row = new QWidget;
    auto* layout = rowLayoutOf(row);
    block->setMinimumWidth(170);
    block->setMaximumWidth(300);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(block, 1, Qt::AlignTop);
    layout->addWidget(avatar, 0, Qt::AlignTop);
    row->setMaximumWidth(300 + static_cast<int>(std::ceil(side)) + 12);
    return row;
  };
  column->addWidget(
      providerPart(part(providerBlock(theme, colors->cardTextColor, false), doctorAvatar(appointment, side)),
                   "Appointments", "AppointmentCard.providerTap"));
  const QColor locationColor = normal ? colors->textColor : colors->cardTextColor;
  column->addWidget(
      locationPart(part(locationBlock(theme, locationColor, false, 1.4), locationAvatar(appointment, side)),
                   "Appointments", "AppointmentCard.locationTap"));
  return detail;
}

// Places the provider and the location side by side, with centred text and the picture below it,
// where the other layouts with pictures have it at the right.
QWidget* AppointmentCard::wideDetail(const TextTheme& theme) {
  const auto colors = AppConfig::colors();
  const double side = cardSize.pictureSide();
  auto* detail = new QWidget;
  detail->setObjectName("AppointmentCard.detail.wide");
  auto* row = rowLayoutOf(detail);
  row->setContentsMargins(20, 10, 0, 0);

  // Both boxes get the same fixed width and the same minimum height, so they line up however
  // little text one of them has.
  auto box = [&](QWidget* block, QWidget* avatar) {
    auto* holder = new QWidget;
    auto* column = columnLayoutOf(holder);
    column->addWidget(block);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    holder->setFixedWidth(250);
    holder->setMinimumHeight(262);
    return holder;
  };
  row->addWidget(providerPart(box(providerBlock(theme, colors->textColor, true), doctorAvatar(appointment, side)),
                              "Appointments", "AppointmentCard.providerTap"),
                 0, Qt::AlignTop);
  auto* divider = new BorderContainer(line(true, 20), "AppointmentCard.divider", {.width = 5});
  // The same minimum as the boxes beside it. Having no alignment in the row, the divider also
  // grows with it when a block needs more height.
  divider->setMinimumHeight(262);
  row->addWidget(divider);
  row->addWidget(
      locationPart(box(locationBlock(theme, colors->textColor, true, 1.4), locationAvatar(appointment, side)),
                   "Appointments", "AppointmentCard.locationTap"),
      0, Qt::AlignTop);
  // Takes the width that is left, so that the two boxes stay together at the left.
  row->addStretch(1);
  return detail;
}

QWidget* AppointmentCard::ultraWideDetail(const TextTheme& theme) {
  const auto colors = AppConfig::colors();
  const double side = cardSize.pictureSide();
  auto* detail = new QWidget;
  detail->setObjectName("AppointmentCard.detail.ultraWide");
  auto* row = rowLayoutOf(detail);
  row->setContentsMargins(20, 10, 0, 0);

  // Uses the same limits as condensedDetail. The side is often a fraction here and is rounded up,
  // so that the picture is not cut short: a width of 1000 gives 0.8 * 112 = 89.6, so the limit is
  // 300 + 90 + 12 = 402.
  auto part = [&](QWidget* block, QWidget* avatar) {
    auto* holder = new QWidget;
    auto* layout = rowLayoutOf(holder);
    block->setMinimumWidth(170);
    block->setMaximumWidth(300);
    layout->addWidget(block, 1, Qt::AlignTop);
    layout->addWidget(avatar, 0, Qt::AlignTop);
    holder->setMaximumWidth(300 + static_cast<int>(std::ceil(side)) + 12);
    return holder;
  };
  row->addWidget(providerPart(part(providerBlock(theme, colors->textColor, false), doctorAvatar(appointment, side)),
                              "Appointments", "AppointmentCard.providerTap"),
                 3, Qt::AlignTop);
  // An empty spacer that gets one share of the width against three for each part, as far as their
  // limits allow, so the parts move away from each other as the window grows.
  auto* gap = new BorderContainer(new BoxNoOp, "gap", {.height = 100});
  row->addWidget(gap, 1, Qt::AlignTop);
  row->addWidget(
      locationPart(part(locationBlock(theme, colors->textColor, false, 1.4), locationAvatar(appointment, side)),
                   "Appointments", "AppointmentCard.locationTap"),
      3, Qt::AlignTop);
  return detail;
}

// ---------------------------------------------------------------- pictures

QWidget* doctorAvatar(const PatientAppointment& appointment, double size) {
  // An unset doctor gets the picture of a default one, so that its place in the layout is filled
  // all the same.
  return avatarFor(doctorOf(appointment), size, "AppointmentCard.doctorAvatar");
}

QWidget* locationAvatar(const PatientAppointment& appointment, double size) {
  return avatarFor(locationOf(appointment), size, "AppointmentCard.locationAvatar");
}

// ---------------------------------------------------------------- follow-up buttons

QWidget* followupActions(const PatientAppointment& appointment, double windowWidth) {
  const auto when = dateOf(appointment);
  // Without a date nothing tells whether the visit is past or still to come, so no buttons are
  // offered. An empty box instead of null lets the card add the result without a check.
  if (!when) return new BoxNoOp;
  const auto colors = AppConfig::colors();
  struct Action {
    QString label;
    QString icon;
    int iconSize;
  };
  // Decided once, when the buttons are made: a card that stays open past its appointment keeps the
  // earlier pair until it is built again.
  const bool passed = DateTimeExtensions::hasPassed(*when, PatientAppointment::now());
  // Either list must hold two actions, since the layouts below take actions[0] and actions[1].
  const QList<Action> actions =
      passed ? QList<Action>{{"View After Visit Summary", "format_list_numbered", 18}, {"View Notes", "note_alt", 20}}
             : QList<Action>{{"Manage Appointment", "edit", 20}, {"Add to Calendar", "calendar_today", 18}};
  // The ID is used only in the log text, where a missing one is written as "null".
  const QString id = appointment.appointmentId.isSet() && appointment.appointmentId.get()
                         ? *appointment.appointmentId.get()
                         : QStringLiteral("null");
  const QString about = id + " with " + textOf(appointment.providerName) + " on " + dateTimeDebugText(when);

  auto makeButton = [&](const Action& action) {
    auto* button = new QPushButton(Icons::icon(action.icon, action.iconSize, Qt::white), action.label);
    button->setObjectName("FollowupButton");
    button->setIconSize(QSize(action.iconSize, action.iconSize));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(240, 18);
    button->setFlat(passed);
    // The size is given in points, so 12 pixels are converted first and written with two decimals.
    // darker(115) divides the colour's brightness by 1.15, which leaves about 87 % of it while the
    // button is pressed.
    button->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
                                  " font-size: %2pt; font-weight: 800; padding: 0 8px; }"
                                  "QPushButton:pressed { background: %3; }")
                              .arg(colors->buttonPrimaryColor.name())
                              .arg(pixelsToPoints(12), 0, 'f', 2)
                              .arg(colors->buttonPrimaryColor.darker(115).name()));
    // Only the buttons of an appointment still to come are raised by a shadow; those of a past one
    // stay flat. The button takes ownership of the effect.
    if (!passed) {
      auto* shadow = new QGraphicsDropShadowEffect(button);
      shadow->setBlurRadius(4);
      shadow->setOffset(0, 1);
      shadow->setColor(QColor(0, 0, 0, 90));
      button->setGraphicsEffect(shadow);
    }
    // The label and the description are copied into the handler, because `action` and the locals
    // here are gone by the time of a click.
    QObject::connect(button, &QPushButton::clicked, button,
                     [label = action.label, about] { clog.info(label + " clicked for " + about); });
    return button;
  };

  auto* box = new QWidget;
  box->setObjectName("FollowupActions");
  auto* column = columnLayoutOf(box);
  // Side by side the buttons need 240 + 15 + 240 = 495 pixels before margins. Windows narrower
  // than 525 therefore get them one above the other.
  if (windowWidth < 525) {
    column->setContentsMargins(20, 8, 0, 15);
    column->addWidget(line(false, 15));
    column->addSpacing(8);
    column->addWidget(makeButton(actions[0]), 0, Qt::AlignLeft);
    column->addSpacing(8);
    column->addWidget(makeButton(actions[1]), 0, Qt::AlignLeft);
  } else {
    column->setContentsMargins(0, 8, 0, 15);
    column->addWidget(line(false, 30));
    column->addSpacing(8);
    auto* buttons = new QWidget;
    auto* row = rowLayoutOf(buttons, {}, 15);
    // Equal stretches before and after the pair keep it in the middle at any width.
    row->addStretch(1);
    row->addWidget(makeButton(actions[0]));
    row->addWidget(makeButton(actions[1]));
    row->addStretch(1);
    column->addWidget(buttons);
  }
  return box;
}

// ---------------------------------------------------------------- the list

AppointmentListEntries::AppointmentListEntries(PatientAppointments appointments, double windowWidth,
                                               OpenDetail openDetail, const TextTheme& theme)
    : appointments_(std::move(appointments)),
      windowWidth_(windowWidth),
      openDetail_(std::move(openDetail)),
      theme_(theme) {
  // Read from the member, as the parameter has been moved from. Entries refer to appointments by
  // their position in this list, so it must not be reordered or shortened afterwards.
  const QList<PatientAppointment>& list = appointments_.appointments;
  // An empty list gets no entries at all, not even the gap at the end.
  if (list.isEmpty()) return;
  std::optional<int> previous;
  for (int i = 0; i < list.size(); ++i) {
    const int bucket = bucketOf(list[i]);
    // A heading comes before the first appointment and wherever the bucket changes. Nothing is
    // sorted here, so the list must arrive grouped, or a bucket gets several headings. Buckets 5,
    // 5, 7 give heading 0, card 0, card 1, heading 2, card 2 and then the closing gap.
    if (!previous || *previous != bucket) entries_.push_back({i, true});
    previous = bucket;
    entries_.push_back({i, false});
  }
  // The -1 marks the closing gap and is no position in the list, so build tests for it before it
  // looks up an appointment.
  entries_.push_back({-1, false});
}

// Makes a new widget at each call and keeps no pointer to it; it has no parent yet, so the caller
// has to place or delete it. The index counts entries, headings and the gap included, not
// appointments.
QWidget* AppointmentListEntries::build(int index) const {
  const Entry& entry = entries_.at(static_cast<size_t>(index));
  if (entry.appointment < 0) {
    auto* gap = new QWidget;
    gap->setObjectName("AppointmentListEnd");
    gap->setFixedHeight(30);
    return gap;
  }
  const PatientAppointment& appointment = appointments_.appointments[entry.appointment];
  if (!entry.heading) return new AppointmentCard(appointment, windowWidth_, openDetail_, theme_);
  auto* heading = new QWidget;
  heading->setObjectName("AppointmentWhenHeading");
  auto* layout = columnLayoutOf(heading);
  layout->setContentsMargins(4, 8, 4, 0);
  // A heading entry holds the position of the first appointment in its group, whose text speaks
  // for the whole group.
  const QString text = bucketTextOf(appointment);
  QLabel* label =
      plainText(text, {.color = AppConfig::colors()->textColor, .fontSize = theme_.bodyMedium, .fontWeight = 700},
                "AppointmentWhenHeading.text");
  layout->addWidget(label);
  heading->setAccessibleName(text);
  return heading;
}

// Builds all entries at once, in order, for a caller that does not build them on demand. The
// entries object is gone on return, so the widgets must not depend on it; a card takes its
// appointment by value.
QList<QWidget*> allAppointmentWidgets(const PatientAppointments& appointments, double windowWidth,
                                      OpenDetail openDetail, const TextTheme& theme) {
  const AppointmentListEntries entries(appointments, windowWidth, std::move(openDetail), theme);
  QList<QWidget*> widgets;
  for (int i = 0; i < entries.count(); ++i) widgets << entries.build(i);
  return widgets;
}

}  // namespace corvane
