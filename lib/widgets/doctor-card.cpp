#include "doctor-card.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/clickableAddress.h"
#include "widgets/common-widgets.h"
#include "widgets/icons.h"
#include "widgets/result-card-parts.h"
#include "widgets/small-widgets.h"
#include "widgets/svg-picture.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace corvane {

namespace {

const TextTheme& theme() { return TextTheme::standard(); }

// A row of chips that wraps nothing: the three or five chips fit a card's width.
QWidget* chipRow(const QStringList& labels, const QString& objectName, const QString& spoken) {
  auto* row = new QWidget;
  row->setObjectName(objectName);
  row->setAccessibleName(spoken);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (const QString& label : labels) layout->addWidget(new IndicatorChip(label));
  layout->addStretch(1);
  return row;
}

}  // namespace

// ---------------------------------------------------------------- DoctorCard

DoctorCard::DoctorCard(Doctor doctor, QString returnLabel_, OpenDetail openDetail, std::optional<ImageSource> logo,
                       QWidget* parent)
    : DashboardCard(parent), returnLabel(std::move(returnLabel_)), doctor_(std::move(doctor)),
      openDetail_(std::move(openDetail)) {
  const auto colors = AppConfig::colors();
  setObjectName("DoctorCard");
  setCardStyle(colors->cardBackgroundColor, QColor(), 8);
  setTappable(true);
  setAccessibleName(semanticsLabelString());
  setAccessibleDescription("Tap to view details for " + doctor_.wholeName + ".");
  connect(this, &DashboardCard::clicked, this, &DoctorCard::open);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 8, 8);
  column->setSpacing(6);

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  column->addLayout(row);

  // Left: avatar, stars, distance; spoken as the card's summary.
  auto* left = new QWidget;
  left->setObjectName("DoctorCard.avatar");
  left->setAccessibleName(semanticsLabelString());
  left->setFixedWidth(100);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(4);
  leftColumn->addWidget(new SquareAvatar(doctor_.profileImage(), 68, nullptr, doctor_.defaultProfileSvg().path), 0,
                        Qt::AlignHCenter);
  if (doctor_.rating && doctor_.rating->average) {
    leftColumn->addWidget(new StarRatingBar(*doctor_.rating->average, 15, colors->ratingStarColor), 0,
                          Qt::AlignHCenter);
  }
  QLabel* distance = plainText(cardDistanceText(doctor_.distanceMiles), colors->cardTextStyle(), "DoctorCard.distance");
  distance->setAlignment(Qt::AlignHCenter);
  leftColumn->addWidget(distance);
  leftColumn->addStretch(1);
  row->addWidget(left, 0, Qt::AlignTop);

  // Middle: care team, name, marker, specialties, address.
  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(0, 3, 0, 0);
  middle->setSpacing(3);
  const double title = 0.9 * theme().titleMedium;
  if (doctor_.onMyCareteam) {
    auto* careTeam = new QWidget;
    careTeam->setObjectName("DoctorCard.careTeam");
    careTeam->setAccessibleName("Doctor " + doctor_.wholeName + " is a provider on my care team.");
    auto* line = new QHBoxLayout(careTeam);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(plainText(QStringLiteral("On My Care Team"),
                              TextStyle{.color = colors->primaryColor, .fontSize = title, .fontWeight = 700}));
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
  if (doctor_.usesHealthSystemsEmr && logo) {
    auto* marker = new SvgPicture(logo->path);
    marker->setObjectName("DoctorCard.inNetwork");
    marker->setHeightOnly(20);
    middle->addWidget(marker, 0, Qt::AlignLeft);
  }
  if (doctor_.hasSpecialties()) {
    QLabel* specialties = plainText(doctor_.specialtiesString(), SpecialtyServiceStyle(theme()), "DoctorCard.specialties");
    specialties->setWordWrap(true);
    specialties->setAccessibleName("Doctor " + doctor_.wholeName + " specializes in " + doctor_.specialtiesString());
    middle->addWidget(specialties);
  }
  if (doctor_.address && doctor_.address->hasData()) {
    auto* address = new ClickableAddress(*doctor_.address, {}, "Primary address for " + doctor_.wholeName);
    address->setObjectName("DoctorCard.address");
    middle->addWidget(address);
  }
  middle->addStretch(1);
  row->addLayout(middle, 1);

  auto* arrowBox = new QWidget;
  arrowBox->setFixedWidth(40);
  auto* arrowLayout = new QVBoxLayout(arrowBox);
  arrowLayout->setContentsMargins(0, 20, 0, 0);
  arrowLayout->addWidget(cardForwardArrow(20, colors->textColor), 0, Qt::AlignHCenter | Qt::AlignTop);
  arrowLayout->addStretch(1);
  row->addWidget(arrowBox);

  if (doctor_.hasChips()) {
    auto* chips = chipRow(chipLabels(), QStringLiteral("DoctorCard.indicators"), semanticsLabelOffers());
    chips->setContentsMargins(10, 0, 0, 0);
    column->addWidget(chips);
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
  QString offers;
  if (doctor_.acceptNewPatients) offers += "new patient scheduling, ";
  if (doctor_.openScheduling) offers += "online scheduling, ";
  if (doctor_.videoVisits) offers += "video visits, ";
  if (offers.isEmpty()) return {};
  offers.chop(2);
  return "Doctor " + doctor_.wholeName + " offers " + offers;
}

QStringList DoctorCard::chipLabels() const {
  QStringList labels;
  if (doctor_.acceptNewPatients) labels << QStringLiteral("Accepts New Patients");
  if (doctor_.openScheduling) labels << QStringLiteral("Open Scheduling");
  if (doctor_.videoVisits) labels << QStringLiteral("Video Visits");
  return labels;
}

void DoctorCard::open() {
  clog.info("Selected doctor: " + doctor_.providerId + ": " + doctor_.wholeName);
  if (openDetail_) openDetail_(this, doctor_, QStringLiteral("Matches"));
}

// ---------------------------------------------------------------- DoctorAtLocationCard

DoctorAtLocationCard::DoctorAtLocationCard(LocationProvider provider, QString returnLabel_, OpenDetail openDetail,
                                           QWidget* parent)
    : QWidget(parent), returnLabel(std::move(returnLabel_)), provider_(std::move(provider)),
      openDetail_(std::move(openDetail)) {
  setObjectName("DoctorAtLocationCard");
  try {
    build();
    built_ = true;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  } catch (const std::exception& e) {
    clog.exceptionError("Error in DoctorAtLocationCard.build: " + errorText(e), e, StackTrace::current());
    delete layout();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    setFixedSize(0, 0);
  }
}

void DoctorAtLocationCard::build() {
  const auto colors = AppConfig::colors();
  if (!provider_.name.wholeName) throw std::invalid_argument("the provider has no whole name");
  const QString wholeName = *provider_.name.wholeName;
  auto* heading = new SectionHeading(QStringLiteral("DoctorAtLocationCard.name"), wholeName,
                                     SectionHeadingOptions{.fontSize = 13, .overflow = TextOverflow::ellipsis});

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* left = new QWidget;
  left->setFixedWidth(70);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(new SquareAvatar(provider_.profileImage(), 50, nullptr, provider_.defaultProfileSvg().path), 0,
                        Qt::AlignHCenter | Qt::AlignTop);
  row->addWidget(left, 0, Qt::AlignTop);

  auto* middle = new QWidget;
  middle->setObjectName("DoctorAtLocationCard.nameSpecialties");
  auto* middleLayout = new QVBoxLayout(middle);
  middleLayout->setContentsMargins(0, namePadding(), 0, 0);
  middleLayout->setSpacing(2);
  middleLayout->addWidget(heading);
  TextStyle specialtiesStyle = SpecialtyServiceStyle(theme());
  specialtiesStyle.ellipsis = true;
  QLabel* specialties = plainText(provider_.specialtiesString(), specialtiesStyle, "DoctorAtLocationCard.specialties");
  middleLayout->addWidget(specialties);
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

void DoctorAtLocationCard::open() {
  if (!built_) return;
  clog.info("Selected doctor: " + provider_.providerId.value_or(QString()) + ": " +
            provider_.name.wholeName.value_or(QString()));
  if (openDetail_) openDetail_(this, provider_, returnLabel);
}

void DoctorAtLocationCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    open();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void DoctorAtLocationCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    open();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace corvane
