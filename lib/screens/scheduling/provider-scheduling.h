#pragma once

// The scheduling page: a patient books an appointment with one doctor in six steps
// (provider, location, specialty, visit type, date and time, confirmation), each a
// section with a pinned header in a measured scroll view. Every choice goes through
// setSelections(); the selections clear the later choices a change invalidates, and
// the page builds again.

#include "models/provider-schedule-model.h"
#include "models/schedule-selections-model.h"
#include "models/search-doctors-model.h"
#include "schedule-dialog.h"
#include "time-slot-views.h"
#include "utilities/text-styles.h"
#include "widgets/layout-measuring.h"
#include "widgets/screen.h"
#include "widgets/view-layout.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QAbstractButton;
class QToolButton;

namespace corvane {

// The page's sections: the six steps, each a header and a body. The time-slot step
// keys parts of its body too; they are inside "body.timeSlot" and not added again.
class ProviderSchedulingHeightsCalculator : public StandardHeightsCalculator {
 public:
  ProviderSchedulingHeightsCalculator();
};

// The scheduling pages' app bar, 56 high: "Schedule an appointment" centred, the
// close button at the right.
QWidget* schedulingAppBar(QToolButton* close);

class ProviderScheduling : public Screen {
  Q_OBJECT
 public:
  // The window width above which the time-slot step lays the calendar and the day's
  // times side by side.
  static constexpr double narrowLayoutMaxWidth = 540;
  // The width of one column of the narrow layout's grid of times.
  static constexpr double gridColumnWidth = 104;

  // The doctor must be the one the schedule was read with (its departments are bound
  // to the doctor's practising locations). `save` posts a booking (the patient
  // service when none is given).
  ProviderScheduling(ProviderScheduleResponse scheduleResponse, Doctor doctor, SaveAppointment save = {},
                     QWidget* parent = nullptr);
  ~ProviderScheduling() override;

  const std::shared_ptr<const Doctor>& doctor() const { return doctor_; }
  const ProviderScheduleResponse& scheduleResponse() const { return scheduleResponse_; }
  // The response's schedule; throws std::logic_error when it has none.
  const ProviderSchedule& schedule() const;
  const ScheduleSelections& selections() const { return selections_; }
  ProviderSchedulingHeightsCalculator& heightsCalculator() const { return *heights_; }
  // The step list of the present build.
  MultiItemView* stepList() const { return stepList_; }

  // The one entry point of every choice: applies the update and builds the page
  // again. While the page is building, the update takes effect for the rest of that
  // build and causes no further build.
  void setSelections(ScheduleSelectionUpdates updates);

  // The step headers' texts as the present choices give them.
  QString headerText(const ScheduleStep& step) const;

  // ---- the JSON inspector
  // "Scheduling Data for " + the doctor's whole name.
  QString inspectorTitle() const;
  // The schedule response as JSON.
  Json inspectorData() const;
  // Reads a schedule response edited in the inspector and starts over with it. A
  // document the reader refuses is thrown back and changes nothing.
  void setScheduleFromJson(const Json& map);

  // ---- layout of the time-slot step
  static bool isWideLayout(double windowWidth) { return windowWidth > narrowLayoutMaxWidth; }
  // Whole grid columns at the window width (0 when not even one fits).
  static int gridColumns(double windowWidth);

  // ---- the booking
  // Builds the appointment of the selections and posts it through the patient
  // service; true when the back end took it. Never throws: a failure is logged
  // ("Error saving appointment") and gives false.
  static QCoro::Task<bool> saveAppointment(ScheduleSelections selections);
  // A booking is under way (from the press of "Schedule Appointment" until the
  // patient's appointments and care team are reloaded).
  bool isBooking() const { return booking_; }
  // The booking dialog while it is open.
  ScheduleDialog* scheduleDialog() const { return dialog_; }

 signals:
  // The step list was measured and jumped to its end.
  void layoutSettled();
  // A booking ended (the dialog closed and the reloads are done); true when booked.
  void bookingFinished(bool scheduled);

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Styles {
    TextStyle stepTextStyle;
    TextStyle stepBoldTextStyle;
    TextStyle choiceCardTextStyle;
    TextStyle selectedSlotTextStyle;
  };
  // What a resize must build again for: the layout kind and the grid's columns.
  struct BuildKey {
    bool wide;
    int columns;
    bool operator==(const BuildKey&) const = default;
  };
  static BuildKey keyFor(double windowWidth);

  QWidget* buildAppBar();
  QWidget* buildSteps();
  QWidget* buildStepBody(const ScheduleStep& step);
  // Chooses the single choice of the location, specialty and visit-type steps.
  void preselectSingleChoices();

  // The provider step.
  QWidget* displayProvider();
  QWidget* providerCard(const ProviderSchedule& schedule, const Doctor& doctor);
  // The location, specialty and visit-type steps. Each is a choice step: a line of
  // text when there is nothing to choose, the only choice's card (chosen at once)
  // when there is one, else a drop-down of every choice's card.
  struct ChoiceStep {
    QString section;    // the step's names: section + ".none", section + ".dropdown"
    QString box;        // the name of the box round the step
    QString singleBox;  // when set, the only card sits in a box of this name, itemHeight high
    QString noneText;
    QString hint;  // the closed drop-down's text while nothing is chosen
    int itemHeight = 48;
    int iconSize = 24;
  };
  // `field` is the selection the step chooses.
  template <typename T>
  QWidget* choiceStep(const ChoiceStep& step, QList<std::shared_ptr<T>> choices, std::shared_ptr<T> chosen,
                      std::function<QWidget*(const QColor&, const std::type_identity_t<T>&)> card,
                      std::shared_ptr<T> ScheduleSelectionUpdates::*field);
  QWidget* selectDepartment();
  QWidget* departmentCard(const QColor& color, const ScheduleDepartment& department);
  // The doctor's location with `locationId` (the last of a repeated ID), looked up in
  // constant time, for the card of each department.
  std::optional<DoctorLocation> doctorLocation(const QString& locationId);
  QWidget* selectSpecialty(const TextStyle& cardStyle);
  QWidget* specialtyCard(const QColor& color, const ScheduleSpecialty& specialty, const TextStyle& style);
  QWidget* selectVisitType(const TextStyle& cardStyle);
  QWidget* visitTypeCard(const QColor& color, const TextStyle& style, const ScheduleVisitType& visitType);
  // The date-and-time step.
  QWidget* selectTimeSlot();
  QWidget* bcWrapper(QWidget* column);
  QWidget* timeSlotCard(const ScheduleTimeSlot& slot, const TextStyle& style);
  QWidget* timeSlotCell(const ScheduleTimeSlotPtr& slot, bool padded);
  // The confirmation step and the booking.
  QWidget* confirmAndSchedule();
  // "Schedule Appointment": opens the booking dialog; once it has closed, the
  // patient's appointments and care team are reloaded (finishBooking).
  void scheduleAppointment();
  QCoro::Task<void> finishBooking(bool scheduled);

  // Builds the page again with the keyboard on the widget of the same name as before
  // (or on the one named `key`): a choice leaves the focus where it was made.
  void rebuildKeepingFocus(const QString& key = {});
  QString focusKey() const;
  void restoreFocus();
  void settleLayout();
  void scrollToBottom();
  void closePage();
  QDate scheduleToday() const;

  std::shared_ptr<const Doctor> doctor_;
  std::optional<QHash<QString, qsizetype>> locationsById_;  // the doctor's locations, made on first use
  ProviderScheduleResponse scheduleResponse_;
  ScheduleSelections selections_;
  std::shared_ptr<ProviderSchedulingHeightsCalculator> heights_;
  // The body is one scroll view of the sections (its view type is sliverList); the
  // screen itself does not scroll.
  const MultiViewScrollType _scrollType = MultiViewScrollType::scrollBodySlivers;
  SaveAppointment save_;
  Styles styles_;
  QPointer<MultiItemView> stepList_;
  QPointer<TimeSlotCalendar> calendar_;
  QPointer<QAbstractButton> bookingButton_;
  QPointer<ScheduleDialog> dialog_;
  std::optional<BuildKey> builtKey_;
  bool building_ = false;
  bool booking_ = false;
  // The name of the widget that takes the keyboard once the page is built again.
  QString keepFocus_;
};

}  // namespace corvane
