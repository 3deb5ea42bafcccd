// The scheduling selection state: the cascade of clears, which steps show and in which
// state, the steps' order, and the appointment built from the choices.

#include "schedule-support.h"

#include "models/schedule-selections-model.h"
#include "utilities/extensions.h"

#include <QDate>

#include <functional>

namespace corvane::testing {
namespace {

// The fixture's schedule with the page's selections on it, and names for its records.
struct Page {
  // The initializers mix the parameter and the member of the same name: `doctor` inside the
  // parentheses is the record passed in, `this->doctor` the shared pointer. The reply is read
  // twice so that `response` and `other` hold equal values in separate records, which lets a test
  // tell a changed record from an equal one.
  explicit Page(const Json& reply = scheduleReply(), const Doctor& doctor = vasquez())
      : clock(fixtureNow()),
        doctor(std::make_shared<const Doctor>(doctor)),
        response(ProviderScheduleResponse::fromResponse(reply, 200, doctor)),
        other(ProviderScheduleResponse::fromResponse(reply, 200, doctor)),
        selections(this->doctor) {}

  // These four shortcuts take positions in the reply and check no bounds, so a test that removes
  // items from the reply may only ask for the ones left. v(0, 0, 1), for instance, is the second
  // visit type of the first specialty of the first department.
  ScheduleDepartmentPtr d(int i) const { return response.schedule->departments[i]; }
  ScheduleSpecialtyPtr s(int di, int si) const { return d(di)->specialties[si]; }
  ScheduleVisitTypePtr v(int di, int si, int vi) const { return s(di, si)->visitTypes[vi]; }
  ScheduleTimeSlotPtr t(int di, int si, int vi, int ti) const { return v(di, si, vi)->timeSlots[ti]; }

  // The page's first update, then a department, specialty, visit type, day and slot.
  void chooseAll() {
    // Each choice gets an update of its own, in the order of the steps, because a changed choice
    // clears the ones after it. The day goes before the slot for the same reason: an update with a
    // day and no slot drops the slot already chosen.
    selections.updateSelections({.schedule = response.schedule, .doctor = doctor, .offstage = true});
    selections.updateSelections({.department = d(0)});
    selections.updateSelections({.specialty = s(0, 0)});
    selections.updateSelections({.visitType = v(0, 0, 0)});
    selections.updateSelections({.focusedDay = QDate(2024, 3, 12)});
    selections.updateSelections({.timeSlot = t(0, 0, 0, 1)});
  }

  // "d0.s1.v0.t2" for a record of the schedule, "other" for one of another schedule.
  template <typename T>
  QString name(const std::shared_ptr<T>& record) const {
    // The search compares addresses, not contents, so a copy of a record or the same record from
    // `other` doesn't count as found.
    if (!record) return "-";
    const auto& departments = response.schedule->departments;
    for (int di = 0; di < departments.size(); ++di) {
      const QString dn = QString("d%1").arg(di);
      // Both sides are compared as untyped pointers, so one template can look for a department,
      // specialty, visit type or slot through all levels, whatever T is.
      if (static_cast<const void*>(departments[di].get()) == record.get()) return dn;
      for (int si = 0; si < departments[di]->specialties.size(); ++si) {
        const auto& sp = departments[di]->specialties[si];
        const QString sn = dn + QString(".s%1").arg(si);
        if (static_cast<const void*>(sp.get()) == record.get()) return sn;
        for (int vi = 0; vi < sp->visitTypes.size(); ++vi) {
          const auto& vt = sp->visitTypes[vi];
          const QString vn = sn + QString(".v%1").arg(vi);
          if (static_cast<const void*>(vt.get()) == record.get()) return vn;
          for (int ti = 0; ti < vt->timeSlots.size(); ++ti)
            if (static_cast<const void*>(vt->timeSlots[ti].get()) == record.get()) return vn + QString(".t%1").arg(ti);
        }
      }
    }
    // A slot made by hand in a test also ends here, as does a copied department.
    return "other";
  }

  // The whole state goes into one line of text, so a test compares everything at once and also
  // notices a field that changed when it should not have. A dash stands for a value that isn't
  // there.
  QString describe() const {
    const ScheduleSelections& x = selections;
    // "S2" means any schedule other than the page's own; the pointer is compared, so an equal
    // schedule read a second time counts as another one.
    const QString schedule = !x.schedule() ? "-" : (x.schedule() == response.schedule ? "S" : "S2");
    return QStringList{
        "doctor=" + (x.doctor() ? x.doctor()->providerId : "-"),
        "location=" + (x.location() ? x.location()->locationId.value_or("?") : "-"),
        "schedule=" + schedule,
        "department=" + name(x.department()),
        "specialty=" + name(x.specialty()),
        "visitType=" + name(x.visitType()),
        "timeSlot=" + name(x.timeSlot()),
        "scheduled=" + (x.isScheduled() ? QString(*x.isScheduled() ? "true" : "false") : "-"),
        "day=" + (x.focusedDay() ? x.focusedDay()->toString(Qt::ISODate) : "-"),
        QString("offstage=") + (x.offstage() ? "true" : "false"),
    }
        .join(' ');
  }

  // Members are built in the order of declaration, so the clock is fixed before the replies are
  // read. A test can move it later with set().
  FixedScheduleClock clock;
  // This has to stay above `selections`, whose constructor receives it.
  std::shared_ptr<const Doctor> doctor;
  ProviderScheduleResponse response;
  ProviderScheduleResponse other;  // the same document read again: other records
  ScheduleSelections selections;
};

// Covers a page where there is nothing to pick for location and specialty: the schedule's defaults
// fill both, and the patient starts at the visit type.
TEST(ScheduleSelections, TheFirstUpdateTakesTheOnlyDepartmentAndSpecialty) {
  // One department with one specialty.
  Json reply = withoutItem(scheduleReply(), "/schedule/departments/1");
  // The second removal works on the result of the first, leaving d0 with s0 alone.
  reply = withoutItem(reply, "/schedule/departments/0/specialties/1");
  Page page(reply);
  ScheduleSelections& x = page.selections;
  // Before any update the state names no doctor, although the constructor was given one, and
  // `scheduled` has no value at all, which differs from the false it holds after the update below.
  EXPECT_EQ(page.describe(),
            "doctor=- location=- schedule=- department=- specialty=- visitType=- timeSlot=- "
            "scheduled=- day=- offstage=true");

  const ProviderSchedule& schedule = *page.response.schedule;
  // Designated initializers must follow the declaration order of the fields, here and in the other
  // updates, or the code doesn't compile.
  x.updateSelections({.schedule = page.response.schedule,
                      .doctor = page.doctor,
                      .department = schedule.defaultDepartment(),
                      .specialty = schedule.defaultSpecialty(),
                      .offstage = true});
  EXPECT_EQ(page.describe(),
            "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s0 visitType=- "
            "timeSlot=- scheduled=false day=- offstage=true");
  // The text above shows only the provider ID; this checks that the very same record is held,
  // since shared pointers compare by address.
  EXPECT_EQ(x.doctor(), page.doctor);

  QStringList shown, states;
  // The steps come in display order, so the two lists line up: three complete, the visit type
  // open, and the two after it hidden and disabled.
  for (const ScheduleStep* step : ScheduleStep::values()) {
    shown << (x.canDisplayStep(*step) ? "shown" : "hidden");
    states << toString(x.stepState(*step));
  }
  EXPECT_EQ(shown, QStringList({"shown", "shown", "shown", "shown", "hidden", "hidden"}));
  EXPECT_EQ(states,
            QStringList({"ScheduleStepState.complete", "ScheduleStepState.complete", "ScheduleStepState.complete",
                         "ScheduleStepState.open", "ScheduleStepState.disabled", "ScheduleStepState.disabled"}));
}

// Every row starts from a new page with all choices made, sends one update and compares the full
// state and the log.
TEST(ScheduleSelections, EachChangedChoiceClearsTheChoicesAfterIt) {
  // The state each row starts from, and the expected result of the rows that must change nothing.
  const QString all =
      "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s0 visitType=d0.s0.v0 timeSlot=d0.s0.v0.t1 "
      "scheduled=true day=2024-03-12 offstage=true";
  struct Case {
    const char* why;
    // A function rather than a finished update, because the records must come from the page built
    // for that row; records of another page would have other addresses and count as changes.
    std::function<ScheduleSelectionUpdates(Page&)> update;
    QString expected;
    // Left at null, the row demands that nothing is logged. Otherwise it is the beginning of the
    // single message.
    const char* logged = nullptr;  // the one line logged
  };
  // Two things hold across the rows. The focused day outlives every change, even a new schedule or
  // doctor, and moves only when the update names one. The scheduled flag falls back to false with
  // a new record among the choices, but stays true when only a day or the offstage flag is sent.
  const Case cases[] = {
      {"another visit type clears the slot only",
       [](Page& p) { return ScheduleSelectionUpdates{.visitType = p.v(0, 0, 1)}; },
       "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s0 visitType=d0.s0.v1 timeSlot=- "
       "scheduled=false day=2024-03-12 offstage=true"},
      {"the same visit type changes nothing",
       [](Page& p) { return ScheduleSelectionUpdates{.visitType = p.v(0, 0, 0)}; }, all},
      {"another specialty clears visit type and slot",
       [](Page& p) { return ScheduleSelectionUpdates{.specialty = p.s(0, 1)}; },
       "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s1 visitType=- timeSlot=- "
       "scheduled=false day=2024-03-12 offstage=true"},
      {"another department takes its location and its only specialty",
       [](Page& p) { return ScheduleSelectionUpdates{.department = p.d(1)}; },
       "doctor=P2009 location=L1002 schedule=S department=d1 specialty=d1.s0 visitType=- timeSlot=- "
       "scheduled=false day=2024-03-12 offstage=true"},
      {"a department's only specialty wins over the update's",
       [](Page& p) { return ScheduleSelectionUpdates{.department = p.d(1), .specialty = p.s(0, 1)}; },
       "doctor=P2009 location=L1002 schedule=S department=d1 specialty=d1.s0 visitType=- timeSlot=- "
       "scheduled=false day=2024-03-12 offstage=true"},
      {"the same department keeps its choices; the specialty still applies",
       [](Page& p) { return ScheduleSelectionUpdates{.department = p.d(0), .specialty = p.s(0, 1)}; },
       "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s1 visitType=- timeSlot=- "
       "scheduled=false day=2024-03-12 offstage=true"},
      {"a day in focus clears the slot, also the same day",
       [](Page&) { return ScheduleSelectionUpdates{.focusedDay = QDate(2024, 3, 12)}; },
       "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s0 visitType=d0.s0.v0 timeSlot=- "
       "scheduled=true day=2024-03-12 offstage=true"},
      {"a day with a slot keeps the slot",
       [](Page& p) { return ScheduleSelectionUpdates{.timeSlot = p.t(0, 0, 0, 3), .focusedDay = QDate(2024, 3, 9)}; },
       "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s0 visitType=d0.s0.v0 timeSlot=d0.s0.v0.t3 "
       "scheduled=false day=2024-03-09 offstage=true"},
      {"a new schedule starts over with the original doctor",
       [](Page& p) { return ScheduleSelectionUpdates{.schedule = p.other.schedule, .offstage = false}; },
       "doctor=P2009 location=- schedule=S2 department=- specialty=- visitType=- timeSlot=- "
       "scheduled=false day=2024-03-12 offstage=false"},
      {"the same schedule changes nothing",
       [](Page& p) { return ScheduleSelectionUpdates{.schedule = p.response.schedule, .doctor = p.doctor}; }, all},
      {"another doctor: its primary location, no schedule",
       [](Page&) {
         // No department is chosen after this, so the location can only come from the new doctor's
         // own record, L1001 for P2001.
         return ScheduleSelectionUpdates{.doctor = std::make_shared<const Doctor>(directoryDoctor("P2001"))};
       },
       "doctor=P2001 location=L1001 schedule=- department=- specialty=- visitType=- timeSlot=- "
       "scheduled=false day=2024-03-12 offstage=true"},
      {"the measuring flag alone", [](Page&) { return ScheduleSelectionUpdates{.offstage = false}; },
       "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s0 visitType=d0.s0.v0 timeSlot=d0.s0.v0.t1 "
       "scheduled=true day=2024-03-12 offstage=false"},
      {"a slot starting within two hours is not taken",
       [](Page&) {
         // The slot is built by hand and belongs to no schedule. The refusal leaves the earlier
         // slot t1 in place instead of clearing it, and is logged rather than thrown.
         return ScheduleSelectionUpdates{
             .timeSlot = std::make_shared<const ScheduleTimeSlot>(utcAt("2024-03-09T05:59:00"), "soon")};
       },
       all, "Time slot not taken, it is not in the future: "},
      {"a doctor without a primary location: the flag applied before it stays, the rest is skipped",
       [](Page& p) {
         // A changed copy, so the page's own doctor keeps its location.
         Doctor noLocation = vasquez();
         noLocation.location = std::optional<DoctorLocation>();
         // The result shows the order inside the update: offstage becomes false, then the doctor
         // fails, and the visit type is never reached, so v0 stays although v1 was sent. The error
         // ends in the log and doesn't reach the caller.
         return ScheduleSelectionUpdates{
             .doctor = std::make_shared<const Doctor>(noLocation), .visitType = p.v(0, 0, 1), .offstage = false};
       },
       "doctor=P2009 location=L1011 schedule=S department=d0 specialty=d0.s0 visitType=d0.s0.v0 timeSlot=d0.s0.v0.t1 "
       "scheduled=true day=2024-03-12 offstage=false",
       "Error updating selections"},
      {"a department without its bound location changes nothing",
       [](Page& p) {
         // Copying gives the department a new address, so it counts as a changed one, while d(1)
         // keeps its location. The failure comes before any choice is cleared, which is why the
         // full state remains.
         auto unbound = std::make_shared<ScheduleDepartment>(*p.d(1));
         unbound->location.reset();
         return ScheduleSelectionUpdates{.department = unbound};
       },
       all, "Error updating selections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Page page;
    page.chooseAll();
    // chooseAll() leaves the flag false. Setting it here makes it visible in the result whether an
    // update resets it.
    page.selections.setScheduled(true);
    // A wrong starting state would make the comparison below meaningless, so the test stops here.
    ASSERT_EQ(page.describe(), all);
    // Created after the choices are made, so that only messages of the update under test are
    // counted.
    LogCapture capture;
    page.selections.updateSelections(c.update(page));
    EXPECT_EQ(page.describe(), c.expected);
    const QStringList logged = loggedMessages(capture);
    if (c.logged) {
      // An ASSERT, because the next line reads the first message and needs it to exist.
      ASSERT_EQ(logged.size(), 1);
      EXPECT_TRUE(logged[0].startsWith(c.logged)) << logged[0].toStdString();
    } else {
      EXPECT_TRUE(logged.isEmpty()) << logged.join("\n").toStdString();
    }
  }
}

// Walks through the page one choice at a time. After each choice its step turns complete and the
// next one becomes shown and open, while later steps stay hidden.
TEST(ScheduleSelections, StepsShownStatesAndBadges) {
  Page page;
  ScheduleSelections& x = page.selections;
  // The lambda holds a reference to the selections, so each call describes the state at that
  // moment.
  const auto states = [&x] {
    QStringList out;
    for (const ScheduleStep* step : ScheduleStep::values()) {
      const ScheduleStepBadge badge = x.stateBadge(*step);
      // Cuts the 18 characters of "ScheduleStepState." from the name, so "ScheduleStepState.open"
      // becomes "open".
      QString text = QString(x.canDisplayStep(*step) ? "shown " : "hidden ") + toString(badge.state).mid(18);
      // The number appears only where the badge has one, which in the texts below is on the
      // disabled steps; open and complete steps carry a symbol.
      if (badge.content == ScheduleStepBadge::Content::number) text += " #" + badge.text;
      out << text;
    }
    return out.join(", ");
  };
  // The doctor step counts as complete even before the first update, and no step is open yet.
  EXPECT_EQ(states(),
            "shown complete, hidden disabled #2, hidden disabled #3, hidden disabled #4, "
            "hidden disabled #5, hidden disabled #6");
  // No department is passed this time, so the location step waits for the patient.
  x.updateSelections({.schedule = page.response.schedule, .doctor = page.doctor});
  EXPECT_EQ(states(),
            "shown complete, shown open, hidden disabled #3, hidden disabled #4, hidden disabled #5, "
            "hidden disabled #6");
  // The first department has two specialties, so none is taken for the patient and that step
  // opens. With a single one it would be complete at once.
  x.updateSelections({.department = page.d(0)});
  EXPECT_EQ(states(),
            "shown complete, shown complete, shown open, hidden disabled #4, hidden disabled #5, "
            "hidden disabled #6");
  // Two updates before the next look, so the open step moves on by two places, from specialty to
  // time slot.
  x.updateSelections({.specialty = page.s(0, 0)});
  x.updateSelections({.visitType = page.v(0, 0, 0)});
  EXPECT_EQ(states(),
            "shown complete, shown complete, shown complete, shown complete, shown open, "
            "hidden disabled #6");
  // A slot can be chosen without a focused day; no day has been set on this page.
  x.updateSelections({.timeSlot = page.t(0, 0, 0, 0)});
  EXPECT_EQ(states(), "shown complete, shown complete, shown complete, shown complete, shown complete, shown open");
  // No choice completes the last step; only this flag does.
  x.setScheduled(true);
  EXPECT_EQ(states(),
            "shown complete, shown complete, shown complete, shown complete, shown complete, "
            "shown complete");

  // The badges: green check mark, green pencil, or the number on the disabled colour.
  const ScheduleStepBadge done = x.stateBadge(ScheduleStep::timeSlot);
  EXPECT_EQ(done.content, ScheduleStepBadge::Content::checkMark);
  EXPECT_EQ(done.background, 0xFF4CAF50u);
  // Taking the flag back reopens the last step alone, since every choice is still there.
  x.setScheduled(false);
  const ScheduleStepBadge open = x.stateBadge(ScheduleStep::scheduleAppointment);
  EXPECT_EQ(open.content, ScheduleStepBadge::Content::edit);
  EXPECT_EQ(open.background, 0xFF4CAF50u);
  EXPECT_EQ(open.text, "");
  EXPECT_EQ(open.debugLabel, "stateIcon: ScheduleStepState.open");
  // Another specialty drops the visit type and the slot, so the time slot step goes from complete
  // to disabled and gets its number back: index 4, shown as 5.
  x.updateSelections({.specialty = page.s(0, 1)});
  const ScheduleStepBadge disabled = x.stateBadge(ScheduleStep::timeSlot);
  EXPECT_EQ(disabled.content, ScheduleStepBadge::Content::number);
  // The badge carries no background of its own in this state.
  EXPECT_FALSE(disabled.background);
  EXPECT_EQ(disabled.text, "5");
}

// The steps are compared by address throughout, which pins that each one exists once and that
// lookups and arithmetic return that instance rather than a copy.
TEST(ScheduleSelections, StepOrder) {
  QStringList names;
  int index = 0;
  for (const ScheduleStep* step : ScheduleStep::values()) {
    // An index equals the position in values(), counted from 0, so the doctor is 0 and the
    // appointment 5.
    EXPECT_EQ(step->index, index++);
    EXPECT_EQ(&ScheduleStep::of(step->type), step);
    names << toString(step->type);
  }
  EXPECT_EQ(names, QStringList({"ScheduleStepType.doctor", "ScheduleStepType.location", "ScheduleStepType.specialty",
                                "ScheduleStepType.visitType", "ScheduleStepType.timeSlot",
                                "ScheduleStepType.scheduleAppointment"}));
  EXPECT_EQ(&(ScheduleStep::timeSlot + 1), &ScheduleStep::scheduleAppointment);
  // Past either end the arithmetic returns the step it started from, here and for the doctor minus
  // one.
  EXPECT_EQ(&(ScheduleStep::scheduleAppointment + 1), &ScheduleStep::scheduleAppointment);
  EXPECT_EQ(&(ScheduleStep::doctor - 1), &ScheduleStep::doctor);
  // Index 1 plus 3 gives 4, the time slot.
  EXPECT_EQ(&(ScheduleStep::location + 3), &ScheduleStep::timeSlot);
  EXPECT_EQ(&(ScheduleStep::visitType - 2), &ScheduleStep::location);
  // This tells staying put from stopping at the last step: 0 plus 6 is outside 0 to 5, and the
  // answer is the doctor, not the appointment step.
  EXPECT_EQ(&(ScheduleStep::doctor + 6), &ScheduleStep::doctor);
  // Only the sign of the result is checked, not its size.
  EXPECT_LT(ScheduleStep::location.compareTo(ScheduleStep::specialty), 0);
  EXPECT_EQ(ScheduleStep::specialty.compareTo(ScheduleStep::specialty), 0);
  EXPECT_GT(ScheduleStep::scheduleAppointment.compareTo(ScheduleStep::doctor), 0);
  EXPECT_TRUE(ScheduleStep::location == ScheduleStep::of(ScheduleStepType::location));
}

// The slot starts at 17:00 UTC and is written as 09:00, a fixed eight hours earlier. On 12 March
// 2024 California is on daylight time, so a conversion that followed the local clock would give
// 10:00 and fail here.
TEST(ScheduleSelections, TheAppointmentCarriesTheChosenSlotsPstWallClock) {
  Page page;
  page.chooseAll();
  // Building the appointment needs the choices but not the scheduled flag, which is still false at
  // this point.
  const PatientAppointment a = page.selections.appointment();
  const Json written = a.toJson();
  // Every key the booking sends, in the record's order; the slot (17:00 UTC) moved into
  // "PST" and marked as UTC, as the back end files appointments; the doctor record's
  // medical-record ID, not the schedule's.
  EXPECT_EQ(written, Json::parse(R"({
      "appointment_id": null,
      "provider_id": "P2009",
      "epic_provider_id": "E50009",
      "provider_name": "Elena Vasquez, NP",
      "appointment_date_time": "2024-03-12T09:00:00.000Z",
      "epic_department_id": "D10110",
      "department_address_line1": "430 E 1st St",
      "department_address_line2": null,
      "department_city": "Long Beach",
      "department_state": "CA",
      "department_zip_code": "90802",
      "location_id": "L1011",
      "epic_specialty_id": "SP-FM",
      "specialty": "Family Medicine",
      "epic_visit_type_id": "VT-1000",
      "appointment_type": "New Patient Visit",
      "appointment_reason": null,
      "status": "Scheduled"})"));
  // Reading the record and writing it again must keep the same keys in the same order.
  EXPECT_EQ(keysOf(written), keysOf(PatientAppointment::fromJson(written).toJson()));
  // Read back, the appointment shows the time the patient picked.
  const PatientAppointment readBack = PatientAppointment::fromJson(written);
  // The character before "AM" is U+202F, a narrow no-break space; an ordinary space would not
  // match. The scheduling format below uses ordinary spaces.
  EXPECT_EQ(DateTimeExtensions::toAppointmentFormat(*readBack.appointmentDateTime(), page.t(0, 0, 0, 1)->utc()),
            "Mar 12, 9:00" + QString(QChar(0x202F)) + "AM");
  EXPECT_EQ(DateTimeExtensions::toSchedulingFormat(page.t(0, 0, 0, 1)->scheduleTime()), "Tuesday 3/12 9:00 AM PST");
  // The new appointment identifies doctor and location by IDs and copied text; the full records
  // are not attached.
  EXPECT_FALSE(a.doctor.isSet());
  EXPECT_FALSE(a.location.isSet());
}

// Each row spoils one thing the appointment needs: a choice, a value in the reply, a value in the
// doctor's record, or the time that is left.
TEST(ScheduleSelections, AppointmentFailures) {
  struct Case {
    const char* why;
    Json reply;
    // A function, so a row can take the fixture's doctor and remove one field from its own copy.
    std::function<Doctor()> doctor;
    std::function<void(Page&)> then;  // after every choice is made
    QString expected;
  };
  // Stands for an unchanged doctor; `nothing` below does the same for the last step of a row.
  const auto asIs = [] { return vasquez(); };
  const auto nothing = [](Page&) {};
  // There are two kinds of message. Missing choices give a plain text that isn't logged, while
  // every later failure starts with "Error creating appointment" and is logged as well.
  const Case cases[] = {
      {"no slot", scheduleReply(), asIs,
       [](Page& p) { p.selections.updateSelections({.focusedDay = QDate(2024, 3, 13)}); },
       "Missing required selections"},
      {"no zip code", withValue(scheduleReply(), "/schedule/departments/0/address/zip_code", nullptr), asIs, nothing,
       "Error creating appointment: Required value missing: department.address.zipCode"},
      {"no city", withoutKey(scheduleReply(), "/schedule/departments/0/address/city"), asIs, nothing,
       "Error creating appointment: Required value missing: department.address.city"},
      {"no doctor name", scheduleReply(),
       [] {
         Doctor d = vasquez();
         d.name.reset();
         return d;
       },
       nothing, "Error creating appointment: Required value missing: doctor.name"},
      {"no medical-record ID", scheduleReply(),
       [] {
         Doctor d = vasquez();
         d.epicProviderId.reset();
         return d;
       },
       nothing, "Error creating appointment: Required value missing: doctor.epicProviderId"},
      {"the slot has come too close since it was chosen", scheduleReply(), asIs,
       [](Page& p) { p.clock.set(utcAt("2024-03-12T15:30:00")); },
       "Error creating appointment: The time slot is no longer available: "
       "this.dateTime=2024-03-12T09:00:00-08:00  utc.toPST=Tuesday 3/12 9:00 AM PST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Page page(c.reply, c.doctor());
    // Choosing must succeed in every row, even with values missing from the data; the gap is
    // noticed only when the appointment is built.
    page.chooseAll();
    c.then(page);
    const QString before = page.describe();
    LogCapture capture;
    try {
      page.selections.appointment();
      // Reached only when nothing was thrown. An exception of another type isn't caught below and
      // fails the test too.
      ADD_FAILURE() << "no failure";
    } catch (const ScheduleSelectionError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), c.expected);
    }
    EXPECT_EQ(capture.logged("Error creating appointment"), c.expected.startsWith("Error creating appointment"));
    // A failed booking must leave every selection as it was, so the patient can go on from the
    // same page.
    EXPECT_EQ(page.describe(), before);
  }
}

// The written forms contain only the fields an update sets. A field left out gives no key, not a
// null.
TEST(ScheduleSelections, UpdatesAsJsonAndText) {
  Page page;
  const ScheduleSelectionUpdates update{.schedule = page.response.schedule,
                                        .department = page.d(0),
                                        .timeSlot = page.t(0, 0, 0, 1),
                                        .offstage = true,
                                        .focusedDay = QDate(2024, 3, 12)};
  const Json j = update.toJson();
  // The field `focusedDay` is written under the key "focusDate". The keys follow the order of the
  // fields.
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"schedule", "department", "timeSlot", "offstage", "focusDate"}));
  EXPECT_EQ(j["timeSlot"], page.t(0, 0, 0, 1)->toJson());
  // A day has no time of its own and is written as midnight, in the same format as a slot.
  EXPECT_EQ(j["focusDate"], "Tuesday 3/12 12:00 AM PST");
  EXPECT_EQ(update.toString(),
            "{schedule: Elena Vasquez, NP, department: 430 E 1st St, Long Beach, CA 90802, timeSlot: Tuesday 3/12 9:00 "
            "AM PST, "
            "offstage: true, focusDate: Tuesday 3/12 12:00 AM PST}");
  // An update with nothing set is still valid and gives an empty object in both forms.
  EXPECT_EQ(ScheduleSelectionUpdates{}.toString(), "{}");
  EXPECT_EQ(ScheduleSelectionUpdates{}.toJson(), Json::object());
  // Covers the three fields the first update left out.
  const ScheduleSelectionUpdates more{.doctor = page.doctor, .specialty = page.s(0, 0), .visitType = page.v(0, 0, 0)};
  // The visit type is in capitals here, while the appointment built from the same record says "New
  // Patient Visit".
  EXPECT_EQ(more.toString(), "{doctor: Elena Vasquez, NP, specialty: Family Medicine, visitType: NEW PATIENT VISIT}");
  EXPECT_EQ(keysOf(more.toJson()), (std::vector<std::string>{"doctor", "specialty", "visitType"}));
}

}  // namespace
}  // namespace corvane::testing
