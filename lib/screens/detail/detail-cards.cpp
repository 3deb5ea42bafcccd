#include "detail-cards.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "webContext.h"
#include "widgets/cards.h"
#include "widgets/clickableAddress.h"
#include "widgets/common-widgets.h"
#include "widgets/icons.h"
#include "widgets/small-widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace corvane {

namespace {

QCoro::Task<void> awaitLaunch(QCoro::Task<void> launch) {
  try {
    co_await std::move(launch);
  } catch (const std::exception& e) {
    clog.exceptionError("Error launching detail: " + errorText(e), e, StackTrace::current());
  }
}

QVBoxLayout* column(QWidget* widget, int spacing = 0) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// The arrow at a card's right: 40 wide, 20 below the top.
QWidget* forwardArrow(const QColor& color) {
  auto* box = new QWidget;
  box->setFixedWidth(40);
  auto* layout = column(box);
  layout->addSpacing(20);
  QLabel* arrow = Icons::label("arrow_forward_ios", 16, color);
  arrow->setObjectName("ForwardArrow");
  layout->addWidget(arrow, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return box;
}

std::unique_ptr<DashboardCard> cardFrame(const QString& name) {
  auto card = std::make_unique<DashboardCard>();
  card->setObjectName(name);
  card->setCardStyle(AppConfig::colors()->cardBackgroundColor, QColor(), 8);
  card->setTappable(true);
  card->setCursor(Qt::PointingHandCursor);
  card->setFocusPolicy(Qt::TabFocus);
  return card;
}

}  // namespace

void openDetailPage(QWidget* context, const SearchBase& record, const QString& returnLabel) {
  awaitLaunch(webContext().launchDetail(context, record, returnLabel));
}

QString oneDecimal(double miles) { return QString::number(miles, 'f', 1); }

QString distanceText(double miles) { return miles == 0.0 ? QString() : oneDecimal(miles) + " mi"; }

// ---------------------------------------------------------------- DetailStarRatingBar

DetailStarRatingBar::DetailStarRatingBar(double rating, int starSize, QWidget* parent)
    : QWidget(parent), rating_(rating), starSize_(starSize) {
  setObjectName("StarRating");
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (int i = 0; i < 5; ++i) {
    auto* star = new QLabel;
    star->setObjectName("Star");
    star->setFixedSize(starSize_, starSize_);
    stars_ << star;
    row->addWidget(star);
  }
  refresh();
}

QStringList DetailStarRatingBar::starIcons() const {
  QStringList icons;
  for (int i = 0; i < 5; ++i) {
    const double filled = rating_ - i;
    icons << (filled >= 0.75 ? "star" : filled >= 0.25 ? "star_half" : "star_border");
  }
  return icons;
}

void DetailStarRatingBar::setRating(double rating) {
  rating_ = rating;
  refresh();
}

void DetailStarRatingBar::refresh() {
  const QColor amber = AppConfig::colors()->ratingStarColor;
  const QStringList icons = starIcons();
  for (int i = 0; i < stars_.size(); ++i) {
    stars_[i]->setFont(Icons::font(starSize_));
    stars_[i]->setText(icons[i]);
    QPalette p = stars_[i]->palette();
    p.setColor(QPalette::WindowText, amber);
    stars_[i]->setPalette(p);
  }
  setAccessibleName(QStringLiteral("Rating %1 of 5").arg(rating_));
}

void DetailStarRatingBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || starSize_ <= 0) return QWidget::mouseReleaseEvent(event);
  const double x = std::clamp(event->position().x(), 0.0, 5.0 * starSize_ - 0.01);
  const int index = static_cast<int>(x / starSize_);
  const bool half = x - index * starSize_ < starSize_ / 2.0;
  setRating(index + (half ? 0.5 : 1.0));
  clog.info("Rating updated to " + QString::number(rating_));
}

// ---------------------------------------------------------------- DetailLocationForDoctorCard

DetailLocationForDoctorCard::DetailLocationForDoctorCard(DoctorLocation record, QString label, QWidget* parent)
    : QWidget(parent), doctorLocation(std::move(record)), returnLabel(std::move(label)) {
  setObjectName("DetailLocationForDoctorCard");
  auto* outer = column(this);
  try {
    const auto colors = AppConfig::colors();
    const QString name = locationName();
    // The heading needs a name: without one the card shows nothing.
    std::unique_ptr<SectionHeading> heading(new SectionHeading("DetailLocationForDoctorCard.locationName", name,
                                       {.fontSize = 13, .overflow = TextOverflow::ellipsis}));
    std::unique_ptr<DashboardCard> card = cardFrame("DetailLocationForDoctorCard.card");
    auto* row = new QHBoxLayout(card.get());
    row->setContentsMargins(6, 6, 0, 6);
    row->setSpacing(0);

    auto* left = new QWidget;
    left->setObjectName("DetailLocationForDoctorCard.avatar");
    left->setFixedWidth(80);
    auto* leftColumn = column(left, 2);
    leftColumn->addWidget(new SquareAvatar(doctorLocation.profileImage(), 60), 0, Qt::AlignHCenter);
    QLabel* distance =
        plainText(distanceText(doctorLocation.distanceMiles), {.color = colors->textColor, .fontSize = 12},
                  "DetailLocationForDoctorCard.distance");
    distance->setAlignment(Qt::AlignHCenter);
    leftColumn->addWidget(distance);
    leftColumn->addStretch(1);
    row->addWidget(left);

    auto* middle = new QWidget;
    middle->setObjectName("DetailLocationForDoctorCard.nameAddress");
    auto* middleColumn = column(middle);
    middleColumn->addSpacing(10 + namePadding());
    middleColumn->addWidget(heading.release());
    middleColumn->addWidget(
        new ClickableAddress(doctorLocation.address, {.padding = 0}, "Address for " + name));
    middleColumn->addStretch(1);
    row->addWidget(middle, 1);
    row->addWidget(forwardArrow(colors->cardTextColor));

    setAccessibleName(name + ", " + oneDecimal(doctorLocation.distanceMiles) + " miles away.");
    connect(card.get(), &DashboardCard::clicked, this, &DetailLocationForDoctorCard::tap);
    outer->addWidget(card.release());
    built_ = true;
  } catch (const std::exception& e) {
    clog.exceptionError("Error in LocationForDoctor.build(context): " + errorText(e), e, StackTrace::current());
    setFixedHeight(0);
  }
}

QString DetailLocationForDoctorCard::locationName() const { return doctorLocation.address.locationName.value_or(QString()); }

int DetailLocationForDoctorCard::namePadding() const { return doctorLocation.hasLocationNameAndAddress() ? 2 : 15; }

void DetailLocationForDoctorCard::tap() {
  clog.info("Selected location: " + doctorLocation.locationId.value_or(QString()) + ": " + locationName());
  openDetailPage(this, doctorLocation, returnLabel);
}

// ---------------------------------------------------------------- DetailDoctorAtLocationCard

DetailDoctorAtLocationCard::DetailDoctorAtLocationCard(LocationProvider record, QString label, QWidget* parent)
    : QWidget(parent), locationDoctor(std::move(record)), returnLabel(std::move(label)) {
  setObjectName("DetailDoctorAtLocationCard");
  auto* outer = column(this);
  try {
    const auto colors = AppConfig::colors();
    const QString name = locationDoctor.name.wholeName.value_or(QString());
    std::unique_ptr<SectionHeading> heading(new SectionHeading("DetailDoctorAtLocationCard.name", name,
                                       {.fontSize = 13, .overflow = TextOverflow::ellipsis}));
    std::unique_ptr<DashboardCard> card = cardFrame("DetailDoctorAtLocationCard.card");
    auto* row = new QHBoxLayout(card.get());
    row->setContentsMargins(6, 6, 0, 6);
    row->setSpacing(0);

    auto* left = new QWidget;
    left->setObjectName("DetailDoctorAtLocationCard.avatar");
    left->setFixedWidth(70);
    auto* leftColumn = column(left);
    leftColumn->addWidget(new SquareAvatar(locationDoctor.profileImage(), 50), 0, Qt::AlignHCenter);
    leftColumn->addStretch(1);
    row->addWidget(left);

    auto* middle = new QWidget;
    middle->setObjectName("DetailDoctorAtLocationCard.nameSpecialties");
    auto* middleColumn = column(middle, 2);
    middleColumn->addSpacing(namePadding());
    middleColumn->addWidget(heading.release());
    TextStyle specialtyStyle = SpecialtyServiceStyle();
    specialtyStyle.ellipsis = true;
    QLabel* specialties = plainText(locationDoctor.specialtiesString(), specialtyStyle, "DetailDoctorAtLocationCard.specialties");
    specialties->setAccessibleName("Specialties: " + locationDoctor.specialtiesString());
    middleColumn->addWidget(specialties);
    middleColumn->addStretch(1);
    row->addWidget(middle, 1);
    row->addWidget(forwardArrow(colors->cardTextColor));

    connect(card.get(), &DashboardCard::clicked, this, &DetailDoctorAtLocationCard::tap);
    outer->addWidget(card.release());
    built_ = true;
  } catch (const std::exception& e) {
    clog.exceptionError("Error in DetailDoctorAtLocationCard.build: " + errorText(e), e, StackTrace::current());
    setFixedHeight(0);
  }
}

int DetailDoctorAtLocationCard::namePadding() const { return locationDoctor.hasSpecialties() ? 4 : 15; }

void DetailDoctorAtLocationCard::tap() {
  const QString name = locationDoctor.name.wholeName.value_or(QString());
  clog.info("Selected doctor: " + locationDoctor.providerId.value_or(QString()) + ": " + name);
  openDetailPage(this, locationDoctor, returnLabel);
}

}  // namespace corvane
