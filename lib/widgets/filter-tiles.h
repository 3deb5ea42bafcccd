#pragma once

// The option rows of the filter dialogs. They keep no state of their own: the screen
// that shows them holds the values and builds them again when a value changes.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QRadioButton;

namespace corvane {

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
