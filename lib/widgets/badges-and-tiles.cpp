/*
 * Builds the children of each widget once, in its constructor, and paints circles by hand for the
 * badge and the bullets. The two option tiles treat a click as a request: the handler puts the
 * button back to the state the tile was built with, then tells the owner, who shows a new state by
 * building the tile again. A bullet list is a column of rows, each a painted dot beside wrapped
 * text. The round badge can also change after it is built: its circle fades from the colour on
 * screen to the new one.
 */
#include "badges-and-tiles.h"

#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/text-styles.h"
#include "widgets/common-widgets.h"
#include "widgets/icons.h"
#include "widgets/keyboard-access.h"
#include "widgets/page-parts.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <stdexcept>

namespace corvane {

namespace {

// The control's check mark, fill and focus in `color`.
void tintControl(QWidget* control, const QColor& color) {
  // Starting from the control's own palette keeps its other roles. Without a colour group,
  // setColor sets Highlight for the active, inactive and disabled states alike.
  QPalette p = control->palette();
  p.setColor(QPalette::Highlight, color);
  control->setPalette(p);
}

}  // namespace

// ---------------------------------------------------------------- RoundIcon

RoundIcon::RoundIcon(QColor backgroundColor, QString label, RoundIconOptions o, QWidget* parent)
    : QWidget(parent),
      debugLabel(std::move(label)),
      options(std::move(o)),
      target_(backgroundColor),
      shown_(backgroundColor) {
  setObjectName("RoundIcon");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The throw stays inside the callback so that guardedBuild can turn it into error content;
  // thrown outside, it would leave the constructor.
  QWidget* content = guardedBuild("RoundIcon", debugLabel, [this]() -> QWidget* {
    if (!options.text.isEmpty()) {
      return plainText(options.text, {.color = color, .fontSize = options.textSize}, "RoundIcon.text");
    }
    if (!options.icon.isEmpty()) return Icons::label(options.icon, px(options.iconSize), color);
    throw std::invalid_argument("RoundIcon requires either text or icon");
  });
  // The object name is the only sign here that the build failed. A failed badge gets no fixed
  // size, so the message is not squeezed into the circle, and paintEvent draws no circle behind
  // it.
  failed_ = content->objectName() == QLatin1String("RenderError");
  layout->addWidget(content, 0, Qt::AlignCenter);
  if (!failed_) {
    setFixedSize(px(options.circleSize), px(options.circleSize));
    // An icon's ligature name ("check", "edit") means nothing read aloud: an icon
    // badge is hidden from assistive technology until its user names it for what it
    // means (setAccessibleName), a text badge is read by its text.
    if (!options.text.isEmpty())
      setAccessibleName(options.text);
    else
      markDecorative(this);
  }
}

// Compares with the target, not the colour on screen, so asking again for the colour already being
// faded to does not restart the fade. A change during a fade starts from shown_, the mixed colour
// of that moment, so the circle does not jump.
void RoundIcon::setBackgroundColor(const QColor& color) {
  if (color == target_) return;
  target_ = color;
  if (animation_) animation_->stop();
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(200);
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // A spline curve for QEasingCurve has to end at (1, 1), which is the last point here.
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  animation->setEasingCurve(curve);
  animation->setStartValue(shown_);
  animation->setEndValue(color);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown_ = value.value<QColor>();
    update();
  });
  // DeleteWhenStopped deletes the animation both when it ends and when a later change stops it.
  // animation_ is a QPointer, so it turns null by then and the next call does not stop a deleted
  // object.
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The circle fills the whole widget, which the constructor fixed to a square. The text or icon is
// a child widget and so is painted on top.
void RoundIcon::paintEvent(QPaintEvent*) {
  if (failed_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(shown_);
  painter.drawEllipse(QRectF(rect()));
}

// ---------------------------------------------------------------- bullets

namespace {
// The dot of a bullet row. The widget is 10 wide and 14 high and the circle spans y 4 to 14, so a
// row that aligns its parts at the top still shows the dot lower, beside the first line of text.
class Bullet : public QWidget {
 public:
  explicit Bullet(QColor color) : color_(std::move(color)) {
    setFixedSize(BulletPointWidget::bulletSize, BulletPointWidget::bulletSize + 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(QRectF(0, 4, BulletPointWidget::bulletSize, BulletPointWidget::bulletSize));
  }

 private:
  QColor color_;
};
}  // namespace

// The padding is halved above and below: 2 gives 2 at the sides and 1 at top and bottom. The
// layout makes the child a child of this row, which then owns it; a null child leaves the bullet
// alone.
BulletPointWidget::BulletPointWidget(QColor color, QWidget* child, double padding, QWidget* parent)
    : QWidget(parent), bulletColor(std::move(color)) {
  setObjectName("BulletPoint");
  setAccessibleName("Bullet Point");
  auto* row = rowLayoutOf(this, QMargins(px(padding), px(padding / 2), px(padding), px(padding / 2)), 5);
  row->addWidget(new Bullet(bulletColor), 0, Qt::AlignTop);
  if (child) row->addWidget(child, 1, Qt::AlignTop);
}

// The base class is initialised before the member text, so the label is built from t before t is
// moved away.
BulletPoint::BulletPoint(QString t, std::optional<QColor> color, double padding, QWidget* parent)
    : BulletPointWidget(
          color.value_or(AppConfig::colors()->accentColor),
          wrappedPlainText(t, {.color = AppConfig::colors()->bulletTextColor, .fontSize = 12}, "BulletPoint.text"),
          padding, parent),
      text(std::move(t)) {}

// The accent colour is read once, when the list is built, and handed to every row. An empty list
// gives an empty column.
BulletList::BulletList(QStringList list, QWidget* parent) : QWidget(parent), items(std::move(list)) {
  setObjectName("BulletList");
  auto* column = columnLayoutOf(this);
  const QColor color = AppConfig::colors()->accentColor;
  for (const QString& item : items) column->addWidget(new BulletPoint(item, color, 2));
}

// ---------------------------------------------------------------- filter tiles

CheckBoxTile::CheckBoxTile(QColor color, int count, std::optional<QString> labelText,
                           std::function<void(bool)> onChanged, bool displayCounts, bool value, QWidget* labelWidget,
                           QWidget* parent)
    : QWidget(parent) {
  setObjectName("CheckBoxTile");
  if (labelWidget && !labelText) clog.info("using label widget");
  const bool announceCounts = labelText && displayCounts;
  if (!announceCounts) clog.info("displayCounts: false");
  if (announceCounts)
    setAccessibleName(*labelText + ",, " + QString::number(count) + " matches");
  else if (labelText)
    setAccessibleName(*labelText);

  auto* row = rowLayoutOf(this, {}, 6);
  box_ = new QCheckBox;
  box_->setChecked(value);
  // An empty onChanged turns the box off, and no click handler is connected below.
  box_->setEnabled(static_cast<bool>(onChanged));
  tintControl(box_, color);
  if (onChanged) {
    // By the time clicked arrives Qt has already toggled the box, so checked is the wanted state.
    // With value false, a click gives checked true, the box goes back to false and the owner is
    // told true. setChecked does not emit clicked, so the reset does not call this handler again,
    // and it comes first because the owner may replace the tile in onChanged.
    connect(box_, &QCheckBox::clicked, this, [this, onChanged, value](bool checked) {
      box_->setChecked(value);  // the owner holds the state and builds the tile again
      onChanged(checked);
    });
  }
  row->addWidget(box_, 0, Qt::AlignVCenter);
  if (labelWidget) row->addWidget(labelWidget, 0, Qt::AlignVCenter);
  if (labelText) {
    TextStyle style{.color = color};
    style.ellipsis = true;
    row->addWidget(plainText(*labelText, style, "CheckBoxTile.label"), 1, Qt::AlignVCenter);
  }
  if (displayCounts)
    row->addWidget(plainText(" - (" + QString::number(count) + ")", {.color = color}, "CheckBoxTile.count"), 0,
                   Qt::AlignVCenter);
  // The label normally takes the spare width; without one, the stretch does, keeping the box and
  // the picture together at the start of the row.
  if (!labelText) row->addStretch(1);
}

RadioButtonTile::RadioButtonTile(QString labelText, QString v, std::optional<QString> groupValue,
                                 std::function<void(std::optional<QString>)> onChanged, QColor color, QWidget* parent)
    : QWidget(parent), value(std::move(v)) {
  setObjectName("RadioButtonTile");
  setAccessibleName(labelText);
  const bool selected = groupValue && *groupValue == value;
  auto* row = rowLayoutOf(this, {}, 6);
  button_ = new QRadioButton;
  // Auto-exclusive radio buttons under one parent uncheck each other, and the checked one refuses
  // to be unchecked. Here groupValue alone decides what is selected.
  button_->setAutoExclusive(false);
  button_->setChecked(selected);
  tintControl(button_, color);
  // selected is the state at build time, not the one Qt has just toggled to. For value "a", a
  // click reports "a" when groupValue is "b" or absent, and nothing chosen when groupValue is "a".
  connect(button_, &QRadioButton::clicked, this, [this, selected, onChanged] {
    button_->setChecked(selected);  // the owner holds the group value
    if (onChanged) onChanged(selected ? std::nullopt : std::optional<QString>(value));
  });
  row->addWidget(button_, 0, Qt::AlignVCenter);
  row->addWidget(plainText(labelText, {.color = color}, "RadioButtonTile.label"), 1, Qt::AlignVCenter);
}

}  // namespace corvane
