#pragma once

// A provider's schedule: everything a patient can book with one doctor. The tree is
// departments (practice locations), their specialties, the specialties' visit types
// and the visit types' bookable start times.
//
// The tree's records are held by shared pointers: the scheduling selections refer to
// the very department, specialty, visit type and slot that was chosen (identity, not
// equal values), and those references stay valid when a visit type sorts its slots.
//
// Times: a slot's "utc" is a point in time. The app shows and groups slots by day in
// the fixed zone "PST" (UTC minus 8 hours all year).

#include "models/common-models.h"
#include "models/search-doctors-model.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvane {

class ScheduleTimeSlot;
class ScheduleVisitType;
class ScheduleSpecialty;
class ScheduleDepartment;
class ProviderSchedule;

using ScheduleTimeSlotPtr = std::shared_ptr<const ScheduleTimeSlot>;
using ScheduleVisitTypePtr = std::shared_ptr<ScheduleVisitType>;
using ScheduleSpecialtyPtr = std::shared_ptr<ScheduleSpecialty>;
using ScheduleDepartmentPtr = std::shared_ptr<ScheduleDepartment>;
using ProviderSchedulePtr = std::shared_ptr<ProviderSchedule>;

// A department of a schedule names a location that the doctor does not practise at.
class ScheduleLocationError : public std::runtime_error {
 public:
  explicit ScheduleLocationError(const QString& locationId);
  const QString& locationId() const { return locationId_; }

 private:
  QString locationId_;
};

// The clock of the schedule's time questions ("is this slot in the future?"). The
// current time unless a test sets one. Each question reads it once.
class ScheduleClock {
 public:
  using Clock = std::function<QDateTime()>;
  static void set(Clock clock);
  static QDateTime now();
};

// One bookable start time.
class ScheduleTimeSlot {
 public:
  // A slot is in the future when it starts more than this after now.
  static constexpr qint64 futureMarginSeconds = 2 * 60 * 60;

  // `utc` must be valid; a value without a zone (Qt::LocalTime) is read as UTC.
  ScheduleTimeSlot(const QDateTime& utc, QString dateTime);

  // "utc": ISO 8601 text. Text without a zone designator is a UTC time, as the key
  // says. "dateTime": the server's own text, kept as sent.
  static ScheduleTimeSlot fromJson(const Json& json);
  // "utc" in UTC with milliseconds and "Z", then "dateTime".
  Json toJson() const;

  // The start as a UTC date-time.
  const QDateTime& utc() const { return utc_; }
  // The server's text of the start; nothing interprets it.
  const QString& dateTime() const { return dateTime_; }
  qint64 utcMsecs() const { return utcMsecs_; }
  // The start in the zone "PST" and its calendar day there.
  QDateTime scheduleTime() const;
  QDate scheduleDate() const { return scheduleDate_; }

  // Starts more than two hours after `now` (compared as points in time).
  bool isFuture(const QDateTime& now) const;
  bool isFuture() const { return isFuture(ScheduleClock::now()); }

  // "this.dateTime=" + dateTime + "  utc.toPST=" + the start in the scheduling format.
  QString toString() const;

 private:
  QDateTime utc_;
  QString dateTime_;
  qint64 utcMsecs_;
  QDate scheduleDate_;
};

// Another name under which a visit type is offered.
class VisitTypeAlias {
 public:
  QString alias;
  int sequence = 0;
  bool isNewPatientVisitType = false;       // absent or null: false
  bool isExistingPatientVisitType = false;  // absent or null: false

  static VisitTypeAlias fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const VisitTypeAlias&) const = default;
};

// One kind of visit that can be booked in a specialty.
class ScheduleVisitType {
 public:
  QString providerVisitTypeId;
  QString epicVisitTypeId;
  QString epicVisitTypeName;
  QString visitTypeName;
  QList<VisitTypeAlias> visitTypeAliases;
  bool isNewPatientVisitType = false;
  bool isExistingPatientVisitType = false;
  bool isVideoVisit = false;
  bool isTytocareVisit = false;
  std::optional<QString> instructions;
  QList<ScheduleTimeSlotPtr> timeSlots;

  // The aliases are read from "visit_type_alias" (the back end's key) or, when that
  // is absent or null, from "visit_type_aliases" (the key the writer uses).
  static ScheduleVisitType fromJson(const Json& json);
  Json toJson() const;

  // A non-empty visit-type ID and hasNewPatientFutureAppointments.
  bool canOpenSchedule(const QDateTime& now) const;
  bool canOpenSchedule() const { return canOpenSchedule(ScheduleClock::now()); }
  // A new-patient visit type with at least one slot in the future.
  bool hasNewPatientFutureAppointments(const QDateTime& now) const;
  bool hasNewPatientFutureAppointments() const { return hasNewPatientFutureAppointments(ScheduleClock::now()); }
  // Any slot, past or future.
  bool hasTimeSlots() const { return !timeSlots.isEmpty(); }

  // Sorts `timeSlots` by start (equal starts keep their order), then gives the
  // slots in the future, earliest first.
  QList<ScheduleTimeSlotPtr> futureAppointments(const QDateTime& now);
  QList<ScheduleTimeSlotPtr> futureAppointments() { return futureAppointments(ScheduleClock::now()); }
  ScheduleTimeSlotPtr firstFutureTimeSlot(const QDateTime& now);
  ScheduleTimeSlotPtr firstFutureTimeSlot() { return firstFutureTimeSlot(ScheduleClock::now()); }
  ScheduleTimeSlotPtr lastFutureTimeSlot(const QDateTime& now);
  ScheduleTimeSlotPtr lastFutureTimeSlot() { return lastFutureTimeSlot(ScheduleClock::now()); }

  // The slots that fall on `day` in the zone "PST", past ones included, in the
  // current order of `timeSlots`.
  QList<ScheduleTimeSlotPtr> timeSlotsForDay(const QDate& day) const;
  bool hasSlotsForDay(const QDate& day) const;

 private:
  void sortTimeSlots();
};

// One specialty offered in a department.
class ScheduleSpecialty {
 public:
  QString epicSpecialtyId;
  QString epicSpecialtyName;
  std::optional<QString> providerSpecialtyName;
  std::optional<QString> epicSpecialtyNameShort;
  std::optional<QString> specialtyCode;
  QList<ScheduleVisitTypePtr> visitTypes;

  static ScheduleSpecialty fromJson(const Json& json);
  Json toJson() const;

  // A non-empty specialty ID and a visit type that can open a schedule.
  bool canOpenSchedule(const QDateTime& now) const;
  bool canOpenSchedule() const { return canOpenSchedule(ScheduleClock::now()); }
  // New-patient visit types with any slot (past ones too), in order.
  QList<ScheduleVisitTypePtr> newVisitTypes() const;
};

// One department (a practice location) where the provider can be scheduled.
class ScheduleDepartment {
 public:
  QString epicDepartmentId;
  QString locationId;
  Address address;  // empty when the reply has none
  std::optional<QString> instructions;
  QList<ScheduleSpecialtyPtr> specialties;
  // The doctor's practising location with `locationId`: bound when the schedule is
  // read, never written.
  std::optional<DoctorLocation> location;

  static ScheduleDepartment fromJson(const Json& json);
  Json toJson() const;

  // The only specialty, or none.
  ScheduleSpecialtyPtr defaultSpecialty() const;
  // A non-empty department ID and a specialty that can open a schedule.
  bool canOpenSchedule(const QDateTime& now) const;
  bool canOpenSchedule() const { return canOpenSchedule(ScheduleClock::now()); }
};

// One provider's schedule.
class ProviderSchedule {
 public:
  QString providerId;
  QString epicProviderId;
  QString npi;
  QString name;
  std::optional<QString> websiteUrl;
  QList<ScheduleDepartmentPtr> departments;

  // Reads the schedule, then binds its departments to `doctor`'s practising
  // locations. Fails with JsonReadError (naming the key) or ScheduleLocationError;
  // nothing is returned then.
  static ProviderSchedule fromJson(const Json& json, const Doctor& doctor);
  Json toJson() const;

  // Binds each department to the doctor's practising location with its location
  // ID. All or nothing: when one department's location is missing, it fails with
  // ScheduleLocationError and no department's binding is changed.
  void loadMissingLocations(const Doctor& doctor);

  // The only department, or none.
  ScheduleDepartmentPtr defaultDepartment() const;
  // The default department's only specialty, or none.
  ScheduleSpecialtyPtr defaultSpecialty() const;
  // The departments that can open a schedule, in order.
  QList<ScheduleDepartmentPtr> openSchedulableDepartments(const QDateTime& now) const;
  QList<ScheduleDepartmentPtr> openSchedulableDepartments() const {
    return openSchedulableDepartments(ScheduleClock::now());
  }
  // Every department's specialties, in order (the same specialty of two departments
  // appears twice).
  QList<ScheduleSpecialtyPtr> specialties() const;
  // The specialties' names joined with ", ".
  QString specialtyNames() const;
};

// The result of one schedule request.
class ProviderScheduleResponse {
 public:
  std::optional<QString> id;
  ProviderSchedulePtr schedule;  // none when the reply had none
  std::optional<QString> duration;
  std::optional<QString> errorMessage;
  std::optional<int> statusCode;

  // From a reply body (a JSON object, or null) and its status. Without "schedule" in
  // the body nothing is set. Otherwise "ID", "schedule" (read with `doctor`),
  // "duration" and the status. Fails as ProviderSchedule::fromJson does.
  static ProviderScheduleResponse fromResponse(const Json& body, int statusCode, const Doctor& doctor);
  // From the inspector's JSON: "ID", "schedule" (required), "duration".
  static ProviderScheduleResponse fromJson(const Json& json, const Doctor& doctor);
  // "ID", "schedule", "duration", "statusCode", "errorMessage". Throws
  // std::logic_error when there is no schedule.
  Json toJson() const;
};

}  // namespace corvane
