// The sample back end's schedules and bookings: every doctor who can be scheduled has
// something to book around the current date, and a booked slot shows in the patient's
// appointments and cannot be booked twice.

#include "schedule-support.h"

#include "models/schedule-selections-model.h"
#include "services/patient-service.h"
#include "services/provider-schedule-service.h"
#include "utilities/extensions.h"
#include "net/http-client.h"

#include <QDate>
#include <QSet>

namespace corvane::testing {
namespace {

// Checks the sample schedules at three levels: each directory doctor's schedule fetched over HTTP,
// the generator called directly with fixed dates, and a full booking through the patient service.
// Doctors come from the fixture, and their records decide what each schedule must hold. Schedules
// are fetched without a sign-in, but booking needs one first, because the patient service comes
// from webContext(). Slots depend on the current date, so the HTTP tests check ranges and counts,
// and exact times are left to the test with fixed dates.
QList<Json> directoryDoctors() {
  const QByteArray bytes = sample::directoryFixture("doctor-details.json");
  QList<Json> out;
  for (const Json& d : Json::parse(bytes.constData(), bytes.constData() + bytes.size())) out << d;
  return out;
}

// A doctor whose flags lack the key counts as closed to scheduling.
bool openScheduling(const Json& doctor) { return doctor["flags"].value("open_scheduling", false); }

ProviderScheduleResponse fetchSchedule(const PatientBackend& backend, const Doctor& doctor) {
  ProviderScheduleService service(std::make_shared<HttpClient>(testNetwork()), backend.server.baseUrl());
  return run(service.getProviderSchedule(ProviderScheduleServiceParameters(doctor)));
}

// The date in PST can be a day behind UTC: 03:00 UTC on the 6th is still the 5th there. Bounds
// counted from the UTC date would then be a day off.
QDate pstToday(const QDateTime& now) { return DateTimeExtensions::toTimeZone(now, "PST").date(); }

TEST(SampleSchedules, EveryDoctorWhoCanBeScheduledHasSomethingToBook) {
  PatientBackend backend;
  // One instant serves the whole test, so the split into past and future slots and the date bounds
  // agree for every doctor.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDate today = pstToday(now);
  int scheduled = 0;
  for (const Json& record : directoryDoctors()) {
    const Doctor doctor = Doctor::fromDetailJson(record);
    SCOPED_TRACE(doctor.providerId.toStdString());
    const ProviderScheduleResponse r = fetchSchedule(backend, doctor);
    EXPECT_EQ(r.statusCode, 200);
    // A doctor closed to scheduling is no failed request: the status is 200, with an error text in
    // place of the schedule.
    if (!openScheduling(record)) {
      EXPECT_FALSE(r.schedule);
      EXPECT_EQ(r.errorMessage, "Provider " + doctor.providerId + " has no open scheduling");
      continue;
    }
    ++scheduled;
    ASSERT_TRUE(r.schedule);
    const ProviderSchedule& s = *r.schedule;
    EXPECT_EQ(s.providerId, doctor.providerId);
    EXPECT_EQ(s.epicProviderId, doctor.epicProviderId);
    // A department at each of the doctor's locations, each with the doctor's specialties.
    ASSERT_EQ(s.departments.size(), doctor.locations().size());
    for (int i = 0; i < s.departments.size(); ++i) {
      const ScheduleDepartment& d = *s.departments[i];
      EXPECT_EQ(d.location->locationId, doctor.locations()[i].locationId);
      EXPECT_EQ(d.epicDepartmentId, doctor.locations()[i].epicDepartmentId);
      EXPECT_EQ(d.address, doctor.locations()[i].address);
      EXPECT_EQ(d.specialties.size(), doctor.specialties.size());
      EXPECT_TRUE(d.canOpenSchedule(now));
      // Past slots are summed over the whole department, so a single visit type may have none as
      // long as another does.
      int pastSlots = 0;
      for (const ScheduleSpecialtyPtr& sp : d.specialties) {
        ASSERT_FALSE(sp->newVisitTypes().isEmpty());
        // One visit type with aliases in each specialty is enough.
        bool aliases = false;
        for (const ScheduleVisitTypePtr& v : sp->visitTypes) {
          aliases = aliases || !v->visitTypeAliases.isEmpty();
          EXPECT_EQ(v->isVideoVisit && !doctor.videoVisits, false) << "video visits only where offered";
          // Past slots, many in the coming weeks, and days without any.
          const QList<ScheduleTimeSlotPtr> future = v->futureAppointments(now);
          pastSlots += v->timeSlots.size() - future.size();
          EXPECT_GE(future.size(), 20);
          QSet<QDate> days;
          for (const ScheduleTimeSlotPtr& t : v->timeSlots) days << t->scheduleDate();
          // Only the first and last slots are compared, which bounds the rest as long as the slots
          // run in date order. The window is 31 days, from three days back to 27 ahead.
          EXPECT_GE(v->timeSlots.first()->scheduleDate(), today.addDays(-3));
          EXPECT_LE(v->timeSlots.last()->scheduleDate(), today.addDays(27));
          int emptyDays = 0;
          // Counts the days from today to today + 13 that have no slot at all. This i hides the
          // department index of the outer loop.
          for (int i = 0; i < 14; ++i) emptyDays += days.contains(today.addDays(i)) ? 0 : 1;
          EXPECT_GE(emptyDays, 4);
        }
        EXPECT_TRUE(aliases);
      }
      EXPECT_GT(pastSlots, 0);
    }
  }
  // A fixed count shows that the loop did meet open doctors. It has to change along with the
  // open_scheduling flags in the fixture.
  EXPECT_EQ(scheduled, 8);
}

TEST(SampleSchedules, SlotsFollowTheDate) {
  const QDateTime monday = utcAt("2024-03-11T18:00:00");  // 10:00 PST
  const Json week1 = sample::sampleProviderSchedule("P2012", monday);
  // Exactly a week later is a Monday again, so the difference checked below does not come from the
  // day of the week.
  const Json week2 = sample::sampleProviderSchedule("P2012", monday.addDays(7));
  const Json& slots1 = week1["departments"][0]["specialties"][0]["visit_types"][0]["time_slots"];
  const Json& slots2 = week2["departments"][0]["specialties"][0]["visit_types"][0]["time_slots"];
  // The two checks after this read slots1[0], which needs at least one slot.
  ASSERT_FALSE(slots1.empty());
  EXPECT_NE(slots1, slots2);
  // A slot is the template's time of day in PST, given in UTC, with the PST text beside it.
  EXPECT_EQ(slots1[0]["utc"], "2024-03-08T16:00:00Z");
  EXPECT_EQ(slots1[0]["dateTime"], "2024-03-08T08:00:00-08:00");
  EXPECT_TRUE(sample::sampleProviderSchedule("P2002", monday).is_null()) << "no open scheduling";
  EXPECT_TRUE(sample::sampleProviderSchedule("P9999", monday).is_null());
}

TEST(SampleSchedules, ABookedSlotShowsInTheAppointmentsAndCannotBeBookedTwice) {
  sample::SampleSettings settings;
  // Lets getPatient bring the appointments in its single reply, which is compared with the list
  // further down.
  settings.supportsAllDataAtOnce = true;
  PatientBackend backend(settings);
  ASSERT_TRUE(backend.signIn());

  // Book the first slot that can be chosen with a doctor of one department and one specialty.
  const auto doctor = std::make_shared<const Doctor>(directoryDoctor("P2012"));
  const ProviderScheduleResponse response = fetchSchedule(backend, *doctor);
  ASSERT_TRUE(response.schedule);
  ScheduleSelections selections(doctor);
  const ProviderSchedule& schedule = *response.schedule;
  selections.updateSelections({.schedule = response.schedule,
                               .doctor = doctor,
                               .department = schedule.defaultDepartment(),
                               .specialty = schedule.defaultSpecialty(),
                               .offstage = true});
  ASSERT_TRUE(selections.specialty());
  const ScheduleVisitTypePtr visitType = selections.specialty()->newVisitTypes().first();
  const QList<ScheduleTimeSlotPtr> future = visitType->futureAppointments();
  // Two slots are needed: one to book twice, and one to show that a different slot is still
  // accepted.
  ASSERT_GE(future.size(), 2);
  selections.updateSelections({.visitType = visitType, .timeSlot = future[0]});
  // Makes sure the selection took the slot, as appointment() below builds the booking from it.
  ASSERT_EQ(selections.timeSlot(), future[0]);

  PatientService patients = webContext().patientService();
  const PatientAppointments after = run(patients.addAppointment(selections.appointment()));
  // Counts the bookings of future[0] with P2012 in a list, whichever slot was booked last.
  const auto booked = [&](const PatientAppointments& list) {
    int n = 0;
    for (const PatientAppointment& a : list.appointments)
      // Filed by the slot's "PST" wall clock, written with "Z".
      if (a.providerId() == "P2012" && a.appointmentDateTime() &&
          *a.appointmentDateTime() == toAppointmentTime(future[0]->utc()))
        ++n;
    return n;
  };
  EXPECT_EQ(booked(after), 1);
  EXPECT_EQ(booked(run(patients.getPatientAppointments())), 1);
  // The all-at-once reply has it too.
  EXPECT_EQ(run(patients.getPatient()).appointments().appointments.size(), after.appointments.size());

  // The same slot again is refused; another slot is not.
  LogCapture quiet;
  try {
    run(patients.addAppointment(selections.appointment()));
    // Reached only if the second booking does not throw.
    ADD_FAILURE() << "booked twice";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.statusCode(), 409);
  }
  // Only the slot is named here; the doctor, department and visit type chosen earlier stay
  // selected.
  selections.updateSelections({.timeSlot = future[1]});
  // booked() still looks for future[0], so the 1 means that the first booking remains, once. The
  // new one shows in the next line's total, one more than before.
  EXPECT_EQ(booked(run(patients.addAppointment(selections.appointment()))), 1);
  EXPECT_EQ(run(patients.getPatientAppointments()).appointments.size(), after.appointments.size() + 1);
}

}  // namespace
}  // namespace corvane::testing
