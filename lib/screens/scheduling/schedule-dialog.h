#pragma once

// The booking dialog of the scheduling page: it posts the appointment of the page's
// choices once, shows its progress and then the outcome. It cannot be dismissed
// while the post runs.

#include "models/schedule-selections-model.h"
#include "utilities/app-config.h"
#include "utilities/text-styles.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

namespace corvane {

// Posts the appointment of the selections; true when it was booked. Never throws.
using SaveAppointment = std::function<QCoro::Task<bool>(ScheduleSelections)>;

class ScheduleDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Outcome { saving, scheduled, failed };
  ScheduleDialog(ScheduleSelections selections, TextStyle textStyle, TextStyle boldTextStyle, SaveAppointment save,
                 QWidget* parent = nullptr);

  const ScheduleSelections selections;
  const TextStyle textStyle;
  const TextStyle boldTextStyle;

  // 500 by 420, or 0.9 times the window's width when the window is 500 wide or less.
  static QSize boxSize(double windowWidth);
  // The box: rounded by 10, a faint shadow (spread 1, blur 10) around it.
  static BoxDecoration boxDecoration();
  // The room the shadow takes around the box; the dialog is the box grown by it.
  static QMargins shadowMargins();
  // The box inside the dialog.
  QRect boxRect() const;

  Outcome outcome() const { return outcome_; }

  // Ignored while the post runs.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* dialogContent();
  void showContent();
  QCoro::Task<void> runSave();

  SaveAppointment save_;
  Outcome outcome_ = Outcome::saving;
  int saveCount_ = 0;
  QPointer<QWidget> content_;
  QPointer<QWidget> host_;  // the window the box follows

  void fitToWindow();
};

}  // namespace corvane
