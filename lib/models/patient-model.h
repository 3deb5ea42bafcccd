#pragma once

// The signed-in patient's record: identity, name, contact data, relations, care
// team, clinical and coverage lists, and appointments.
//
// Every field that a reader fills starts unset (LateField): a field the reader
// never reached because an earlier key failed stays unset, and reading it fails
// with UnsetFieldError naming the field. "No value" is a state of its own: an
// optional field that was read from null holds std::nullopt.

#include "models/common-models.h"
#include "models/json-reading.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "utilities/live-count.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

// ---------------------------------------------------------------------------
// Names, phone numbers, e-mail addresses, addresses, relations
// ---------------------------------------------------------------------------

// A person's name parts (the patient's and each relation's).
class PatientName {
 public:
  LateField<std::optional<QString>> wholeName{"PatientName.wholeName"};
  LateField<std::optional<QString>> firstName{"PatientName.firstName"};
  LateField<std::optional<QString>> middleName{"PatientName.middleName"};
  LateField<std::optional<QString>> lastName{"PatientName.lastName"};
  LateField<std::optional<QString>> suffix{"PatientName.suffix"};
  LateField<std::optional<QString>> credentialsAbbr{"PatientName.credentialsAbbr"};

  // Logs "Error parsing PatientName" on a bad value and keeps what it read.
  static PatientName fromJson(const Json& json);
  Json toJson() const;
};

class PatientPhoneNumber {
 public:
  LateField<std::optional<QString>> id{"PatientPhoneNumber.id"};
  LateField<QString> phoneNumber{"PatientPhoneNumber.phoneNumber"};
  LateField<std::optional<QString>> type{"PatientPhoneNumber.type"};

  static PatientPhoneNumber fromJson(const Json& json);
  Json toJson() const;
};

class PatientEmailAddress {
 public:
  LateField<QString> id{"PatientEmailAddress.id"};
  LateField<QString> emailAddress{"PatientEmailAddress.emailAddress"};
  LateField<std::optional<QString>> type{"PatientEmailAddress.type"};

  static PatientEmailAddress fromJson(const Json& json);
  Json toJson() const;
};

class PatientAddress {
 public:
  LateField<QString> id{"PatientAddress.id"};
  LateField<QString> address1{"PatientAddress.address1"};
  LateField<std::optional<QString>> address2{"PatientAddress.address2"};
  LateField<QString> city{"PatientAddress.city"};
  LateField<QString> state{"PatientAddress.state"};
  LateField<QString> zip{"PatientAddress.zip"};
  LateField<std::optional<QString>> type{"PatientAddress.type"};

  static PatientAddress fromJson(const Json& json);
  Json toJson() const;
};

// One next-of-kin or emergency-contact entry.
class PatientRelation {
 public:
  LateField<QString> id{"PatientRelation.id"};
  LateField<QString> patientId{"PatientRelation.patientId"};
  LateField<std::optional<PatientName>> name{"PatientRelation.name"};
  LateField<std::optional<QString>> relationship{"PatientRelation.relationship"};
  // Plain lists in the order sent (not sorted).
  LateField<QList<PatientPhoneNumber>> phoneNumbers{"PatientRelation.phoneNumbers"};
  LateField<QList<PatientEmailAddress>> emailAddresses{"PatientRelation.emailAddresses"};

  // Reads "phone" and "email" (or, from a written record, "phone_numbers" and
  // "email_addresses"). Logs "Error parsing PatientRelation" on a bad value.
  static PatientRelation fromJson(const Json& json);
  Json toJson() const;
};

// ---------------------------------------------------------------------------
// List classes
//
// fromJson takes a JSON array, or null for none (an empty list). Entries are read
// in order and appended; a list of two or more is then sorted. Before sorting, the
// sort key of every item is checked: when one is unset (its reader failed before
// it), the list's message is logged and the list stays in the order read. A value
// that is neither an array nor null fails with JsonReadError (the caller's bad value).
// ---------------------------------------------------------------------------

class PatientPhoneNumbers {
 public:
  QList<PatientPhoneNumber> phoneNumbers;

  static PatientPhoneNumbers fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !phoneNumbers.isEmpty(); }
};

class PatientEmailAddresses {
 public:
  QList<PatientEmailAddress> emailAddresses;

  static PatientEmailAddresses fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !emailAddresses.isEmpty(); }
};

class PatientAddresses {
 public:
  QList<PatientAddress> addresses;

  static PatientAddresses fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !addresses.isEmpty(); }
};

// Next of kin or emergency contacts, sorted by whole name.
class PatientRelations {
 public:
  QList<PatientRelation> relations;

  static PatientRelations fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !relations.isEmpty(); }
};

// The doctors of the patient's care team, sorted by Doctor::nameCompareTo.
class PatientCareTeam {
 public:
  QList<Doctor> careTeam;

  // Each entry is a list-form doctor (Doctor::fromJson with the keyword "careTeam");
  // a doctor as this list writes it is read as well. A bad entry ends the list there.
  static PatientCareTeam fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !careTeam.isEmpty(); }
  // Provider IDs in list order, each once.
  QStringList distinctProviderIds() const;
};

// ---------------------------------------------------------------------------
// Clinical and coverage records
// ---------------------------------------------------------------------------

// The provider who diagnosed or prescribed.
class PatientProvider {
 public:
  LateField<QString> id{"PatientProvider.id"};
  LateField<std::optional<QString>> providerId{"PatientProvider.providerId"};
  LateField<std::optional<QString>> epicProviderId{"PatientProvider.epicProviderId"};
  LateField<std::optional<QString>> npi{"PatientProvider.npi"};
  LateField<QString> providerName{"PatientProvider.providerName"};
  LateField<std::optional<QString>> type{"PatientProvider.type"};

  static PatientProvider fromJson(const Json& json);
  Json toJson() const;
  // "Provider ID: " + id (or null) + ", Provider Name: " + name
  QString toString() const;
};

class PatientInsurance {
 public:
  LateField<QString> id{"PatientInsurance.id"};
  LateField<QString> insuranceId{"PatientInsurance.insuranceId"};
  LateField<QString> insuranceName{"PatientInsurance.insuranceName"};
  LateField<std::optional<QString>> type{"PatientInsurance.type"};
  LateField<std::optional<QString>> groupNumber{"PatientInsurance.groupNumber"};
  LateField<std::optional<QString>> memberId{"PatientInsurance.memberId"};
  LateField<std::optional<QDateTime>> effectiveDate{"PatientInsurance.effectiveDate"};
  LateField<std::optional<QDateTime>> expirationDate{"PatientInsurance.expirationDate"};
  LateField<bool> active{"PatientInsurance.active"};

  // No failure handling of its own: a bad value fails to the list reader.
  static PatientInsurance fromJson(const Json& json);
  Json toJson() const;
};

class PatientMedication {
 public:
  LateField<QString> id{"PatientMedication.id"};
  LateField<QString> medicationId{"PatientMedication.medicationId"};
  LateField<QString> medicationName{"PatientMedication.medicationName"};
  LateField<std::optional<QString>> dosage{"PatientMedication.dosage"};
  LateField<std::optional<QString>> frequency{"PatientMedication.frequency"};
  LateField<std::optional<QDateTime>> datePrescribed{"PatientMedication.datePrescribed"};
  LateField<std::optional<int>> refillsRemaining{"PatientMedication.refillsRemaining"};
  LateField<std::optional<PatientProvider>> prescriber{"PatientMedication.prescriber"};

  static PatientMedication fromJson(const Json& json);
  Json toJson() const;
};

class PatientAllergy {
 public:
  LateField<QString> id{"PatientAllergy.id"};
  LateField<QString> allergyId{"PatientAllergy.allergyId"};
  LateField<QString> allergyName{"PatientAllergy.allergyName"};
  LateField<std::optional<QString>> reaction{"PatientAllergy.reaction"};
  LateField<std::optional<QString>> severity{"PatientAllergy.severity"};
  LateField<std::optional<QDateTime>> dateDiagnosed{"PatientAllergy.dateDiagnosed"};
  LateField<std::optional<PatientProvider>> diagnosingProvider{"PatientAllergy.diagnosingProvider"};
  LateField<bool> active{"PatientAllergy.active"};

  static PatientAllergy fromJson(const Json& json);
  Json toJson() const;
};

class PatientCondition {
 public:
  LateField<QString> id{"PatientCondition.id"};
  LateField<QString> conditionId{"PatientCondition.conditionId"};
  LateField<QString> conditionName{"PatientCondition.conditionName"};
  LateField<std::optional<QDateTime>> dateDiagnosed{"PatientCondition.dateDiagnosed"};
  LateField<std::optional<PatientProvider>> diagnosingProvider{"PatientCondition.diagnosingProvider"};
  LateField<bool> active{"PatientCondition.active"};

  static PatientCondition fromJson(const Json& json);
  Json toJson() const;
};

class PatientInsurances {
 public:
  QList<PatientInsurance> insurances;

  static PatientInsurances fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !insurances.isEmpty(); }
};

class PatientMedications {
 public:
  QList<PatientMedication> medications;

  static PatientMedications fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !medications.isEmpty(); }
  // Prescriber IDs in list order, each once.
  QStringList distinctProviderIds() const;
};

class PatientAllergies {
 public:
  QList<PatientAllergy> allergies;

  static PatientAllergies fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !allergies.isEmpty(); }
  // Diagnosing-provider IDs in list order, each once.
  QStringList distinctProviderIds() const;
};

class PatientConditions {
 public:
  QList<PatientCondition> conditions;

  static PatientConditions fromJson(const Json& json);
  Json toJson() const;
  bool isNotEmpty() const { return !conditions.isEmpty(); }
  // Diagnosing-provider IDs in list order, each once.
  QStringList distinctProviderIds() const;
};

// ---------------------------------------------------------------------------
// Appointments
// ---------------------------------------------------------------------------

class PatientAppointment {
 public:
  // Time buckets (values of whenSort).
  static constexpr int noDateBucket = -1;
  static constexpr int pastBucket = 0;
  static constexpr int futureBucket = 1;
  static constexpr int recentBucket = 2;
  static constexpr int upcomingBucket = 3;
  static constexpr int todayBucket = 4;

  // The clock the buckets read; the current local time unless a test sets one.
  using Clock = std::function<QDateTime()>;
  static void setClock(Clock clock);
  static QDateTime now();

  // The plain constructor (a booking): every optional field holds no value and the
  // required texts stay unset until assigned; `doctor` and `location` stay unset.
  PatientAppointment();

  LateField<std::optional<QString>> appointmentId{"PatientAppointment.appointmentId"};
  LateField<QString> providerId{"PatientAppointment.providerId"};
  LateField<QString> epicProviderId{"PatientAppointment.epicProviderId"};
  LateField<QString> providerName{"PatientAppointment.providerName"};
  LateField<std::optional<QDateTime>> appointmentDateTime{"PatientAppointment.appointmentDateTime"};
  LateField<QString> epicDepartmentId{"PatientAppointment.epicDepartmentId"};
  LateField<QString> departmentAddress1{"PatientAppointment.departmentAddress1"};
  LateField<std::optional<QString>> departmentAddress2{"PatientAppointment.departmentAddress2"};
  LateField<QString> departmentCity{"PatientAppointment.departmentCity"};
  LateField<QString> departmentState{"PatientAppointment.departmentState"};
  LateField<QString> departmentZip{"PatientAppointment.departmentZip"};
  LateField<QString> locationId{"PatientAppointment.locationId"};
  LateField<std::optional<QString>> epicSpecialtyId{"PatientAppointment.epicSpecialtyId"};
  LateField<std::optional<QString>> specialtyName{"PatientAppointment.specialtyName"};
  LateField<std::optional<QString>> epicVisitTypeId{"PatientAppointment.epicVisitTypeId"};
  LateField<std::optional<QString>> appointmentType{"PatientAppointment.appointmentType"};
  LateField<std::optional<QString>> appointmentReason{"PatientAppointment.appointmentReason"};
  LateField<std::optional<QString>> appointmentStatus{"PatientAppointment.appointmentStatus"};
  // An empty Location / Doctor when the reply has none.
  LateField<Location> location{"PatientAppointment.location"};
  LateField<Doctor> doctor{"PatientAppointment.doctor"};

  // Logs "Error parsing PatientAppointment" on a bad value and keeps what it read.
  static PatientAppointment fromJson(const Json& json);
  // The eighteen appointment keys, without "location" and "doctor": the body of a booking.
  Json toJson() const;
  // As toJson, followed by "location" and "doctor" (null when empty or unset): the
  // form the patient record is written in, so that it reads back whole.
  Json toRecordJson() const;

  // now - 7 days, now + 7 days.
  static QDateTime recentDaysDate();
  static QDateTime upcomingDaysDate();
  static QDateTime recentDaysDate(const QDateTime& now);
  static QDateTime upcomingDaysDate(const QDateTime& now);

  // The time bucket against the clock (read afresh at each call) or a given now.
  int whenSort() const { return whenSort(now()); }
  int whenSort(const QDateTime& now) const;
  QString whenDescription() const { return whenDescription(now()); }
  QString whenDescription(const QDateTime& now) const;
  // Negative when this appointment sorts before `other`.
  int compareTo(const PatientAppointment& other) const { return compareTo(other, now()); }
  int compareTo(const PatientAppointment& other, const QDateTime& now) const;

  // "Appointment with " + provider + " at " + date-time
  QString semanticsLabelString() const;
  QString toString() const;

 private:
  struct Unset {};
  explicit PatientAppointment(Unset) {}
};

class PatientAppointments {
 public:
  QList<PatientAppointment> appointments;

  static PatientAppointments fromJson(const Json& json);
  // The record form of each appointment (PatientAppointment::toRecordJson).
  Json toJson() const;
  bool isNotEmpty() const { return !appointments.isEmpty(); }
  bool hasAppointments() const { return isNotEmpty(); }

  // Today, upcoming, recent, future, past, then those without a date. The clock is
  // read once. When an appointment's date-time is unset, logs "Error parsing
  // PatientAppointments" and leaves the order as it is.
  void sort();
  void sort(const QDateTime& now);

  // The appointments whose bucket is one of `buckets`, in list order.
  QList<PatientAppointment> filteredAppointments(const QList<int>& buckets) const;
  QList<PatientAppointment> filteredAppointments(const QList<int>& buckets, const QDateTime& now) const;
  // Today, upcoming and recent; else future; else past.
  QList<PatientAppointment> dashboardAppointments() const;
  QList<PatientAppointment> dashboardAppointments(const QDateTime& now) const;
  // Provider IDs in list order, each once.
  QStringList distinctProviderIds() const;
};

// ---------------------------------------------------------------------------
// The patient
// ---------------------------------------------------------------------------

class Patient {
 public:
  LateField<QString> patientId{"Patient.patientId"};
  LateField<QString> userName{"Patient.userName"};
  LateField<std::optional<PatientName>> name{"Patient.name"};
  LateField<std::optional<QDateTime>> dob{"Patient.dob"};
  LateField<std::optional<QString>> ssn{"Patient.ssn"};
  LateField<std::optional<QString>> gender{"Patient.gender"};
  LateField<PatientPhoneNumbers> phoneNumbers{"Patient.phoneNumbers"};
  LateField<PatientEmailAddresses> emailAddresses{"Patient.emailAddresses"};
  LateField<PatientAddresses> addresses{"Patient.addresses"};
  LateField<PatientInsurances> insurances{"Patient.insurances"};
  LateField<PatientMedications> medications{"Patient.medications"};
  LateField<PatientAllergies> allergies{"Patient.allergies"};
  LateField<PatientConditions> conditions{"Patient.conditions"};
  LateField<PatientRelations> nok{"Patient.nok"};
  LateField<PatientRelations> emergencyContacts{"Patient.emergencyContacts"};
  LateField<PatientCareTeam> careTeam{"Patient.careTeam"};
  LateField<PatientAppointments> appointments{"Patient.appointments"};

  // Reads the patient object itself, or a wrapper {"patient": {...}, "nok": [...],
  // "emergency_contacts": [...]}; "nok" and "emergency_contacts" are read from the
  // outer object. Reads the keys its writer writes too ("phone_numbers",
  // "email_addresses", "addresses", "insurances"). On a bad value of its own logs
  // "Error loading patient from JSON" and throws that error.
  static Patient fromJson(const Json& json);
  // The flat form, with the writer keys.
  Json toJson() const;

  // The name's whole name, or "Cannot determine name".
  QString wholeName() const;
  // Care team, conditions, allergies, medications, appointments: each ID once.
  QStringList distinctProviderIds() const;
  // Identity, name and date of birth (never the social security number).
  QString toString() const;

  // Patient records alive in the process (copies included).
  static int liveInstances() { return LiveCount<Patient>::live(); }

 private:
  LiveCount<Patient> live_;
};

// The default text form of an optional date-time in messages ("2025-03-05 15:30:00.000",
// with "Z" for a UTC value, "null" for none).
QString dateTimeDebugText(const std::optional<QDateTime>& value);

}  // namespace corvane
