/*
 * Builds the check box and radio rows of a filter from the values passed in, and reports clicks
 * through a callback. A click never changes what a tile shows: the control is put back to the
 * state it was built with, then the owner is told what was asked for and is expected to build the
 * tile anew.
 */
#include "filter-tiles.h"

#include "utilities/app-log.h"
#include "utilities/text-styles.h"
#include "widgets/page-parts.h"
#include "widgets/plain-text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace corvane {

namespace {

// The control's check mark, fill and focus in `color`.
void tintControl(QWidget* control, const QColor& color) {
  // Works on a copy of the control's palette and replaces one role, so its other colours stay as
  // they were.
  QPalette p = control->palette();
  p.setColor(QPalette::Highlight, color);
  control->setPalette(p);
}

}  // namespace

CheckBoxTile::CheckBoxTile(QColor color, int count, std::optional<QString> labelText,
                           std::function<void(bool)> onChanged, bool displayCounts, bool value, QWidget* labelWidget,
                           QWidget* parent)
    : QWidget(parent) {
  setObjectName("CheckBoxTile");
  if (labelWidget && !labelText) clog.info("using label widget");
  const bool announceCounts = labelText && displayCounts;
  if (!announceCounts) clog.info("displayCounts: false");
  // For the label "Cardiology" and a count of 12 this gives "Cardiology,, 12 matches". A tile
  // without a label gets no accessible name here.
  if (announceCounts)
    setAccessibleName(*labelText + ",, " + QString::number(count) + " matches");
  else if (labelText)
    setAccessibleName(*labelText);

  auto* row = rowLayoutOf(this, {}, 6);
  box_ = new QCheckBox;
  box_->setChecked(value);
  box_->setEnabled(static_cast<bool>(onChanged));
  tintControl(box_, color);
  if (onChanged) {
    // Listens to clicked, which setChecked() does not emit, so putting the box back cannot call
    // this handler again. A tile built with false reports true and shows false until it is
    // rebuilt.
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
  // Without a label nothing in the row stretches, so this keeps the box and picture at the start.
  if (!labelText) row->addStretch(1);
}

RadioButtonTile::RadioButtonTile(QString labelText, QString v, std::optional<QString> groupValue,
                                 std::function<void(std::optional<QString>)> onChanged, QColor color, QWidget* parent)
    : QWidget(parent), value(std::move(v)) {
  setObjectName("RadioButtonTile");
  setAccessibleName(labelText);
  // An empty groupValue selects no tile, not even one whose value is an empty string.
  const bool selected = groupValue && *groupValue == value;
  auto* row = rowLayoutOf(this, {}, 6);
  button_ = new QRadioButton;
  button_->setAutoExclusive(false);
  button_->setChecked(selected);
  tintControl(button_, color);
  // With the value "10", a click reports "10" while the group holds "25", and nothing while it
  // holds "10", which clears the choice.
  connect(button_, &QRadioButton::clicked, this, [this, selected, onChanged] {
    button_->setChecked(selected);  // the owner holds the group value
    if (onChanged) onChanged(selected ? std::nullopt : std::optional<QString>(value));
  });
  row->addWidget(button_, 0, Qt::AlignVCenter);
  row->addWidget(plainText(labelText, {.color = color}, "RadioButtonTile.label"), 1, Qt::AlignVCenter);
}

}  // namespace corvane
