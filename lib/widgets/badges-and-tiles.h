#pragma once

// Small content components: a round badge, bullet rows and the option rows of the
// filter dialogs. They keep no state of their own: the screen that shows them holds
// the values and builds them again when a value changes.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QRadioButton;
class QVariantAnimation;

namespace corvane {

struct RoundIconOptions {
  double circleSize = 24;
  QString icon;  // a Material icon name
  double iconSize = 20;
  QString text;  // shown instead of the icon when given
  double textSize = 12;
};

// A circle in `backgroundColor` with a white icon or short text in its middle (the
// text wins). A text badge is read by its text; an icon badge is hidden from
// assistive technology unless given an accessible name for what it means. A change
// of the circle's colour is animated over 200 ms. Without text
// and icon the build-failure convention shows its render-error text instead
// ("RoundIcon requires either text or icon").
class RoundIcon : public QWidget {
  Q_OBJECT
 public:
  RoundIcon(QColor backgroundColor, QString debugLabel, RoundIconOptions options = {}, QWidget* parent = nullptr);

  const QString debugLabel;
  const RoundIconOptions options;
  const QColor color = QColor(Qt::white);

  QColor backgroundColor() const { return target_; }
  // The colour drawn now (between the old and the new one while it changes).
  QColor shownColor() const { return shown_; }
  void setBackgroundColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor target_;
  QColor shown_;
  QPointer<QVariantAnimation> animation_;
  bool failed_ = false;
};

// A bullet (a filled circle 10 across, 4 below the top) and, 5 to its right, the
// child; announced as "Bullet Point".
class BulletPointWidget : public QWidget {
  Q_OBJECT
 public:
  BulletPointWidget(QColor bulletColor, QWidget* child, double padding = 0, QWidget* parent = nullptr);
  static constexpr int bulletSize = 10;
  const QColor bulletColor;
};

// A bullet row of text in the palette's bullet text colour at size 12; the bullet in
// the palette's accent colour unless given.
class BulletPoint : public BulletPointWidget {
  Q_OBJECT
 public:
  explicit BulletPoint(QString text, std::optional<QColor> bulletColor = std::nullopt, double padding = 0,
                       QWidget* parent = nullptr);
  const QString text;
};

// A column of bullet rows, one per item, in order.
class BulletList : public QWidget {
  Q_OBJECT
 public:
  explicit BulletList(QStringList items, QWidget* parent = nullptr);
  const QStringList items;
};

// A filter option: a check box, an optional picture, the label and, when counts are
// shown, " - (" + count + ")". Announced as label + ",, " + count + " matches" when
// it has a label and shows counts. Without `onChanged` the box is disabled.
class CheckBoxTile : public QWidget {
  Q_OBJECT
 public:
  CheckBoxTile(QColor color, int count, std::optional<QString> labelText, std::function<void(bool)> onChanged,
               bool displayCounts, bool value, QWidget* labelWidget = nullptr, QWidget* parent = nullptr);
  QCheckBox* checkBox() const { return box_; }

 private:
  QCheckBox* box_;
};

// A radio option, selected when `value` equals `groupValue`. Tapping it reports its
// value; tapping it again while selected reports none.
class RadioButtonTile : public QWidget {
  Q_OBJECT
 public:
  RadioButtonTile(QString labelText, QString value, std::optional<QString> groupValue,
                  std::function<void(std::optional<QString>)> onChanged, QColor color, QWidget* parent = nullptr);
  QRadioButton* button() const { return button_; }
  const QString value;

 private:
  QRadioButton* button_;
};

}  // namespace corvane
