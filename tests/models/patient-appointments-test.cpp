// Appointments: time buckets against an injected clock, their order, the dashboard
// selection, the booking body and the labels.

#include "patient-support.h"

namespace corvane::testing {
namespace {

// A read appointment with the given date-time text (or null) and provider.
Json appointmentJson(const Json& dateTime, const std::string& providerId = "P1", const std::string& id = "") {
  // Every key the reader requires is filled in, so a test can spoil one key and know the rest
  // still read. The location and doctor keys are absent, which the reader accepts.
  Json j = parseJson(R"({
    "appointment_id": null, "provider_id": "P1", "epic_provider_id": "E1", "provider_name": "Dr A",
    "appointment_date_time": null, "epic_department_id": "D1", "department_address_line1": "1 Main St",
    "department_address_line2": null, "department_city": "Long Beach", "department_state": "CA",
    "department_zip_code": "90802", "location_id": "L1", "epic_specialty_id": null, "specialty": null,
    "epic_visit_type_id": null, "appointment_type": null, "appointment_reason": null, "status": "Scheduled"})");
  j["appointment_date_time"] = dateTime;
  j["provider_id"] = providerId;
  // An empty id leaves appointment_id null, as for an appointment that has no ID yet; the text
  // form then prints "null" for it.
  if (!id.empty()) j["appointment_id"] = id;
  return j;
}

// A null pointer stands for an undated appointment and becomes JSON null. That is a value the
// reader accepts, unlike a date-time it never reached.
PatientAppointment appointmentAt(const char* dateTime) {
  return PatientAppointment::fromJson(appointmentJson(dateTime ? Json(dateTime) : Json(nullptr)));
}

// The date-time texts of a list ("none" for no date).
QStringList timesOf(const QList<PatientAppointment>& list) {
  QStringList out;
  for (const auto& a : list) {
    // The field holds an optional, so an undated appointment gives an empty one here. The year is
    // left out of the text, so dates that differ only by year would look the same.
    const auto& t = a.appointmentDateTime();
    out << (t ? t->toString("MM-dd HH:mm") : QStringLiteral("none"));
  }
  return out;
}

// PatientAppointments::fromJson sorts while it builds the list and reads the clock for that. A
// test that checks order must therefore create its FixedClock before calling this.
PatientAppointments listOf(std::initializer_list<const char*> dateTimes) {
  Json array = Json::array();
  for (const char* t : dateTimes) array.push_back(appointmentJson(t ? Json(t) : Json(nullptr)));
  return PatientAppointments::fromJson(array);
}

// Noon leaves room on both sides of the same day, so a passed and a coming appointment can both be
// "Today". The seven-day window around it runs from 26 February 12:00 to 12 March 12:00.
const QDateTime kNow = pst("2025-03-05 12:00");

// The text carries neither zone nor milliseconds, so the reader sees only the wall-clock digits of
// dateTime and takes them as local time.
PatientAppointment appointmentAt(const QDateTime& dateTime) {
  return PatientAppointment::fromJson(appointmentJson(dateTime.toString("yyyy-MM-ddTHH:mm:ss").toStdString()));
}

TEST(AppointmentBuckets, FollowTheClock) {
  FixedClock clock(kNow);
  // Both bounds come from the functions that the bucket rules use, so the rows 60 seconds either
  // side test the edges wherever they fall. SevenDayBoundsComeFromTheClock pins the dates
  // themselves.
  const QDateTime weekAhead = PatientAppointment::upcomingDaysDate(kNow);
  const QDateTime weekBack = PatientAppointment::recentDaysDate(kNow);
  const struct {
    QDateTime dateTime;
    // A higher number comes earlier in a sorted list: 4 today, 3 upcoming, 2 recent, 1 future, 0
    // past and -1 undated. Recent therefore goes ahead of Future.
    int bucket;
    const char* description;
  } cases[] = {
      {local("2025-03-05 09:00"), 4, "Today"},  // passed, still today
      {local("2025-03-05 23:59"), 4, "Today"},
      {kNow, 4, "Today"},  // exactly now
      {local("2025-03-08 10:00"), 3, "Upcoming"},
      {weekAhead.addSecs(-60), 3, "Upcoming"},  // just within seven days
      {weekAhead.addSecs(60), 1, "Future"},
      {local("2025-03-20 08:00"), 1, "Future"},
      {local("2025-03-01 08:00"), 2, "Recent"},
      {weekBack.addSecs(60), 2, "Recent"},  // just within seven days back
      {weekBack.addSecs(-60), 0, "Past"},
      {local("2025-02-01 08:00"), 0, "Past"},
      {QDateTime(), -1, ""},
  };
  for (const auto& c : cases) {
    // An invalid QDateTime in the table means "no date". It has to take the null-pointer overload,
    // because formatting it would give an empty text instead of JSON null.
    const PatientAppointment a = c.dateTime.isValid() ? appointmentAt(c.dateTime) : appointmentAt(nullptr);
    const std::string label = c.dateTime.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(a.whenSort(), c.bucket) << label;
    EXPECT_EQ(a.whenDescription(), c.description) << label;
  }
}

TEST(AppointmentBuckets, MoveAsTimePasses) {
  FixedClock clock(kNow);
  // The appointment is read once and then only the clock moves, which shows that the bucket is
  // worked out at each call and not stored when reading.
  const PatientAppointment a = appointmentAt("2025-03-08T10:00:00");
  EXPECT_EQ(a.whenDescription(), "Upcoming");
  clock.set(pst("2025-03-08 09:00"));
  EXPECT_EQ(a.whenDescription(), "Today");
  clock.set(pst("2025-03-09 09:00"));
  EXPECT_EQ(a.whenDescription(), "Recent");
  // Seven days before 16 March 09:00 is 9 March 09:00. The appointment of 8 March 10:00 lies
  // before that, so it has dropped from Recent to Past.
  clock.set(pst("2025-03-16 09:00"));
  EXPECT_EQ(a.whenDescription(), "Past");
  // Setting the clock back works too: the window now ends on 27 February 09:00, so 8 March is
  // beyond it and counts as Future.
  clock.set(pst("2025-02-20 09:00"));
  EXPECT_EQ(a.whenDescription(), "Future");
}

TEST(AppointmentBuckets, SevenDayBoundsComeFromTheClock) {
  FixedClock clock(kNow);
  // The bound keeps the time of day and crosses the month end: 5 March less seven days is 26
  // February, as 2025 has no 29 February.
  EXPECT_EQ(PatientAppointment::recentDaysDate(), pst("2025-02-26 12:00"));
  EXPECT_EQ(PatientAppointment::upcomingDaysDate(), pst("2025-03-12 12:00"));
}

TEST(AppointmentBuckets, AnUnsetDateTimeFails) {
  LogCapture capture;
  Json j = appointmentJson("2025-03-05T09:00:00");
  j["provider_name"] = 5;  // the reader stops before the date-time
  // The reader logs the fault and returns what it has, so the date-time is unset here. A null
  // date-time is different: it is set, and gives bucket -1 and an empty description instead of an
  // exception.
  const PatientAppointment a = PatientAppointment::fromJson(j);
  EXPECT_THROW(a.whenSort(kNow), UnsetFieldError);
  EXPECT_THROW(a.whenDescription(kNow), UnsetFieldError);
  EXPECT_THROW(a.semanticsLabelString(), UnsetFieldError);
}

TEST(AppointmentOrder, TodayUpcomingRecentFuturePastThenUndated) {
  FixedClock clock(kNow);
  // Direction depends on the bucket. Today, Upcoming and Future run earliest first (09:00 before
  // 15:00, 20 March before 25 March), while Recent and Past run latest first (3 March before 1
  // March).
  const PatientAppointments list =
      listOf({nullptr, "2025-03-05T15:00:00", "2025-03-05T09:00:00", "2025-03-08T10:00:00", "2025-03-01T10:00:00",
              "2025-03-03T10:00:00", "2025-03-20T10:00:00", "2025-02-01T10:00:00", "2025-03-25T10:00:00",
              "2025-01-01T10:00:00", nullptr});
  EXPECT_EQ(timesOf(list.appointments),
            QStringList({"03-05 09:00", "03-05 15:00", "03-08 10:00", "03-03 10:00", "03-01 10:00", "03-20 10:00",
                         "03-25 10:00", "02-01 10:00", "01-01 10:00", "none", "none"}));
  // With one reading shared by all comparisons, no appointment can change bucket in the middle of
  // a sort and make the comparisons contradict each other.
  EXPECT_EQ(clock.reads, 1) << "the clock is read once per sort";
}

TEST(AppointmentOrder, ComparesInstantsWhateverTheirZone) {
  // Two past appointments: a local one and a UTC one an hour earlier.
  const QDateTime localLater = local("2025-02-01 10:00");
  Json array = Json::array();
  // Where local time is eight hours behind UTC, this text says 17:00Z and the other says 10:00.
  // Comparing the digits would make the UTC one the later of the two, although it is an hour
  // earlier.
  array.push_back(appointmentJson(localLater.addSecs(-3600).toUTC().toString(Qt::ISODate).toStdString(), "utc"));
  array.push_back(appointmentJson("2025-02-01T10:00:00", "local"));
  FixedClock clock(kNow);
  const PatientAppointments list = PatientAppointments::fromJson(array);
  ASSERT_EQ(list.appointments.size(), 2);
  EXPECT_EQ(list.appointments[0].providerId(), "local") << "the later past one first";
}

TEST(AppointmentOrder, UndatedAppointmentsAreEqual) {
  const PatientAppointment a = appointmentAt(nullptr);
  const PatientAppointment b = appointmentAt(nullptr);
  // Passing kNow to compareTo leaves the clock out of it, so no FixedClock is needed here.
  EXPECT_EQ(a.compareTo(b, kNow), 0);
  // A positive result puts the undated one after the other, even when that other is long past.
  EXPECT_GT(a.compareTo(appointmentAt("2025-01-01T00:00:00"), kNow), 0);
}

TEST(AppointmentOrder, AnAppointmentThatDoesNotReadIsLeftOut) {
  FixedClock clock(kNow);
  LogCapture capture;
  Json array = Json::array();
  // The past appointment is sent before today's, so the expected result also proves that the
  // remaining entries were sorted.
  array.push_back(appointmentJson("2025-02-01T10:00:00", "P-past"));
  Json bad = appointmentJson("2025-03-05T10:00:00", "P-bad");
  bad["epic_provider_id"] = nullptr;  // required: the reader stops before the date-time
  array.push_back(bad);
  array.push_back(appointmentJson("2025-03-05T09:00:00", "P-today"));
  const PatientAppointments list = PatientAppointments::fromJson(array);
  QStringList providers;
  for (const auto& a : list.appointments) providers << a.providerId();
  EXPECT_EQ(providers, QStringList({"P-today", "P-past"})) << "the others are kept and sorted";
  // Two lines come from one fault: first the record's reader, then the list's reader, which counts
  // entries from 1. Leaving the entry out also spares the sort a date-time that is unset.
  EXPECT_EQ(loggedMessages(capture),
            QStringList({"Error parsing PatientAppointment", "Skipped appointment 2 of 3: it could not be read"}));
}

TEST(AppointmentOrder, AnEntryThatIsNotAnObjectIsLeftOut) {
  FixedClock clock(kNow);
  LogCapture capture;
  Json array = Json::array();
  array.push_back(appointmentJson("2025-02-01T10:00:00"));
  array.push_back(appointmentJson("2025-03-05T09:00:00"));
  // The bad entry sits before the last one, so finding 8 March in the result shows that reading
  // goes on past it. The address list, by contrast, stops at such an entry.
  array.push_back(42);
  array.push_back(appointmentJson("2025-03-08T09:00:00"));
  const PatientAppointments list = PatientAppointments::fromJson(array);
  EXPECT_EQ(timesOf(list.appointments), QStringList({"03-05 09:00", "03-08 09:00", "02-01 10:00"}));
  EXPECT_EQ(loggedMessages(capture), QStringList({"Error parsing PatientAppointments"}));
}

TEST(AppointmentSelections, DashboardTakesCurrentOnesElseFutureElsePast) {
  // This must come before the table, because each listOf call in it sorts against the clock.
  FixedClock clock(kNow);
  const struct {
    const char* label;
    PatientAppointments list;
    QStringList expected;
  } cases[] = {
      {"current ones: today, upcoming, recent",
       listOf({"2025-03-01T10:00:00", "2025-02-01T10:00:00", "2025-03-08T10:00:00", "2025-03-20T10:00:00",
               "2025-03-05T09:00:00", "2025-03-03T10:00:00"}),
       {"03-05 09:00", "03-08 10:00", "03-03 10:00", "03-01 10:00"}},
      {"future and past only",
       listOf({"2025-02-01T10:00:00", "2025-03-25T10:00:00", "2025-03-20T10:00:00"}),
       {"03-20 10:00", "03-25 10:00"}},
      {"past only", listOf({"2025-01-01T10:00:00", "2025-02-01T10:00:00", nullptr}), {"02-01 10:00", "01-01 10:00"}},
      {"undated only", listOf({nullptr}), {}},
      {"none", listOf({}), {}},
  };
  // The first group with an entry wins as a whole: buckets 4, 3 and 2 together, else 1, else 0.
  // Undated appointments belong to no group, so a list of only those gives an empty selection.
  for (const auto& c : cases) EXPECT_EQ(timesOf(c.list.dashboardAppointments()), c.expected) << c.label;
}

TEST(AppointmentSelections, FilteredKeepsListOrder) {
  FixedClock clock(kNow);
  const PatientAppointments list = listOf({"2025-03-20T10:00:00", "2025-03-05T09:00:00", "2025-02-01T10:00:00",
                                           "2025-03-25T10:00:00", "2025-01-01T10:00:00"});
  // The argument names buckets and not an order: future ones (1) still precede past ones (0), as
  // in the sorted list.
  EXPECT_EQ(timesOf(list.filteredAppointments({0, 1})),
            QStringList({"03-20 10:00", "03-25 10:00", "02-01 10:00", "01-01 10:00"}));
  EXPECT_EQ(timesOf(list.filteredAppointments({4})), QStringList({"03-05 09:00"}));
  // No buckets means no appointments; an empty argument is not read as "no filter".
  EXPECT_TRUE(list.filteredAppointments({}).isEmpty());
}

TEST(AppointmentSelections, DistinctProviderIds) {
  Json array = Json::array();
  // All four share one date-time, so the date cannot decide their order and no fixed clock is
  // needed. The second A is dropped.
  for (const char* p : {"A", "B", "A", "C"}) array.push_back(appointmentJson("2025-02-01T10:00:00", p));
  EXPECT_EQ(PatientAppointments::fromJson(array).distinctProviderIds(), QStringList({"A", "B", "C"}));
}

TEST(AppointmentJson, ReplyWithoutLocationAndDoctorGivesEmptyRecords) {
  Json j = appointmentJson("2025-03-05T15:30:00");
  // One key is null and the other absent, which covers both ways a reply can lack a record.
  // Neither is logged as a fault.
  j["location"] = nullptr;
  LogCapture capture;
  const PatientAppointment a = PatientAppointment::fromJson(j);
  EXPECT_TRUE(capture.entries.isEmpty());
  EXPECT_EQ(a.location().locationId, "");
  EXPECT_EQ(a.location().name, "");
  EXPECT_EQ(a.doctor().providerId, "");
  EXPECT_EQ(a.doctor().wholeName, "");
  // toJson writes the booking body: 18 keys in a fixed order, without location and doctor.
  const Json written = a.toJson();
  EXPECT_EQ(keysOf(written),
            (std::vector<std::string>{"appointment_id", "provider_id", "epic_provider_id", "provider_name",
                                      "appointment_date_time", "epic_department_id", "department_address_line1",
                                      "department_address_line2", "department_city", "department_state",
                                      "department_zip_code", "location_id", "epic_specialty_id", "specialty",
                                      "epic_visit_type_id", "appointment_type", "appointment_reason", "status"}));
  EXPECT_EQ(written["appointment_date_time"], "2025-03-05T15:30:00.000");
  // The record form adds them, null for empty records.
  const Json record = a.toRecordJson();
  // The 18 keys of the booking body plus location and doctor.
  EXPECT_EQ(record.size(), 20u);
  EXPECT_TRUE(record["location"].is_null());
  EXPECT_TRUE(record["doctor"].is_null());
}

TEST(AppointmentJson, BookingFromThePlainConstructor) {
  // Fields are assigned one by one and read by calling them. Optional ones that are never assigned
  // here, such as the reason, are still written as null.
  PatientAppointment booking;
  booking.providerId = QStringLiteral("P2001");
  booking.epicProviderId = QStringLiteral("E50001");
  booking.providerName = QStringLiteral("Maya R. Okafor, MD");
  booking.appointmentDateTime = std::optional<QDateTime>(QDateTime(QDate(2025, 3, 5), QTime(23, 30), Qt::UTC));
  booking.epicDepartmentId = QStringLiteral("D10010");
  booking.departmentAddress1 = QStringLiteral("3800 Atlantic Ave");
  booking.departmentAddress2 = std::optional<QString>(QStringLiteral("Suite 200"));
  booking.departmentCity = QStringLiteral("Long Beach");
  booking.departmentState = QStringLiteral("CA");
  booking.departmentZip = QStringLiteral("90807");
  booking.locationId = QStringLiteral("L1001");
  booking.specialtyName = std::optional<QString>(QStringLiteral("Internal Medicine"));
  booking.appointmentStatus = std::optional<QString>(QStringLiteral("Scheduled"));

  const Json j = booking.toJson();
  EXPECT_EQ(j.size(), 18u);
  EXPECT_EQ(j.begin().key(), "appointment_id");
  EXPECT_TRUE(j["appointment_id"].is_null());
  EXPECT_TRUE(j["appointment_reason"].is_null());
  EXPECT_TRUE(j["epic_visit_type_id"].is_null());
  EXPECT_EQ(j["status"], "Scheduled");
  EXPECT_EQ(j["appointment_date_time"], "2025-03-05T23:30:00.000Z");
  EXPECT_FALSE(j.contains("doctor"));
  EXPECT_FALSE(j.contains("location"));
  EXPECT_FALSE(booking.doctor.isSet());

  // A required text that was never given is not sent as something else.
  PatientAppointment incomplete;
  // Only optional fields fall back to null. A required one such as the provider ID must be
  // assigned before toJson is called, or it throws.
  EXPECT_THROW(incomplete.toJson(), UnsetFieldError);
}

TEST(AppointmentJson, LabelsAndTextForms) {
  Json j = appointmentJson("2025-03-05T15:30:00", "P1", "AP-7");
  const PatientAppointment a = PatientAppointment::fromJson(j);
  EXPECT_EQ(a.semanticsLabelString(), "Appointment with Dr A at 2025-03-05 15:30:00.000");
  EXPECT_EQ(a.toString(), "Appointment ID: AP-7 with Dr A on 2025-03-05 15:30:00.000");

  const PatientAppointment utc = appointmentAt("2025-03-05T15:30:00Z");
  // A UTC time keeps its "Z" in the label, while a local time is shown without any zone.
  EXPECT_EQ(utc.semanticsLabelString(), "Appointment with Dr A at 2025-03-05 15:30:00.000Z");
  const PatientAppointment undated = appointmentAt(nullptr);
  // Null prints as "null", whereas an unset date-time makes the same call throw.
  EXPECT_EQ(undated.semanticsLabelString(), "Appointment with Dr A at null");
  EXPECT_EQ(undated.toString(), "Appointment ID: null with Dr A on null");
}

}  // namespace
}  // namespace corvane::testing
