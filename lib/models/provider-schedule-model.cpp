/*
 * Turns a provider's schedule between JSON and a tree of shared records, and answers which parts
 * of that tree can be booked. Reading runs top down: the response reads the schedule, which reads
 * its departments and so on to the slots, and then the schedule binds each department to one of
 * the doctor's locations. Questions about booking run the same way, handing one `now` down to the
 * slots so that each level judges by the same instant. A slot works out its "PST" calendar day
 * once, when built, and day look-ups compare that stored day. Asking a visit type for its future
 * slots also reorders its list.
 */
#include "provider-schedule-model.h"

#include "models/json-reading.h"
#include "utilities/extensions.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace corvane {

namespace {

// The LL suffix makes the whole product 64-bit, matching the millisecond counts it divides.
constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;
// QDate counts in Julian days, so this is added to a day number counted from the epoch: day 0
// gives 2440588 and day -1 gives 2440587.
constexpr qint64 julianDayOfEpoch = 2440588;  // 1970-01-01

// The fixed offset of the scheduling zone, in milliseconds.
qint64 scheduleZoneOffsetMs() {
  // Worked out on the first call and then kept, since every slot built needs it. A single reading
  // at the epoch is enough because the zone's offset is the same all year: -8 hours is -28,800,000
  // ms.
  static const qint64 offset =
      qint64(DateTimeExtensions::toTimeZone(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), QStringLiteral("PST"))
                 .offsetFromUtc()) *
      1000;
  return offset;
}

// Division that rounds down, where C++ rounds toward zero. Instants before the epoch need this: -1
// ms must fall on day -1, but -1 / msPerDay gives 0, so one is taken off when there is a remainder
// and the signs differ. Exact quotients stay as they are.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Checks nothing: both characters must already be known to be digits, as they are in
// readCommonUtcForm before each call.
int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }
// Compares plain ASCII, so the answer does not depend on the locale and a negative char is simply
// not a digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The common form "YYYY-MM-DDTHH:MM:SS[.fraction](Z|±HH:MM)" read without the general
// reader; anything else (and any impossible value) gives none.
std::optional<QDateTime> readCommonUtcForm(const std::string& s) {
  const size_t n = s.size();
  // The shortest accepted text is 19 characters of date and time plus "Z". This check also makes
  // the fixed positions read below lie inside the string.
  if (n < 20) return std::nullopt;
  const char* p = s.data();
  // The digit positions of "YYYY-MM-DDTHH:MM:SS"; the gaps at 4, 7, 10, 13 and 16 are the
  // separators, checked separately after the loop.
  static constexpr int digitsAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
  for (int i : digitsAt)
    if (!isDigit(p[i])) return std::nullopt;
  if (p[4] != '-' || p[7] != '-' || p[10] != 'T' || p[13] != ':' || p[16] != ':') return std::nullopt;
  // From here `i` marks the first character not yet read, starting just after the seconds.
  size_t i = 19;
  int ms = 0;
  if (p[i] == '.') {
    ++i;
    int digits = 0;
    while (i < n && isDigit(p[i])) {
      // Only the first three digits count and later ones are skipped, so ".1239" gives 123 ms
      // without rounding, and a very long fraction cannot overflow `ms`.
      if (digits < 3) ms = ms * 10 + (p[i] - '0');
      ++digits;
      ++i;
    }
    // A point with no digit after it is not this form.
    if (digits == 0) return std::nullopt;
    // Scales short fractions up to milliseconds: ".5" is read as 5 and becomes 500, ".25" becomes
    // 250.
    for (int d = digits; d < 3; ++d) ms *= 10;
  }
  int offsetSeconds = 0;
  // Requiring the zone to end exactly at `n` rejects trailing text. The length is tested before
  // p[i] is read, which matters when a fraction ran to the end of the string.
  if (i + 1 == n && p[i] == 'Z') {
    // UTC
  } else if (i + 6 == n && (p[i] == '+' || p[i] == '-') && isDigit(p[i + 1]) && isDigit(p[i + 2]) && p[i + 3] == ':' &&
             isDigit(p[i + 4]) && isDigit(p[i + 5])) {
    const int hours = twoDigits(p + i + 1);
    const int minutes = twoDigits(p + i + 4);
    if (hours > 23 || minutes > 59) return std::nullopt;
    // The sign applies to hours and minutes together: "+05:30" gives 19800 and "-08:00" gives
    // -28800.
    offsetSeconds = (hours * 3600 + minutes * 60) * (p[i] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const QDate date(twoDigits(p) * 100 + twoDigits(p + 2), twoDigits(p + 5), twoDigits(p + 8));
  const QTime time(twoDigits(p + 11), twoDigits(p + 14), twoDigits(p + 17), ms);
  // Digits alone do not make a date: month 13, 30 February or second 60 stops here and is left to
  // the general reader.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // The fields are wall-clock time at the given offset, so the offset is subtracted to reach UTC:
  // 10:00+05:30 becomes 04:30Z.
  return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

// Whether ISO 8601 text names its zone: a "Z" or an offset after the time.
bool hasZoneDesignator(const QString& text) {
  // The search for the separator starts at index 8, the earliest place it can follow a full date
  // (eight digits without hyphens, ten characters with them). Looking for a sign only after it
  // keeps the hyphens of the date from being taken for an offset. Text without a time part has no
  // designator.
  qsizetype timeStart = -1;
  for (qsizetype i = 8; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'T' || c == u't' || c == u' ') {
      timeStart = i + 1;
      break;
    }
  }
  if (timeStart < 0) return false;
  for (qsizetype i = timeStart; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'Z' || c == u'z' || c == u'+' || c == u'-') return true;
  }
  return false;
}

// A slot's start: ISO 8601 text as a UTC date-time; text without a zone designator
// is a UTC time. Throws std::invalid_argument for text that is not a date-time.
QDateTime readUtc(const Json& value) {
  // Takes a reference to the stored text without copying it. The value must be a JSON string,
  // which ScheduleTimeSlot::fromJson checks first.
  const std::string& raw = value.get_ref<const Json::string_t&>();
  // No result here is not yet an error; the text goes on to the general reader below, which
  // decides whether it is a date-time.
  if (std::optional<QDateTime> common = readCommonUtcForm(raw)) return *common;
  const QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
  // Text that names its own zone must not get a second designator, so it is parsed as it stands.
  if (hasZoneDesignator(text)) return parseIso8601(text);
  // Read without a zone (a wall-clock reading), then take its fields as UTC. Reading
  // the text with "Z" added avoids the device zone altogether (no gaps, no folds).
  const bool dateOnly = text.size() <= 10 && !text.contains(u'T') && !text.contains(u't');
  // The error is raised again with the text as received; otherwise the message would show the
  // suffix added here, which the sender never wrote.
  try {
    return parseIso8601(text + (dateOnly ? QStringLiteral("T00:00:00Z") : QStringLiteral("Z")));
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument(("Invalid date format: " + text).toStdString());
  }
}

// Called with temporaries, so T is the plain record type and the record is moved into its shared
// owner rather than copied.
template <typename T>
std::shared_ptr<T> shared(T&& value) {
  return std::make_shared<T>(std::forward<T>(value));
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors and the clock
// ---------------------------------------------------------------------------

ScheduleLocationError::ScheduleLocationError(const QString& locationId)
    : std::runtime_error(("Failed to find location for ID: " + locationId + " in provider locations").toStdString()),
      locationId_(locationId) {}

namespace {
// Held inside a function so that it is constructed on first use, whatever order the program's
// static objects start in. It begins as an empty function, which now() reads as "use the system
// time".
ScheduleClock::Clock& clockSetting() {
  static ScheduleClock::Clock clock;
  return clock;
}
}  // namespace

// Setting an empty function brings the system time back.
void ScheduleClock::set(Clock clock) { clockSetting() = std::move(clock); }

// Each call asks again, so two calls may differ. Code that makes several related checks should
// call this once and pass the value on, as the overloads taking `now` allow.
QDateTime ScheduleClock::now() {
  const Clock& clock = clockSetting();
  return clock ? clock() : QDateTime::currentDateTimeUtc();
}

// ---------------------------------------------------------------------------
// ScheduleTimeSlot
// ---------------------------------------------------------------------------

ScheduleTimeSlot::ScheduleTimeSlot(const QDateTime& utc, QString dateTime) : dateTime_(std::move(dateTime)) {
  // Checked before anything is derived, so a slot that exists has a usable instant and day.
  if (!utc.isValid()) throw std::invalid_argument("Invalid date-time");
  // A local-time value keeps its clock fields and is only relabelled as UTC, so the device's zone
  // has no influence. Other values are converted and keep their instant.
  utc_ = utc.timeSpec() == Qt::LocalTime ? QDateTime(utc.date(), utc.time(), Qt::UTC) : utc.toUTC();
  utcMsecs_ = utc_.toMSecsSinceEpoch();
  // Shifts the instant into the scheduling zone and counts whole days. A start at 03:00Z on the
  // 15th is 19:00 on the 14th there, so its day is the 14th.
  scheduleDate_ = QDate::fromJulianDay(floorDiv(utcMsecs_ + scheduleZoneOffsetMs(), msPerDay) + julianDayOfEpoch);
}

ScheduleTimeSlot ScheduleTimeSlot::fromJson(const Json& json) {
  JsonFields f(json, "ScheduleTimeSlot");
  const Json* utcValue = f.present("utc");
  // present() gives no value both for a missing key and for null; contains() tells them apart for
  // the message. The lines after this dereference the pointer, so they rely on fail() not
  // returning.
  if (!utcValue) f.fail("utc", f.contains("utc") ? "type must be string, but is null" : "required key is missing");
  if (!utcValue->is_string()) f.typeError("utc", "string", *utcValue);
  QDateTime utc;
  try {
    utc = readUtc(*utcValue);
  } catch (const std::invalid_argument& e) {
    // Reports the unreadable text as an error of the key "utc", in the same way as the missing and
    // mistyped cases above.
    f.fail("utc", e.what());
  }
  return ScheduleTimeSlot(utc, f.string("dateTime"));
}

Json ScheduleTimeSlot::toJson() const {
  Json j = Json::object();
  j["utc"] = toIso8601String(utc_).toStdString();
  j["dateTime"] = toJsonValue(dateTime_);
  return j;
}

QDateTime ScheduleTimeSlot::scheduleTime() const { return DateTimeExtensions::toTimeZone(utc_, QStringLiteral("PST")); }

bool ScheduleTimeSlot::isFuture(const QDateTime& now) const {
  // Both sides are milliseconds since the epoch, so the zone of `now` does not matter. The
  // comparison is strict: with `now` at 10:00 a slot at 12:00:00.000 is not in the future, one at
  // 12:00:00.001 is.
  return utcMsecs_ > now.toMSecsSinceEpoch() + futureMarginSeconds * 1000;
}

QString ScheduleTimeSlot::toString() const {
  return "this.dateTime=" + dateTime_ + "  utc.toPST=" + DateTimeExtensions::toSchedulingFormat(scheduleTime());
}

// ---------------------------------------------------------------------------
// VisitTypeAlias
// ---------------------------------------------------------------------------

VisitTypeAlias VisitTypeAlias::fromJson(const Json& json) {
  JsonFields f(json, "VisitTypeAlias");
  VisitTypeAlias a;
  a.alias = f.string("alias");
  a.sequence = f.integer("sequence");
  a.isNewPatientVisitType = f.optBool("is_new_patient_visit_type").value_or(false);
  a.isExistingPatientVisitType = f.optBool("is_existing_patient_visit_type").value_or(false);
  return a;
}

Json VisitTypeAlias::toJson() const {
  Json j = Json::object();
  j["alias"] = toJsonValue(alias);
  j["sequence"] = sequence;
  j["is_new_patient_visit_type"] = isNewPatientVisitType;
  j["is_existing_patient_visit_type"] = isExistingPatientVisitType;
  return j;
}

// ---------------------------------------------------------------------------
// ScheduleVisitType
// ---------------------------------------------------------------------------

ScheduleVisitType ScheduleVisitType::fromJson(const Json& json) {
  JsonFields f(json, "ScheduleVisitType");
  ScheduleVisitType v;
  v.providerVisitTypeId = f.string("provider_visit_type_id");
  v.epicVisitTypeId = f.string("epic_visit_type_id");
  v.epicVisitTypeName = f.string("epic_visit_type_name");
  v.visitTypeName = f.string("visit_type_name");
  // Chosen by presence, not by content: an empty list under the first key still wins over a filled
  // one under the second.
  const char* aliasKey = f.present("visit_type_alias") ? "visit_type_alias" : "visit_type_aliases";
  v.visitTypeAliases = f.objectList(aliasKey, VisitTypeAlias::fromJson);
  v.isNewPatientVisitType = f.boolean("is_new_patient_visit_type");
  v.isExistingPatientVisitType = f.boolean("is_existing_patient_visit_type");
  v.isVideoVisit = f.boolean("is_video_visit");
  v.isTytocareVisit = f.boolean("is_tytocare_visit");
  v.instructions = f.optString("instructions");
  // Slots are held as pointers to const, so sorting moves pointers about while the slots
  // themselves, and references to them elsewhere, stay unchanged.
  v.timeSlots = f.objectList("time_slots", [](const Json& j) -> ScheduleTimeSlotPtr {
    return std::make_shared<const ScheduleTimeSlot>(ScheduleTimeSlot::fromJson(j));
  });
  return v;
}

Json ScheduleVisitType::toJson() const {
  Json j = Json::object();
  j["provider_visit_type_id"] = toJsonValue(providerVisitTypeId);
  j["epic_visit_type_id"] = toJsonValue(epicVisitTypeId);
  j["epic_visit_type_name"] = toJsonValue(epicVisitTypeName);
  j["visit_type_name"] = toJsonValue(visitTypeName);
  // Written under this key even when the list was read from "visit_type_alias"; fromJson accepts
  // it as its second choice.
  j["visit_type_aliases"] = arrayOf(visitTypeAliases);
  j["is_new_patient_visit_type"] = isNewPatientVisitType;
  j["is_existing_patient_visit_type"] = isExistingPatientVisitType;
  j["is_video_visit"] = isVideoVisit;
  j["is_tytocare_visit"] = isTytocareVisit;
  j["instructions"] = toJsonValue(instructions);
  j["time_slots"] = arrayOf(timeSlots, [](const ScheduleTimeSlotPtr& s) { return s->toJson(); });
  return j;
}

bool ScheduleVisitType::canOpenSchedule(const QDateTime& now) const {
  return !epicVisitTypeId.isEmpty() && hasNewPatientFutureAppointments(now);
}

bool ScheduleVisitType::hasNewPatientFutureAppointments(const QDateTime& now) const {
  // A visit type for existing patients only gives false here even when it has future slots.
  if (!isNewPatientVisitType) return false;
  return std::any_of(timeSlots.begin(), timeSlots.end(),
                     [&now](const ScheduleTimeSlotPtr& s) { return s->isFuture(now); });
}

// The slots are put in order in place. The check first spares a list that is already in order from
// being sorted again on every question about future slots.
void ScheduleVisitType::sortTimeSlots() {
  const auto earlier = [](const ScheduleTimeSlotPtr& a, const ScheduleTimeSlotPtr& b) {
    return a->utcMsecs() < b->utcMsecs();
  };
  if (!std::is_sorted(timeSlots.begin(), timeSlots.end(), earlier))
    std::stable_sort(timeSlots.begin(), timeSlots.end(), earlier);
}

// Not const, because the sort changes `timeSlots` itself: timeSlotsForDay and toJson follow the
// new order afterwards.
QList<ScheduleTimeSlotPtr> ScheduleVisitType::futureAppointments(const QDateTime& now) {
  sortTimeSlots();
  QList<ScheduleTimeSlotPtr> out;
  for (const ScheduleTimeSlotPtr& s : timeSlots)
    if (s->isFuture(now)) out.push_back(s);
  return out;
}

// The list comes back sorted, so its first entry is the earliest future start; null when there is
// none.
ScheduleTimeSlotPtr ScheduleVisitType::firstFutureTimeSlot(const QDateTime& now) {
  const QList<ScheduleTimeSlotPtr> future = futureAppointments(now);
  return future.isEmpty() ? nullptr : future.first();
}

// The latest future start, by the same sorted list. With a single future slot this is the same
// record that firstFutureTimeSlot gives.
ScheduleTimeSlotPtr ScheduleVisitType::lastFutureTimeSlot(const QDateTime& now) {
  const QList<ScheduleTimeSlotPtr> future = futureAppointments(now);
  return future.isEmpty() ? nullptr : future.last();
}

// Compares the day stored in each slot, so `day` must be a "PST" day: a start at 03:00Z on the
// 15th is found under the 14th.
QList<ScheduleTimeSlotPtr> ScheduleVisitType::timeSlotsForDay(const QDate& day) const {
  QList<ScheduleTimeSlotPtr> out;
  for (const ScheduleTimeSlotPtr& s : timeSlots)
    if (s->scheduleDate() == day) out.push_back(s);
  return out;
}

// Stops at the first match and builds no list, which suits asking about many days in a row.
bool ScheduleVisitType::hasSlotsForDay(const QDate& day) const {
  return std::any_of(timeSlots.begin(), timeSlots.end(),
                     [&day](const ScheduleTimeSlotPtr& s) { return s->scheduleDate() == day; });
}

// ---------------------------------------------------------------------------
// ScheduleSpecialty
// ---------------------------------------------------------------------------

ScheduleSpecialty ScheduleSpecialty::fromJson(const Json& json) {
  JsonFields f(json, "ScheduleSpecialty");
  ScheduleSpecialty s;
  s.epicSpecialtyId = f.string("epic_specialty_id");
  s.epicSpecialtyName = f.string("epic_specialty_name");
  s.providerSpecialtyName = f.optString("provider_specialty_name");
  s.epicSpecialtyNameShort = f.optString("epic_specialty_name_short");
  s.specialtyCode = f.optString("specialty_code");
  s.visitTypes = f.objectList("visit_types", [](const Json& j) { return shared(ScheduleVisitType::fromJson(j)); });
  return s;
}

Json ScheduleSpecialty::toJson() const {
  Json j = Json::object();
  j["epic_specialty_id"] = toJsonValue(epicSpecialtyId);
  j["epic_specialty_name"] = toJsonValue(epicSpecialtyName);
  j["provider_specialty_name"] = toJsonValue(providerSpecialtyName);
  j["epic_specialty_name_short"] = toJsonValue(epicSpecialtyNameShort);
  j["specialty_code"] = toJsonValue(specialtyCode);
  j["visit_types"] = arrayOf(visitTypes, [](const ScheduleVisitTypePtr& v) { return v->toJson(); });
  return j;
}

// Without an ID the answer is false whatever the visit types hold; otherwise one bookable visit
// type is enough, and an empty list gives false.
bool ScheduleSpecialty::canOpenSchedule(const QDateTime& now) const {
  if (epicSpecialtyId.isEmpty()) return false;
  return std::any_of(visitTypes.begin(), visitTypes.end(),
                     [&now](const ScheduleVisitTypePtr& v) { return v->canOpenSchedule(now); });
}

// Broader than canOpenSchedule: it ignores the clock and the visit-type ID, so a type whose slots
// have all passed is still listed.
QList<ScheduleVisitTypePtr> ScheduleSpecialty::newVisitTypes() const {
  QList<ScheduleVisitTypePtr> out;
  for (const ScheduleVisitTypePtr& v : visitTypes)
    if (v->isNewPatientVisitType && v->hasTimeSlots()) out.push_back(v);
  return out;
}

// ---------------------------------------------------------------------------
// ScheduleDepartment
// ---------------------------------------------------------------------------

ScheduleDepartment ScheduleDepartment::fromJson(const Json& json) {
  JsonFields f(json, "ScheduleDepartment");
  ScheduleDepartment d;
  d.epicDepartmentId = f.string("epic_department_id");
  d.locationId = f.string("location_id");
  // A reply without an address gives an empty Address, so the code that reads `address` needs no
  // presence check. Its individual fields may still be unset.
  d.address = f.optObject("address", Address::fromJson).value_or(Address{});
  d.instructions = f.optString("instructions");
  d.specialties = f.objectList("specialties", [](const Json& j) { return shared(ScheduleSpecialty::fromJson(j)); });
  return d;
}

// `location` is left out on purpose of the format: it comes from the doctor, and
// ProviderSchedule::fromJson binds it again after reading.
Json ScheduleDepartment::toJson() const {
  Json j = Json::object();
  j["epic_department_id"] = toJsonValue(epicDepartmentId);
  j["location_id"] = toJsonValue(locationId);
  j["address"] = address.toJson();
  j["instructions"] = toJsonValue(instructions);
  j["specialties"] = arrayOf(specialties, [](const ScheduleSpecialtyPtr& s) { return s->toJson(); });
  return j;
}

// Null stands for both cases with nothing to preselect: no specialty at all, or several to choose
// from.
ScheduleSpecialtyPtr ScheduleDepartment::defaultSpecialty() const {
  return specialties.size() == 1 ? specialties.first() : nullptr;
}

bool ScheduleDepartment::canOpenSchedule(const QDateTime& now) const {
  if (epicDepartmentId.isEmpty()) return false;
  return std::any_of(specialties.begin(), specialties.end(),
                     [&now](const ScheduleSpecialtyPtr& s) { return s->canOpenSchedule(now); });
}

// ---------------------------------------------------------------------------
// ProviderSchedule
// ---------------------------------------------------------------------------

ProviderSchedule ProviderSchedule::fromJson(const Json& json, const Doctor& doctor) {
  JsonFields f(json, "ProviderSchedule");
  ProviderSchedule s;
  s.providerId = f.string("provider_id");
  s.epicProviderId = f.string("epic_provider_id");
  s.npi = f.string("npi");
  s.name = f.string("name");
  s.websiteUrl = f.optString("provider_website_url");
  s.departments = f.objectList("departments", [](const Json& j) { return shared(ScheduleDepartment::fromJson(j)); });
  // Must follow the reading of `departments`, whose location IDs it looks up. If it throws, the
  // half-built schedule is dropped with this call.
  s.loadMissingLocations(doctor);
  return s;
}

Json ProviderSchedule::toJson() const {
  Json j = Json::object();
  j["provider_id"] = toJsonValue(providerId);
  j["epic_provider_id"] = toJsonValue(epicProviderId);
  j["npi"] = toJsonValue(npi);
  j["name"] = toJsonValue(name);
  j["provider_website_url"] = toJsonValue(websiteUrl);
  j["departments"] = arrayOf(departments, [](const ScheduleDepartmentPtr& d) { return d->toJson(); });
  return j;
}

void ProviderSchedule::loadMissingLocations(const Doctor& doctor) {
  // Each department's look-up takes constant time.
  const QHash<QString, qsizetype> byId = doctor.locationPositions();
  // Collects the locations in department order first, so that entry i belongs to department i and
  // nothing is changed while a look-up can still fail.
  QList<DoctorLocation> found;
  found.reserve(departments.size());
  for (const ScheduleDepartmentPtr& d : departments) {
    const auto at = byId.constFind(d->locationId);
    if (at == byId.constEnd()) {
      // A doctor in its list form carries no practising locations.
      if (doctor.locations.isSet()) (void)doctor.findLocation(d->locationId);  // says which is missing
      // Ends the look-up whenever an ID has no match, so `found` never gets out of step with
      // `departments`.
      throw ScheduleLocationError(d->locationId);
    }
    // The map gives a position in the doctor's list, not the location itself. Two departments with
    // the same location ID each get their own entry.
    found.push_back(doctor.locations().at(*at));
  }
  // Reached only when every department has a match. The records are shared, so anyone already
  // holding one of these departments sees the new binding too.
  for (qsizetype i = 0; i < departments.size(); ++i) departments[i]->location = std::move(found[i]);
}

ScheduleDepartmentPtr ProviderSchedule::defaultDepartment() const {
  return departments.size() == 1 ? departments.first() : nullptr;
}

// Needs exactly one department and exactly one specialty in it; otherwise null.
ScheduleSpecialtyPtr ProviderSchedule::defaultSpecialty() const {
  const ScheduleDepartmentPtr department = defaultDepartment();
  return department ? department->defaultSpecialty() : nullptr;
}

QList<ScheduleDepartmentPtr> ProviderSchedule::openSchedulableDepartments(const QDateTime& now) const {
  QList<ScheduleDepartmentPtr> out;
  for (const ScheduleDepartmentPtr& d : departments)
    if (d->canOpenSchedule(now)) out.push_back(d);
  return out;
}

QList<ScheduleSpecialtyPtr> ProviderSchedule::specialties() const {
  QList<ScheduleSpecialtyPtr> out;
  // Holds addresses, so only the very same record met twice is left out. Specialties with equal
  // content in two departments are separate records and both stay.
  QSet<const ScheduleSpecialty*> seen;
  for (const ScheduleDepartmentPtr& d : departments) {
    for (const ScheduleSpecialtyPtr& s : d->specialties) {
      // The set's size grows only when the record was new, which tells a first meeting from a
      // repeat with a single look-up.
      const qsizetype before = seen.size();
      seen.insert(s.get());
      if (seen.size() != before) out.push_back(s);
    }
  }
  return out;
}

// Names are not made unique: a specialty offered in two departments appears twice in the text.
// Without specialties the text is empty.
QString ProviderSchedule::specialtyNames() const {
  QStringList names;
  for (const ScheduleSpecialtyPtr& s : specialties()) names.push_back(s->epicSpecialtyName);
  return names.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------
// ProviderScheduleResponse
// ---------------------------------------------------------------------------

ProviderScheduleResponse ProviderScheduleResponse::fromResponse(const Json& body, int statusCode,
                                                                const Doctor& doctor) {
  ProviderScheduleResponse r;
  // The early returns also leave the status code unset, so a result without a schedule carries
  // nothing from the reply.
  if (body.is_null()) return r;
  JsonFields f(body, "ProviderScheduleResponse");
  // Tests only for the key: a "schedule" that is null passes and is then read like any other
  // value.
  if (!f.contains("schedule")) return r;
  r.id = f.optString("ID");
  r.schedule = f.object("schedule", [&doctor](const Json& j) { return shared(ProviderSchedule::fromJson(j, doctor)); });
  r.duration = f.optString("duration");
  r.statusCode = statusCode;
  return r;
}

// Unlike fromResponse, this has no early return for a missing schedule, and it leaves the status
// code and error message unset even though toJson writes them.
ProviderScheduleResponse ProviderScheduleResponse::fromJson(const Json& json, const Doctor& doctor) {
  JsonFields f(json, "ProviderScheduleResponse");
  ProviderScheduleResponse r;
  r.id = f.optString("ID");
  r.schedule = f.object("schedule", [&doctor](const Json& j) { return shared(ProviderSchedule::fromJson(j, doctor)); });
  r.duration = f.optString("duration");
  return r;
}

Json ProviderScheduleResponse::toJson() const {
  // Checked before the schedule is dereferenced below.
  if (!schedule) throw std::logic_error("ProviderScheduleResponse has no schedule to write");
  Json j = Json::object();
  j["ID"] = toJsonValue(id);
  j["schedule"] = schedule->toJson();
  j["duration"] = toJsonValue(duration);
  j["statusCode"] = toJsonValue(statusCode);
  j["errorMessage"] = toJsonValue(errorMessage);
  return j;
}

}  // namespace corvane
