#pragma once

// The state behind the scheduling page's six steps: the patient's choices, which steps
// are shown and in which state, and the appointment the booking posts. Pure state: every
// change of a choice arrives as a ScheduleSelectionUpdates and clears the later choices
// it invalidates.

#include "models/patient-model.h"
#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace corvane {

// The six steps, in page order.
enum class ScheduleStepType { doctor, location, specialty, visitType, timeSlot, scheduleAppointment };
// "ScheduleStepType.doctor", ...
QString toString(ScheduleStepType type);

enum class ScheduleStepState { open, complete, disabled };
// "ScheduleStepState.open", ...
QString toString(ScheduleStepState state);

// One step of the page. There are exactly six, one per type, shared process-wide
// (ScheduleStep::doctor ... ScheduleStep::scheduleAppointment); steps compare by
// identity.
class ScheduleStep {
 public:
  static const ScheduleStep doctor;
  static const ScheduleStep location;
  static const ScheduleStep specialty;
  static const ScheduleStep visitType;
  static const ScheduleStep timeSlot;
  static const ScheduleStep scheduleAppointment;

  // The six in page order.
  static QList<const ScheduleStep*> values();
  static const ScheduleStep& of(ScheduleStepType type);

  const int index;
  const ScheduleStepType type;

  // The comparison of the two indexes (negative, 0 or positive).
  int compareTo(const ScheduleStep& other) const { return index - other.index; }
  // The step n places later (earlier for a negative n); the step itself when that is
  // outside the six.
  const ScheduleStep& operator+(int n) const;
  const ScheduleStep& operator-(int n) const { return *this + (-n); }
  bool operator==(const ScheduleStep& other) const { return this == &other; }

  ScheduleStep(const ScheduleStep&) = delete;
  ScheduleStep& operator=(const ScheduleStep&) = delete;

 private:
  constexpr ScheduleStep(int index, ScheduleStepType type) : index(index), type(type) {}
};

// What the round badge in front of a step's header shows. The screen draws it; the
// disabled background is the palette's disabled colour.
struct ScheduleStepBadge {
  enum class Content { checkMark, edit, number };

  static constexpr quint32 stepGreen = 0xFF4CAF50;
  static constexpr int circleSize = 18;
  static constexpr int iconSize = 13;
  static constexpr int textSize = 11;

  ScheduleStepState state;
  Content content;
  // ARGB; none for the palette's disabled colour.
  std::optional<quint32> background;
  // The step's number (1 to 6) for a disabled step, else "".
  QString text;
  QString debugLabel;
};

// One partial change of the choices; an absent field leaves that choice alone. Made
// with designated initialisers: ScheduleSelectionUpdates{.visitType = v, .offstage = true}.
// Applying an update may fill in its specialty, so an update is applied once.
struct ScheduleSelectionUpdates {
  ProviderSchedulePtr schedule;
  std::shared_ptr<const Doctor> doctor;
  ScheduleDepartmentPtr department;
  ScheduleSpecialtyPtr specialty;
  ScheduleVisitTypePtr visitType;
  ScheduleTimeSlotPtr timeSlot;
  std::optional<bool> offstage;
  std::optional<QDate> focusedDay;  // a calendar day of the zone "PST"

  // The present fields: "schedule", "doctor", "department", "specialty", "visitType",
  // "timeSlot", "offstage", "focusDate".
  Json toJson() const;
  // The same keys with short values: "{department: 1 Main St, offstage: true}".
  QString toString() const;
};

// A choice is missing, or the appointment cannot be built from the choices.
class ScheduleSelectionError : public std::runtime_error {
 public:
  explicit ScheduleSelectionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The patient's choices on the scheduling page.
class ScheduleSelections {
 public:
  explicit ScheduleSelections(std::shared_ptr<const Doctor> originalDoctor);

  // The doctor the page was opened for.
  const std::shared_ptr<const Doctor>& originalDoctor() const { return originalDoctor_; }
  const std::shared_ptr<const Doctor>& doctor() const { return doctor_; }
  // The practising location of the appointment (the chosen department's).
  const std::optional<DoctorLocation>& location() const { return location_; }
  const ProviderSchedulePtr& schedule() const { return schedule_; }
  const ScheduleDepartmentPtr& department() const { return department_; }
  const ScheduleSpecialtyPtr& specialty() const { return specialty_; }
  const ScheduleVisitTypePtr& visitType() const { return visitType_; }
  const ScheduleTimeSlotPtr& timeSlot() const { return timeSlot_; }
  // The booked flag: absent at first, false after every change of a choice.
  std::optional<bool> isScheduled() const { return isScheduled_; }
  std::optional<QDate> focusedDay() const { return focusedDay_; }
  // The page's measuring flag; true at first.
  bool offstage() const { return offstage_; }

  // Written directly by the page: the measuring flag, the first day in focus, and the
  // booked flag once a booking went through.
  void setOffstage(bool offstage) { offstage_ = offstage; }
  void setFocusedDay(std::optional<QDate> day) { focusedDay_ = day; }
  void setScheduled(bool scheduled) { isScheduled_ = scheduled; }

  // Applies one change in the fixed order offstage, schedule, doctor, department,
  // specialty, visit type, focused day, time slot; each changed choice clears the
  // choices after it. A slot that is not in the future at `now` is not taken. A
  // failure (a doctor without a primary location, a department without its bound
  // location) is logged as "Error updating selections"; what was applied stays.
  void updateSelections(ScheduleSelectionUpdates updates, const QDateTime& now);
  void updateSelections(ScheduleSelectionUpdates updates) {
    updateSelections(std::move(updates), ScheduleClock::now());
  }

  // Whether the page shows the step's header and body.
  bool canDisplayStep(const ScheduleStep& step) const;
  ScheduleStepState stepState(const ScheduleStep& step) const;
  ScheduleStepBadge stateBadge(const ScheduleStep& step) const;

  // The appointment for the chosen slot. Fails with ScheduleSelectionError:
  // "Missing required selections" while a choice is missing; "Error creating
  // appointment: " + why when a required value is absent or the slot is no longer
  // in the future at `now` (logged as "Error creating appointment").
  PatientAppointment appointment(const QDateTime& now) const;
  PatientAppointment appointment() const { return appointment(ScheduleClock::now()); }

 private:
  bool allChosen() const;

  std::shared_ptr<const Doctor> originalDoctor_;
  std::shared_ptr<const Doctor> doctor_;
  std::optional<DoctorLocation> location_;
  ProviderSchedulePtr schedule_;
  ScheduleDepartmentPtr department_;
  ScheduleSpecialtyPtr specialty_;
  ScheduleVisitTypePtr visitType_;
  ScheduleTimeSlotPtr timeSlot_;
  std::optional<bool> isScheduled_;
  std::optional<QDate> focusedDay_;
  bool offstage_ = true;
};

}  // namespace corvane
