/*
 * Keeps the choices made on the way to booking a visit and derives from them what each step of the
 * page shows and, at the end, the appointment to send. Changes arrive as a set of optional fields
 * in updateSelections, which applies them from the widest choice to the narrowest and clears what
 * no longer fits. The step methods only read the current choices, and the badge is built from the
 * step state. An appointment can be made once every choice is in place and the slot still lies far
 * enough ahead of the `now` passed in.
 */
#include "schedule-selections-model.h"

#include "utilities/app-log.h"
#include "utilities/extensions.h"

#include <QStringList>
#include <QTime>

namespace corvane {

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------

QString toString(ScheduleStepType type) {
  // There is no default case, so a compiler that checks switches can point out an enumerator added
  // without its text. The return after the switch covers a value that no case lists.
  switch (type) {
    case ScheduleStepType::doctor:
      return QStringLiteral("ScheduleStepType.doctor");
    case ScheduleStepType::location:
      return QStringLiteral("ScheduleStepType.location");
    case ScheduleStepType::specialty:
      return QStringLiteral("ScheduleStepType.specialty");
    case ScheduleStepType::visitType:
      return QStringLiteral("ScheduleStepType.visitType");
    case ScheduleStepType::timeSlot:
      return QStringLiteral("ScheduleStepType.timeSlot");
    case ScheduleStepType::scheduleAppointment:
      return QStringLiteral("ScheduleStepType.scheduleAppointment");
  }
  return QStringLiteral("ScheduleStepType.unknown");
}

QString toString(ScheduleStepState state) {
  switch (state) {
    case ScheduleStepState::open:
      return QStringLiteral("ScheduleStepState.open");
    case ScheduleStepState::complete:
      return QStringLiteral("ScheduleStepState.complete");
    case ScheduleStepState::disabled:
      return QStringLiteral("ScheduleStepState.disabled");
  }
  return QStringLiteral("ScheduleStepState.unknown");
}

// The numbers are the positions in values(), and operator+ counts on that. A new step needs its
// index, its place in values() and its enumerator all in the same order.
const ScheduleStep ScheduleStep::doctor{0, ScheduleStepType::doctor};
const ScheduleStep ScheduleStep::location{1, ScheduleStepType::location};
const ScheduleStep ScheduleStep::specialty{2, ScheduleStepType::specialty};
const ScheduleStep ScheduleStep::visitType{3, ScheduleStepType::visitType};
const ScheduleStep ScheduleStep::timeSlot{4, ScheduleStepType::timeSlot};
const ScheduleStep ScheduleStep::scheduleAppointment{5, ScheduleStepType::scheduleAppointment};

// Points at the static steps themselves, so the pointers remain valid after the list is gone.
QList<const ScheduleStep*> ScheduleStep::values() {
  return {&doctor, &location, &specialty, &visitType, &timeSlot, &scheduleAppointment};
}

// Uses the enumerator's number as a position in values(), so both must keep the same order.
const ScheduleStep& ScheduleStep::of(ScheduleStepType type) { return *values().at(static_cast<int>(type)); }

// Moves `n` steps on, or back when `n` is negative. A target outside the list gives the same step
// again, not the nearest end: location (1) + 2 is visitType (3), while timeSlot (4) + 3 stays
// timeSlot.
const ScheduleStep& ScheduleStep::operator+(int n) const {
  const QList<const ScheduleStep*> all = values();
  // Added in 64 bits, so that an extreme `n` cannot overflow before the range check.
  const qint64 target = qint64(index) + n;
  if (target < 0 || target >= all.size()) return *this;
  return *all.at(static_cast<qsizetype>(target));
}

// ---------------------------------------------------------------------------
// Updates
// ---------------------------------------------------------------------------

namespace {

// A focused day is only a date; its midnight in the display zone gives the formatter a point in
// time to write.
QDateTime startOfScheduleDay(const QDate& day) { return QDateTime(day, QTime(0, 0), displayZone()); }

QString orNull(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }

}  // namespace

// Writes only the fields that the update carries, so a missing key means "not part of this
// update", not "cleared".
Json ScheduleSelectionUpdates::toJson() const {
  Json j = Json::object();
  if (schedule) j["schedule"] = schedule->toJson();
  if (doctor) j["doctor"] = doctor->toJson();
  if (department) j["department"] = department->toJson();
  if (specialty) j["specialty"] = specialty->toJson();
  if (visitType) j["visitType"] = visitType->toJson();
  if (timeSlot) j["timeSlot"] = timeSlot->toJson();
  // The test is for presence, so an explicit false is written too.
  if (offstage) j["offstage"] = *offstage;
  if (focusedDay)
    j["focusDate"] = DateTimeExtensions::toSchedulingFormat(startOfScheduleDay(*focusedDay)).toStdString();
  return j;
}

QString ScheduleSelectionUpdates::toString() const {
  QStringList entries;
  if (schedule) entries << "schedule: " + schedule->name;
  // When the doctor has a name record, its whole name is used even if unset, which shows as
  // "null"; the doctor's own wholeName serves only when there is no such record.
  if (doctor) entries << "doctor: " + (doctor->name ? orNull(doctor->name->wholeName) : doctor->wholeName);
  if (department) entries << "department: " + orNull(department->address.address);
  if (specialty) entries << "specialty: " + specialty->epicSpecialtyName;
  if (visitType) entries << "visitType: " + visitType->epicVisitTypeName;
  if (timeSlot) entries << "timeSlot: " + DateTimeExtensions::toSchedulingFormat(timeSlot->scheduleTime());
  if (offstage) entries << QStringLiteral("offstage: ") + (*offstage ? "true" : "false");
  if (focusedDay) entries << "focusDate: " + DateTimeExtensions::toSchedulingFormat(startOfScheduleDay(*focusedDay));
  return "{" + entries.join(QStringLiteral(", ")) + "}";
}

// ---------------------------------------------------------------------------
// Selections
// ---------------------------------------------------------------------------

ScheduleSelections::ScheduleSelections(std::shared_ptr<const Doctor> originalDoctor)
    : originalDoctor_(std::move(originalDoctor)) {
  // Tests the member, because the parameter has already been moved from. With this check, later
  // code can fall back on the original doctor without testing for null.
  if (!originalDoctor_) throw std::invalid_argument("ScheduleSelections needs the doctor the page was opened for");
}

// Taken by value because the department step may fill in the specialty. Records are compared by
// pointer: passing the chosen one again changes nothing, while an equal but newly read one counts
// as a new choice and clears the narrower ones.
void ScheduleSelections::updateSelections(ScheduleSelectionUpdates updates, const QDateTime& now) {
  try {
    // The fields go from the widest choice to the narrowest: each one clears the
    // choices that depend on it, so one update that carries several fields ends with
    // all of them in place rather than cleared by a wider one applied later.
    if (updates.offstage && *updates.offstage != offstage_) offstage_ = *updates.offstage;

    // A new schedule belongs to the doctor the page was opened for; every choice made
    // for the one before is void.
    if (updates.schedule && updates.schedule != schedule_) {
      doctor_ = originalDoctor_;
      schedule_ = updates.schedule;
      department_.reset();
      location_.reset();
      specialty_.reset();
      visitType_.reset();
      timeSlot_.reset();
      isScheduled_ = false;
    }

    // Another doctor is booked at its primary location; the schedule loaded for the
    // previous doctor does not apply to it.
    if (updates.doctor && updates.doctor != doctor_) {
      // Looked up before anything is assigned, so a doctor without a primary location leaves the
      // present doctor and choices as they were.
      const std::optional<DoctorLocation>& primary = updates.doctor->location();
      if (!primary) throw std::runtime_error("The doctor has no primary location");
      doctor_ = updates.doctor;
      location_ = *primary;
      schedule_.reset();
      department_.reset();
      specialty_.reset();
      visitType_.reset();
      timeSlot_.reset();
      isScheduled_ = false;
    }

    // A department fixes the location. When it offers a single specialty there is
    // nothing to ask, so that one is taken as if chosen.
    if (updates.department && updates.department != department_) {
      // Checked before the first assignment, for the same reason. The binding is made by
      // ProviderSchedule::loadMissingLocations when a schedule is read.
      if (!updates.department->location) {
        throw std::runtime_error("The department's location is not bound: " +
                                 updates.department->locationId.toStdString());
      }
      department_ = updates.department;
      location_ = *updates.department->location;
      specialty_.reset();
      visitType_.reset();
      timeSlot_.reset();
      isScheduled_ = false;
      // Replaces any specialty the update brought along. The next block then takes it like a
      // choice by hand, since specialty_ has just been cleared and differs from it.
      if (ScheduleSpecialtyPtr only = department_->defaultSpecialty()) updates.specialty = std::move(only);
    }

    // Runs after the department block, so a specialty sent together with its department is set
    // after the clearing and survives it.
    if (updates.specialty && updates.specialty != specialty_) {
      specialty_ = updates.specialty;
      visitType_.reset();
      timeSlot_.reset();
      isScheduled_ = false;
    }

    // Slots belong to a visit type, so a new visit type voids the chosen slot but leaves the
    // specialty and department alone.
    if (updates.visitType && updates.visitType != visitType_) {
      visitType_ = updates.visitType;
      timeSlot_.reset();
      isScheduled_ = false;
    }

    // A tap on a day, even the day already in focus, starts the slot choice over.
    if (updates.focusedDay) {
      // Comes before the slot block, so an update with both a day and a slot ends with that slot
      // chosen. The wider choices are not touched.
      focusedDay_ = updates.focusedDay;
      timeSlot_.reset();
    }

    // A slot that has passed while the page was open cannot be booked.
    if (updates.timeSlot && updates.timeSlot != timeSlot_) {
      // A refused slot is logged and not thrown; the slot chosen before, if no block above cleared
      // it, stays in place.
      if (!updates.timeSlot->isFuture(now)) {
        clog.warning("Time slot not taken, it is not in the future: " + updates.timeSlot->toString());
      } else {
        timeSlot_ = updates.timeSlot;
        isScheduled_ = false;
      }
    }
  } catch (const std::exception& e) {
    // Failures end here and do not reach the caller. Blocks that ran before the failing one keep
    // their effect, and the narrower fields after it are not applied.
    clog.exceptionError("Error updating selections", e);
  }
}

bool ScheduleSelections::allChosen() const {
  // Asks for the schedule and the location as well as the visible choices. A newly chosen doctor
  // therefore cannot be booked from location_ alone, as the schedule and department are still
  // empty.
  return doctor_ && location_ && schedule_ && department_ && specialty_ && visitType_ && timeSlot_;
}

// Says whether a step has what it needs to be shown, whether or not its own choice has been made;
// stepState tells those two apart.
bool ScheduleSelections::canDisplayStep(const ScheduleStep& step) const {
  switch (step.type) {
    case ScheduleStepType::doctor:
      return true;
    case ScheduleStepType::location:
      return doctor_ != nullptr;
    case ScheduleStepType::specialty:
      return doctor_ && department_;
    case ScheduleStepType::visitType:
      return doctor_ && department_ && specialty_;
    case ScheduleStepType::timeSlot:
      return doctor_ && department_ && specialty_ && visitType_;
    case ScheduleStepType::scheduleAppointment:
      return allChosen();
  }
  return false;
}

// Each step is complete once its own choice exists, open when the wider choices it needs exist,
// and disabled otherwise. With a department but no specialty chosen, location is complete,
// specialty is open and visitType is disabled.
ScheduleStepState ScheduleSelections::stepState(const ScheduleStep& step) const {
  using S = ScheduleStepState;
  switch (step.type) {
    case ScheduleStepType::doctor:
      return S::complete;
    case ScheduleStepType::location:
      // Judged by the department and not by location_, because choosing another doctor fills in
      // location_ before any department is picked.
      return department_ ? S::complete : (doctor_ ? S::open : S::disabled);
    case ScheduleStepType::specialty:
      return specialty_ ? S::complete : (department_ ? S::open : S::disabled);
    case ScheduleStepType::visitType:
      return visitType_ ? S::complete : (specialty_ && department_ ? S::open : S::disabled);
    case ScheduleStepType::timeSlot:
      return timeSlot_ ? S::complete : (visitType_ && specialty_ && department_ ? S::open : S::disabled);
    case ScheduleStepType::scheduleAppointment:
      // Tested first, so clearing any choice disables this step even if the scheduled mark is
      // still set.
      if (!allChosen()) return S::disabled;
      return isScheduled_ == true ? S::complete : S::open;
  }
  return S::disabled;
}

ScheduleStepBadge ScheduleSelections::stateBadge(const ScheduleStep& step) const {
  const ScheduleStepState state = stepState(step);
  // Starts as a plain number without a background, which is what a disabled step keeps; the other
  // two states replace the content and add the colour.
  ScheduleStepBadge badge{state, ScheduleStepBadge::Content::number, std::nullopt, QString(),
                          "stateIcon: " + toString(state)};
  switch (state) {
    case ScheduleStepState::complete:
      badge.content = ScheduleStepBadge::Content::checkMark;
      badge.background = ScheduleStepBadge::stepGreen;
      break;
    case ScheduleStepState::open:
      badge.content = ScheduleStepBadge::Content::edit;
      badge.background = ScheduleStepBadge::stepGreen;
      break;
    case ScheduleStepState::disabled:
      // Indexes count from 0 and the page from 1: timeSlot, index 4, shows "5". The text is filled
      // in only for this state, as the others show a symbol.
      badge.text = QString::number(step.index + 1);
      break;
  }
  return badge;
}

namespace {

// Returns a reference into the optional, so the optional must outlive its use. `what` ends up in
// the error text and names the field that was empty.
template <typename T>
const T& required(const std::optional<T>& value, const char* what) {
  if (!value) throw std::runtime_error(std::string("Required value missing: ") + what);
  return *value;
}

}  // namespace

// Builds the appointment from the current choices without changing them. Incomplete choices throw
// at once and are not logged; a failure while building is logged first and then thrown as the same
// error type.
PatientAppointment ScheduleSelections::appointment(const QDateTime& now) const {
  if (!allChosen()) throw ScheduleSelectionError(QStringLiteral("Missing required selections"));
  try {
    const Doctor& doctor = *doctor_;
    const ScheduleDepartment& department = *department_;
    const Address& address = department.address;
    // Checked again although updateSelections did so, because time passes between choosing a slot
    // and booking it. A slot that was 2 h 5 min ahead when chosen is refused ten minutes later.
    if (!timeSlot_->isFuture(now))
      throw std::runtime_error("The time slot is no longer available: " + timeSlot_->toString().toStdString());

    PatientAppointment a;
    a.providerId = doctor.providerId;
    a.epicProviderId = required(doctor.epicProviderId, "doctor.epicProviderId");
    // Two steps, since both the name record and its whole name may be unset; each has its own
    // label in the message.
    a.providerName = required(required(doctor.name, "doctor.name").wholeName, "doctor.name.wholeName");
    // The back end files appointments by their "PST" wall clock written with "Z":
    // the slot moved into the display zone and marked as UTC.
    a.appointmentDateTime = std::optional<QDateTime>(toAppointmentTime(timeSlot_->utc()));
    a.epicDepartmentId = department.epicDepartmentId;
    a.departmentAddress1 = required(address.addressLine1, "department.address.addressLine1");
    // The one address field copied without required(): a second address line may be unset and does
    // not stop the booking.
    a.departmentAddress2 = address.addressLine2;
    a.departmentCity = required(address.city, "department.address.city");
    a.departmentState = required(address.stateCode, "department.address.stateCode");
    a.departmentZip = required(address.zipCode, "department.address.zipCode");
    a.locationId = department.locationId;
    a.epicSpecialtyId = std::optional<QString>(specialty_->epicSpecialtyId);
    a.specialtyName = std::optional<QString>(specialty_->epicSpecialtyName);
    a.epicVisitTypeId = std::optional<QString>(visitType_->epicVisitTypeId);
    a.appointmentType = std::optional<QString>(visitType_->visitTypeName);
    a.appointmentStatus = std::optional<QString>(QStringLiteral("Scheduled"));
    return a;
  } catch (const std::exception& e) {
    clog.exceptionError("Error creating appointment", e, StackTrace::current());
    // Callers get one error type for missing choices, missing data and a slot that is too close,
    // with the cause kept in the text.
    throw ScheduleSelectionError("Error creating appointment: " + errorText(e));
  }
}

}  // namespace corvane
