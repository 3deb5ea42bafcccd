#pragma once

#include <QColor>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace corvane {

class CodeFindController;

// How the find panel looks; the defaults are the inspector's.
struct CodeFindPanelSettings {
  QMargins margin{0, 0, 10, 0};                               // outside the panel
  QColor optionColor = QColor::fromRgba(0xFF4D4D4D);          // an option toggle that is off
  QColor optionSelectedColor = QColor::fromRgba(0xFF2196F3);  // one that is on (blue)
  int iconSize = 16;
  double inputFontSize = 13;
  double resultFontSize = 12;
  QColor resultColor = QColor::fromRgba(0x99FFFFFF);  // white at 60 %
  QColor iconColor = QColor::fromRgba(0x99FFFFFF);
  QMargins fieldPadding{5, 2, 5, 3};  // 5 left and right, 2.5 top and bottom
  // The text fields: filled, a square black outline 1 wide, text inset 5 left and right.
  QColor fieldFillColor = QColor::fromRgba(0xFFE6E0E9);
  QColor fieldTextColor = QColor::fromRgba(0xFF1D1B20);
  QColor fieldBorderColor = QColor::fromRgba(0xFF000000);
  int fieldContentInset = 5;
};

// The find-and-replace bar of a code editor. It shows its find controller's state and
// calls the controller's operations; it keeps no state of its own and is brought up to
// date whenever the controller changes. Closed, it takes no space.
class CodeFindPanelView : public QWidget {
  Q_OBJECT
 public:
  using Settings = CodeFindPanelSettings;

  static constexpr int rowHeight = 36;
  static constexpr int stripWidth = 360;
  static constexpr double fieldBoxWidth = stripWidth / 1.75;  // 205.71428571428572
  static constexpr int optionsInset = 45;                     // room kept at the find field's right end
  static constexpr double optionWidth = 22.5;
  static constexpr int buttonSize = 30;

  explicit CodeFindPanelView(CodeFindController* findController, Settings settings = {}, QWidget* parent = nullptr);

  CodeFindController* findController() const { return findController_; }
  const Settings& settings() const { return settings_; }

  // 0 while find is closed, else 72 with replace and 36 without, plus the margin's height.
  int preferredHeight() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The match counter: "none" without matches, else the current match from 1, "/", the count.
  QString resultText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* fieldBox(QLineEdit* field, int extraRightInset);
  QLabel* optionToggle(const QString& label, const QString& objectName, const QString& spokenName,
                       void (CodeFindController::*toggle)());
  QToolButton* button(const QString& icon, const QString& tooltip, const QString& objectName,
                      void (CodeFindController::*action)());
  void refresh();

  QPointer<CodeFindController> findController_;
  QHash<QObject*, void (CodeFindController::*)()> toggleActions_;
  Settings settings_;
  QWidget* strip_;
  QWidget* replaceRow_;
  QLineEdit* findInput_;
  QLineEdit* replaceInput_;
  QLabel* caseToggle_;
  QLabel* regexToggle_;
  QLabel* counter_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* close_;
  QToolButton* replace_;
  QToolButton* replaceAll_;
};

}  // namespace corvane
