/*
 * Builds the pieces that result cards are put together from, and the compact card. buildListCard()
 * lays out the fixed parts of a list card and hands back two layouts for the caller to fill, while
 * CompactRecordCard::build() lets a callback fill its row and catches what that throws. The star
 * bar keeps its own rating; keepCardState() ties it to state held outside the card, first putting
 * the saved rating back and then reporting taps. Taps and keys on a compact card end in open(),
 * which does nothing until build() has succeeded.
 */
#include "result-card-parts.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "widgets/avatars.h"
#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/indicator-chip.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

QString cardDistanceText(double distanceMiles) {
  // Only an exact zero gives no text: 0.04 still reads "0.0 mi".
  if (distanceMiles == 0.0) return {};
  return spokenDistance(distanceMiles) + " mi";
}

QString spokenDistance(double distanceMiles) { return QString::number(distanceMiles, 'f', 1); }

// ---------------------------------------------------------------- StarRatingBar

StarRatingBar::StarRatingBar(double rating, int starSize, const QColor& color, QWidget* parent)
    : QWidget(parent), starSize_(std::max(0, starSize)), color_(color) {
  setObjectName("StarRatingBar");
  setCursor(Qt::PointingHandCursor);
  // A tap sets the rating: announced as an adjustable control, not as a container.
  setAccessibleRole(this, QAccessible::Slider);
  // sizeHint() needs starSize_, which the initialiser list has already raised to at least 0.
  setFixedSize(sizeHint());
  setRating(rating);
}

void StarRatingBar::setRating(double rating) {
  // Doubling, rounding and halving gives half steps: 3.7 becomes 7.4, then 7, then 3.5; 3.75
  // becomes 7.5, then 8, then 4. No signal is sent from here, so a rating set by code is not taken
  // for a tap.
  rating_ = std::round(rating * 2) / 2;
  setAccessibleName(QStringLiteral("Rating %1 of 5").arg(rating_));
  update();
}

QSize StarRatingBar::sizeHint() const { return QSize(starSize_ * 5, starSize_); }

// For a rating of 3.5 the first three stars are full, the fourth is half (3.5 is below 4 but
// reaches 3.5) and the fifth is a border.
QStringList StarRatingBar::starIcons() const {
  QStringList icons;
  for (int i = 0; i < 5; ++i) {
    if (rating_ >= i + 1)
      icons << QStringLiteral("star");
    else if (rating_ >= i + 0.5)
      icons << QStringLiteral("star_half");
    else
      icons << QStringLiteral("star_border");
  }
  return icons;
}

void StarRatingBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color_);
  // The icon names are drawn as text in the icon font, which shows each as one picture; each gets
  // a square cell starSize_ wide, the same grid the tap handler divides by.
  painter.setFont(Icons::font(starSize_));
  const QStringList icons = starIcons();
  for (int i = 0; i < icons.size(); ++i)
    painter.drawText(QRect(i * starSize_, 0, starSize_, starSize_), Qt::AlignCenter, icons[i]);
}

void StarRatingBar::mousePressEvent(QMouseEvent* event) {
  // Taken here, so the tappable card under the stars is not pressed (it would stay
  // drawn pressed: the release below never reaches it).
  if (event->button() != Qt::LeftButton || starSize_ <= 0) return QWidget::mousePressEvent(event);
  event->accept();
}

void StarRatingBar::mouseReleaseEvent(QMouseEvent* event) {
  // Size 0 is turned away here because the position is divided by starSize_ below.
  if (event->button() != Qt::LeftButton || starSize_ <= 0) return QWidget::mouseReleaseEvent(event);
  event->accept();
  if (!rect().contains(event->position().toPoint())) return;  // dragged off the stars: no tap
  const double x = event->position().x();
  // With stars 15 wide, a tap at x = 52 falls in star 3 (52 / 15 = 3.47), 7 in from its left edge
  // at 45; 7 is less than 7.5, so the rating becomes 3.5. At x = 54 it would be 4. The lowest
  // rating a tap can set is 0.5.
  const int star = std::clamp(static_cast<int>(x / starSize_), 0, 4);
  const bool leftHalf = x - star * starSize_ < starSize_ / 2.0;
  setRating(star + (leftHalf ? 0.5 : 1.0));
  clog.info("Rating updated to " + QString::number(rating_));
  // Sent after setRating(), so a receiver that asks the bar for its rating gets the new one.
  emit ratingTapped(rating_);
}

// The stars are looked up by object name at any depth of the card, so that name must stay as the
// StarRatingBar constructor sets it. A card without stars is left as it is.
void keepCardState(QWidget* card, const ResultCardState& state,
                   const std::function<void(const ResultCardState&)>& changed) {
  if (!card) return;
  auto* stars = card->findChild<StarRatingBar*>(QStringLiteral("StarRatingBar"));
  if (!stars) return;
  // Restored before the connection is made, and only when a rating was saved; otherwise the
  // record's own rating stays on show.
  if (state.rating) stars->setRating(*state.rating);
  if (!changed) return;
  // The stars are the connection's context, so it ends when they are deleted. The lambda holds its
  // own copy of `changed`, as the reference would not outlive this call.
  QObject::connect(stars, &StarRatingBar::ratingTapped, stars,
                   [changed](double rating) { changed(ResultCardState{.rating = rating}); });
}

// ---------------------------------------------------------------- icons

GlyphIcon::GlyphIcon(QString name_, int size, const QColor& color_, QWidget* parent)
    : QWidget(parent), name(std::move(name_)), color(color_), size_(size) {
  setObjectName("GlyphIcon");
  setFixedSize(size, size);
  // Beside the text it stands for: hidden from assistive technology.
  markDecorative(this);
}

void GlyphIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color);
  painter.setFont(Icons::font(size_));
  painter.drawText(rect(), Qt::AlignCenter, name);
}

GlyphIcon* cardForwardArrow(int size, const QColor& color, QWidget* parent) {
  auto* arrow = new GlyphIcon(QStringLiteral("arrow_forward_ios"), size, color, parent);
  // Replaces the "GlyphIcon" name given by the constructor, so arrows can be told from other
  // glyphs.
  arrow->setObjectName("ForwardArrow");
  return arrow;
}

QWidget* cardArrowColumn(int size, const QColor& color) {
  // Made without a parent: the layout the caller adds it to takes it over. The stretch at the end
  // takes up the spare height, so the arrow stays near the top of a tall card.
  auto* box = new QWidget;
  box->setFixedWidth(40);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 20, 0, 0);
  layout->addWidget(cardForwardArrow(size, color), 0, Qt::AlignHCenter | Qt::AlignTop);
  layout->addStretch(1);
  return box;
}

// ---------------------------------------------------------------- list cards

CardColumn cardAvatarColumn(const QString& objectName, int width, int spacing, const SearchBase& record,
                            double avatarSize) {
  CardColumn column;
  // No parent yet: the widget belongs to the caller until it is added to a layout, and its
  // children go with it.
  column.widget = new QWidget;
  column.widget->setObjectName(objectName);
  column.widget->setFixedWidth(width);
  column.layout = new QVBoxLayout(column.widget);
  column.layout->setContentsMargins(0, 0, 0, 0);
  column.layout->setSpacing(spacing);
  column.layout->addWidget(
      new SquareAvatar(record.profileImage(), avatarSize, nullptr, record.defaultProfileSvg().path), 0,
      Qt::AlignHCenter);
  return column;
}

QLabel* cardDistanceLabel(double distanceMiles, const TextStyle& style, const QString& objectName) {
  QLabel* distance = plainText(cardDistanceText(distanceMiles), style, objectName);
  distance->setAlignment(Qt::AlignHCenter);
  return distance;
}

QWidget* cardChipRow(const QStringList& labels, const QString& objectName, const QString& spoken) {
  auto* row = new QWidget;
  row->setObjectName(objectName);
  row->setAccessibleName(spoken);
  auto* layout = rowLayoutOf(row, QMargins(10, 0, 0, 0));
  for (const QString& label : labels) layout->addWidget(new IndicatorChip(label));
  // Takes the spare width, so the chips stay together at the left; with no labels the row holds
  // nothing else.
  layout->addStretch(1);
  return row;
}

ListCardParts buildListCard(DashboardCard* card, const QString& cardName, const SearchBase& record,
                            const QString& spoken, const QString& hint, const TextStyle& distanceStyle,
                            const QColor& arrowColor) {
  const auto colors = AppConfig::colors();
  card->setObjectName(cardName);
  card->setCardStyle(colors->cardBackgroundColor, QColor(), 8);
  card->setTappable(true);
  card->setAccessibleName(spoken);
  card->setAccessibleDescription(hint);

  ListCardParts parts;
  // The card must not have a layout yet, since Qt does not replace a widget's existing one.
  parts.column = new QVBoxLayout(card);
  // No margin at the left, where the avatar is centred in its own column of 100.
  parts.column->setContentsMargins(0, 8, 8, 8);
  parts.column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  parts.column->addLayout(row);

  // Left: avatar, stars, distance; spoken as the card's summary.
  const CardColumn left = cardAvatarColumn(cardName + ".avatar", 100, 4, record, 68);
  left.widget->setAccessibleName(spoken);
  // Either the rating or its average can be missing; then the distance moves up under the avatar.
  if (record.rating && record.rating->average) {
    left.layout->addWidget(new StarRatingBar(*record.rating->average, 15, colors->ratingStarColor), 0,
                           Qt::AlignHCenter);
  }
  left.layout->addWidget(cardDistanceLabel(record.distanceMiles, distanceStyle, cardName + ".distance"));
  left.layout->addStretch(1);
  row->addWidget(left.widget, 0, Qt::AlignTop);

  parts.middle = new QVBoxLayout;
  parts.middle->setContentsMargins(0, 3, 0, 0);
  parts.middle->setSpacing(3);
  // The only part of the row with a stretch factor, so it gets the width that the fixed columns
  // leave: in a card 360 wide, 360 - 8 - 100 - 40 = 212.
  row->addLayout(parts.middle, 1);
  row->addWidget(cardArrowColumn(20, arrowColor));
  // Both layouts belong to the card; the caller fills them but must not delete them.
  return parts;
}

// ---------------------------------------------------------------- CompactRecordCard

CompactRecordCard::CompactRecordCard(const QString& cardName, QString label, OpenDetail openDetail,
                                     CompactCardLook look_, QWidget* parent)
    : QWidget(parent), returnLabel(std::move(label)), look(look_), openDetail_(std::move(openDetail)) {
  setObjectName(cardName);
  columnLayoutOf(this);  // build() adds the card to it
}

// The derived class has to call this, as the constructor leaves the layout empty. `fill` runs
// before the arrow is added, so what it adds stands to the arrow's left.
void CompactRecordCard::build(const QString& failureText, const std::function<void(QHBoxLayout*)>& fill) {
  // Has no parent until the layout takes it near the end, so a throw before that leaves it for the
  // catch block to delete, together with whatever `fill` had put in its row.
  QWidget* frame = nullptr;
  try {
    if (look.onCard) {
      auto* card = new DashboardCard;
      card->setObjectName(objectName() + ".card");
      card->setCardStyle(AppConfig::colors()->cardBackgroundColor, QColor(), 8);
      card->setTappable(true);
      // On a filled card the inner card reports the tap; the bare row has no such card and handles
      // its own mouse release.
      connect(card, &DashboardCard::clicked, this, &CompactRecordCard::open);
      frame = card;
    } else {
      frame = new QWidget;
    }
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(look.onCard ? QMargins(6, 6, 0, 6) : QMargins());
    row->setSpacing(0);
    fill(row);
    row->addWidget(cardArrowColumn(16, AppConfig::colors()->cardTextColor));
    layout()->addWidget(frame);
    // Set only once the frame is in place; after a failure it stays false and open() returns at
    // once, whichever way it is reached.
    built_ = true;
    if (!look.onCard) {
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::TabFocus);
      setAccessibleRole(this, QAccessible::Button);
    }
  } catch (const std::exception& e) {
    delete frame;
    clog.exceptionError(failureText + errorText(e), e, StackTrace::current());
    setFixedSize(0, 0);
  }
}

void CompactRecordCard::open() {
  if (!built_) return;
  clog.info(selectedLogLine());
  // The choice is logged even when no function was given to open the detail page.
  if (openDetail_) openDetail_(this, record(), returnLabel);
}

void CompactRecordCard::mouseReleaseEvent(QMouseEvent* event) {
  // On a card the card takes the taps; the space around it does not.
  if (!look.onCard && isTapRelease(this, event)) {
    open();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void CompactRecordCard::keyPressEvent(QKeyEvent* event) {
  if (isActivationKey(event)) {
    // Repeats from a held key are swallowed, so one long press opens the page once.
    if (!event->isAutoRepeat()) open();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace corvane
