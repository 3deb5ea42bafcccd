/*
 * Builds two cards for a doctor in their constructors and passes the choice on when one is tapped.
 * DoctorCard takes its column and middle layouts from buildListCard and adds most rows only where
 * the doctor has data for them; its click signal leads to open(), which logs and then calls the
 * callback, if there is one. DoctorAtLocationCard gives fill() to the base class's build() and
 * supplies the record and the log line through overrides. Both read the record from their own
 * member, which must be set before any row is built.
 */
#include "doctor-card.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/clickable-address.h"
#include "widgets/icons.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"
#include "widgets/result-card-parts.h"
#include "widgets/section-headings.h"
#include "widgets/svg-picture.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace corvane {

namespace {

const TextTheme& theme() { return TextTheme::standard(); }

}  // namespace

// ---------------------------------------------------------------- DoctorCard

DoctorCard::DoctorCard(Doctor doctor, QString returnLabel_, OpenDetail openDetail, std::optional<ImageSource> logo,
                       QWidget* parent)
    : DashboardCard(parent),
      returnLabel(std::move(returnLabel_)),
      doctor_(std::move(doctor)),
      openDetail_(std::move(openDetail)) {
  // The constructor's parameter has been moved from by now, so everything below, the label helpers
  // included, reads doctor_.
  const auto colors = AppConfig::colors();
  const ListCardParts parts =
      buildListCard(this, QStringLiteral("DoctorCard"), doctor_, semanticsLabelString(),
                    "Tap to view details for " + doctor_.wholeName + ".", colors->cardTextStyle(), colors->textColor);
  connect(this, &DashboardCard::clicked, this, &DoctorCard::open);
  QVBoxLayout* column = parts.column;
  QVBoxLayout* middle = parts.middle;

  // Middle: care team, name, marker, specialties, address.
  const double title = 0.9 * theme().titleMedium;
  if (doctor_.onMyCareteam) {
    auto* careTeam = new QWidget;
    careTeam->setObjectName("DoctorCard.careTeam");
    careTeam->setAccessibleName("Doctor " + doctor_.wholeName + " is a provider on my care team.");
    auto* line = rowLayoutOf(careTeam, {}, 4);
    line->addWidget(plainText(QStringLiteral("On My Care Team"),
                              TextStyle{.color = colors->primaryColor, .fontSize = title, .fontWeight = 700}));
    // The heart is red at half opacity, whatever the palette in use.
    QColor heart(Qt::red);
    heart.setAlphaF(0.5);
    line->addWidget(new GlyphIcon(QStringLiteral("favorite"), 16, heart));
    line->addStretch(1);
    middle->addWidget(careTeam);
  }
  QLabel* name = plainText(doctor_.wholeName,
                           TextStyle{.color = colors->cardTextColor,
                                     .fontSize = title,
                                     .fontWeight = 500,
                                     .fontFamilies = QStringList{QStringLiteral("Roboto")},
                                     .height = 1.2},
                           "DoctorCard.name");
  name->setWordWrap(true);
  middle->addWidget(name);
  // Both conditions are needed: the flag says the marker applies to this doctor, and logo may be
  // empty, in which case there is no path to read.
  if (doctor_.usesHealthSystemsEmr && logo) {
    auto* marker = new SvgPicture(logo->path);
    marker->setObjectName("DoctorCard.inNetwork");
    marker->setHeightOnly(20);
    middle->addWidget(marker, 0, Qt::AlignLeft);
  }
  if (doctor_.hasSpecialties()) {
    QLabel* specialties =
        plainText(doctor_.specialtiesString(), SpecialtyServiceStyle(theme()), "DoctorCard.specialties");
    specialties->setWordWrap(true);
    specialties->setAccessibleName("Doctor " + doctor_.wholeName + " specializes in " + doctor_.specialtiesString());
    middle->addWidget(specialties);
  }
  // An address that is present but holds no data gets no row either, the same as none at all.
  if (doctor_.address && doctor_.address->hasData()) {
    auto* address = new ClickableAddress(*doctor_.address, {}, "Primary address for " + doctor_.wholeName);
    address->setObjectName("DoctorCard.address");
    middle->addWidget(address);
  }
  // The stretch takes up spare height, so the rows above stay together at the top when the card is
  // taller than they need.
  middle->addStretch(1);

  // The chips and the soonest appointment go into column, not middle, so they are not confined to
  // the layout that holds the name and address.
  if (doctor_.hasChips()) {
    column->addWidget(cardChipRow(chipLabels(), QStringLiteral("DoctorCard.indicators"), semanticsLabelOffers()));
  }
  if (doctor_.hasSoonestAvailable()) {
    const QString soonest = doctor_.soonestPST();
    QLabel* line = plainText("Soonest Available: " + soonest, colors->cardTextStyle(), "DoctorCard.soonest");
    line->setWordWrap(true);
    line->setContentsMargins(10, 0, 0, 0);
    line->setAccessibleName("Doctor " + doctor_.wholeName + " has soonest available appointment on " + soonest);
    column->addWidget(line);
  }
}

QString DoctorCard::semanticsLabelString() const {
  return "Doctor " + doctor_.wholeName + ", " + spokenDistance(doctor_.distanceMiles) + " miles away";
}

QString DoctorCard::semanticsLabelOffers() const {
  // Each part brings its own trailing ", ", and the last one is cut off by chop(2). With new
  // patients and video visits set, "new patient scheduling, video visits, " becomes "new patient
  // scheduling, video visits". The early return keeps a doctor without offers from being announced
  // as "offers" followed by nothing.
  QString offers;
  if (doctor_.acceptNewPatients) offers += "new patient scheduling, ";
  if (doctor_.openScheduling) offers += "online scheduling, ";
  if (doctor_.videoVisits) offers += "video visits, ";
  if (offers.isEmpty()) return {};
  offers.chop(2);
  return "Doctor " + doctor_.wholeName + " offers " + offers;
}

QStringList DoctorCard::chipLabels() const {
  // Tests the same three flags in the same order as semanticsLabelOffers(), so the chips on screen
  // and the spoken sentence agree. A new chip needs a line in both.
  QStringList labels;
  if (doctor_.acceptNewPatients) labels << QStringLiteral("Accepts New Patients");
  if (doctor_.openScheduling) labels << QStringLiteral("Open Scheduling");
  if (doctor_.videoVisits) labels << QStringLiteral("Video Visits");
  return labels;
}

void DoctorCard::open() {
  clog.info("Selected doctor: " + doctor_.providerId + ": " + doctor_.wholeName);
  // Without a callback the tap is still logged and nothing opens.
  if (openDetail_) openDetail_(this, doctor_, QStringLiteral("Matches"));
}

// ---------------------------------------------------------------- DoctorAtLocationCard

DoctorAtLocationCard::DoctorAtLocationCard(LocationProvider provider, QString returnLabel, OpenDetail openDetail,
                                           CompactCardLook look, QWidget* parent)
    : CompactRecordCard(QStringLiteral("DoctorAtLocationCard"), std::move(returnLabel), std::move(openDetail), look,
                        parent),
      provider_(std::move(provider)) {
  // Called here and not from the base constructor because fill() reads provider_, which is only
  // set once the base has been constructed.
  build(QStringLiteral("Error in DoctorAtLocationCard.build: "), [this](QHBoxLayout* row) { fill(row); });
}

void DoctorAtLocationCard::fill(QHBoxLayout* row) {
  // The name is dereferenced just below, so a missing one has to stop the build at this point.
  if (!provider_.name.wholeName) throw std::invalid_argument("the provider has no whole name");
  // The heading first: a name it refuses fails here, before anything is laid out.
  auto* heading = new SectionHeading(QStringLiteral("DoctorAtLocationCard.name"), *provider_.name.wholeName,
                                     SectionHeadingOptions{.fontSize = 13, .overflow = TextOverflow::ellipsis});

  const CardColumn left = cardAvatarColumn(QStringLiteral("DoctorAtLocationCard.avatar"), 70, 0, provider_, 50);
  left.layout->addStretch(1);
  row->addWidget(left.widget);

  auto* middle = new QWidget;
  middle->setObjectName("DoctorAtLocationCard.nameSpecialties");
  auto* middleLayout = new QVBoxLayout(middle);
  middleLayout->setContentsMargins(0, namePadding(), 0, 0);
  middleLayout->setSpacing(2);
  middleLayout->addWidget(heading);
  // The style is a local copy, so cutting the text with an ellipsis affects this row alone;
  // DoctorCard wraps its specialties instead.
  TextStyle specialtiesStyle = SpecialtyServiceStyle(theme());
  specialtiesStyle.ellipsis = true;
  QLabel* specialties = plainText(provider_.specialtiesString(), specialtiesStyle, "DoctorAtLocationCard.specialties");
  specialties->setAccessibleName("Specialties: " + provider_.specialtiesString());
  middleLayout->addWidget(specialties);
  middleLayout->addStretch(1);
  // The stretch factor of 1 gives the text the width left over beside the avatar column.
  row->addWidget(middle, 1);
}

QString DoctorAtLocationCard::selectedLogLine() const {
  // A missing id or name becomes empty text, so the line can always be put together: with neither
  // it reads "Selected doctor: : ".
  return "Selected doctor: " + provider_.providerId.value_or(QString()) + ": " +
         provider_.name.wholeName.value_or(QString());
}

}  // namespace corvane
