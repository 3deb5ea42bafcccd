// The provider schedule records: reading and writing the small fixture, the round trip,
// bad input, slot times and the "PST" day, the future-slot questions and the binding of
// departments to the doctor's practising locations.

#include "schedule-support.h"

#include "utilities/extensions.h"

#include <QDate>

namespace corvane::testing {
namespace {

// Both arguments have defaults, so a test names only the part it varies: an altered reply, another
// doctor, or neither. The status passed in is 200 every time, and an exception from the read goes
// straight to the caller, which is what the failureOf checks rely on.
ProviderScheduleResponse readFixture(const Json& reply = scheduleReply(), const Doctor& doctor = vasquez()) {
  return ProviderScheduleResponse::fromResponse(reply, 200, doctor);
}

// A visit type of the fixture with the given slot times ("utc" texts).
ScheduleVisitType visitTypeWithSlots(const std::vector<std::string>& times, bool newPatient = true) {
  // The fixture's first visit type serves as the template, so its ID and its false
  // existing-patient flag carry over, and only the new-patient flag and the slots differ from one
  // test to another. A change to that fixture entry reaches each test that builds slots here.
  Json v = scheduleReply()["schedule"]["departments"][0]["specialties"][0]["visit_types"][0];
  v["is_new_patient_visit_type"] = newPatient;
  v["time_slots"] = Json::array();
  // The "as sent: " prefix makes dateTime differ from anything computed out of utc, so a check can
  // tell the kept text from a derived one.
  for (const std::string& t : times) v["time_slots"].push_back(Json{{"utc", t}, {"dateTime", "as sent: " + t}});
  // A visit type is read on its own here, without a doctor, because only departments are bound to
  // locations.
  return ScheduleVisitType::fromJson(v);
}

// Order and duplicates are kept, so comparing two results checks the sequence of the slots as well
// as their times. The texts have three digits of milliseconds and end in Z, and expected values
// must be written the same way.
QStringList utcTexts(const QList<ScheduleTimeSlotPtr>& list) {
  QStringList out;
  for (const ScheduleTimeSlotPtr& s : list) out << toIso8601String(s->utc());
  return out;
}

TEST(ScheduleModel, ReadsTheFixture) {
  LogCapture quiet;
  const ProviderScheduleResponse r = readFixture();
  EXPECT_EQ(r.id, "P2009");
  EXPECT_EQ(r.duration, "1.234ms");
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_FALSE(r.errorMessage);
  // ASSERT rather than EXPECT, since the next statement dereferences the schedule; going on
  // without one would be undefined behaviour instead of a plain failure. The size checks below
  // guard the indexing after them in the same way.
  ASSERT_TRUE(r.schedule);

  const ProviderSchedule& s = *r.schedule;
  EXPECT_EQ(s.providerId, "P2009");
  EXPECT_EQ(s.epicProviderId, "E-SCHEDULE-9");
  EXPECT_EQ(s.npi, "1336699001");
  EXPECT_EQ(s.name, "Elena Vasquez, NP");
  EXPECT_EQ(s.websiteUrl, "https://www.tallowmere.example/doctors/elena-vasquez");
  ASSERT_EQ(s.departments.size(), 2);

  const ScheduleDepartment& first = *s.departments[0];
  EXPECT_EQ(first.epicDepartmentId, "D10110");
  EXPECT_EQ(first.locationId, "L1011");
  EXPECT_EQ(first.address.addressLine1, "430 E 1st St");
  EXPECT_FALSE(first.address.addressLine2);
  EXPECT_EQ(first.address.zipCode, "90802");
  EXPECT_EQ(first.instructions, "Please check in 15 minutes early.");
  ASSERT_TRUE(first.location);
  EXPECT_EQ(first.location->locationId, "L1011");
  // The reply gives a department just its location_id. The location itself comes from the doctor's
  // list, so its name is compared with the doctor's own entry.
  EXPECT_EQ(first.location->locationName(), vasquez().findLocation("L1011")->locationName());
  ASSERT_EQ(first.specialties.size(), 2);

  const ScheduleSpecialty& fm = *first.specialties[0];
  EXPECT_EQ(fm.epicSpecialtyId, "SP-FM");
  EXPECT_EQ(fm.epicSpecialtyName, "Family Medicine");
  EXPECT_EQ(fm.providerSpecialtyName, "Family Medicine");
  EXPECT_EQ(fm.epicSpecialtyNameShort, "Fam Med");
  EXPECT_EQ(fm.specialtyCode, "FM");
  ASSERT_EQ(fm.visitTypes.size(), 2);

  const ScheduleVisitType& newVisit = *fm.visitTypes[0];
  EXPECT_EQ(newVisit.providerVisitTypeId, "PVT-NEW");
  EXPECT_EQ(newVisit.epicVisitTypeId, "VT-1000");
  EXPECT_EQ(newVisit.epicVisitTypeName, "NEW PATIENT VISIT");
  EXPECT_EQ(newVisit.visitTypeName, "New Patient Visit");
  EXPECT_TRUE(newVisit.isNewPatientVisitType);
  EXPECT_FALSE(newVisit.isExistingPatientVisitType);
  EXPECT_FALSE(newVisit.isVideoVisit);
  EXPECT_FALSE(newVisit.isTytocareVisit);
  EXPECT_EQ(newVisit.instructions, "Bring your insurance card.");
  EXPECT_EQ(newVisit.visitTypeAliases,
            (QList<VisitTypeAlias>{{"New Patient", 1, true, false}, {"First Visit", 2, false, false}}));
  // Slots in document order, the server's text kept as sent.
  EXPECT_EQ(utcTexts(newVisit.timeSlots), QStringList({"2024-03-12T23:00:00.000Z", "2024-03-12T17:00:00.000Z",
                                                       "2024-03-12T20:00:00.250Z", "2024-03-10T07:30:00.000Z"}));
  // This is the same instant as the slot's utc, 23:00Z being 15:00 at -08:00, but the text keeps
  // its own offset because dateTime is not rewritten from utc.
  EXPECT_EQ(newVisit.timeSlots[0]->dateTime(), "2024-03-12T15:00:00-08:00");
  EXPECT_EQ(fm.visitTypes[1]->visitTypeAliases.size(), 0);
  EXPECT_FALSE(fm.visitTypes[1]->instructions);

  const ScheduleSpecialty& sports = *first.specialties[1];
  EXPECT_FALSE(sports.providerSpecialtyName);
  EXPECT_FALSE(sports.epicSpecialtyNameShort);
  EXPECT_FALSE(sports.specialtyCode);
  EXPECT_TRUE(sports.visitTypes.isEmpty());

  // A department without "address" and "instructions".
  const ScheduleDepartment& second = *s.departments[1];
  // A missing address is read as a default Address and not as an error or an empty optional, so
  // code using a department can reach the address fields without a check first.
  EXPECT_EQ(second.address, Address{});
  EXPECT_FALSE(second.instructions);
  EXPECT_EQ(second.location->locationId, "L1002");
  const ScheduleVisitType& video = *second.specialties[0]->visitTypes[0];
  EXPECT_TRUE(video.visitTypeAliases.isEmpty());
  // dateTime may be any string, even one that is no ISO date. The time used for calculation is
  // utc, here 18:00Z, which is 10:00 in PST.
  EXPECT_EQ(video.timeSlots[0]->dateTime(), "Friday 3/15 10:00 AM");
}

TEST(ScheduleModel, WritesTheDocumentItReads) {
  LogCapture quiet;
  const ProviderScheduleResponse r = readFixture();
  const Json written = r.toJson();
  // The vectors are compared element by element, so these checks fix the order of the keys as well
  // as their presence. A new or moved key in a writer has to be entered here at the same position.
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{"ID", "schedule", "duration", "statusCode", "errorMessage"}));
  EXPECT_EQ(written["statusCode"], 200);
  // An absent optional value is written as null under its key and not left out, so the set of keys
  // stays the same for sparse records.
  EXPECT_TRUE(written["errorMessage"].is_null());

  const Json& schedule = written["schedule"];
  EXPECT_EQ(keysOf(schedule), (std::vector<std::string>{"provider_id", "epic_provider_id", "npi", "name",
                                                        "provider_website_url", "departments"}));
  const Json& department = schedule["departments"][1];
  EXPECT_EQ(keysOf(department),
            (std::vector<std::string>{"epic_department_id", "location_id", "address", "instructions", "specialties"}));
  // The address absent from the reply comes out as a full default address object, while the absent
  // instructions beside it come out as null.
  EXPECT_EQ(department["address"], Address{}.toJson());
  EXPECT_TRUE(department["instructions"].is_null());
  const Json& specialty = schedule["departments"][0]["specialties"][1];
  EXPECT_EQ(keysOf(specialty),
            (std::vector<std::string>{"epic_specialty_id", "epic_specialty_name", "provider_specialty_name",
                                      "epic_specialty_name_short", "specialty_code", "visit_types"}));
  // An empty list is written as [] and not as null.
  EXPECT_EQ(specialty["visit_types"], Json::array());

  const Json& visitType = schedule["departments"][0]["specialties"][0]["visit_types"][0];
  EXPECT_EQ(keysOf(visitType),
            (std::vector<std::string>{"provider_visit_type_id", "epic_visit_type_id", "epic_visit_type_name",
                                      "visit_type_name", "visit_type_aliases", "is_new_patient_visit_type",
                                      "is_existing_patient_visit_type", "is_video_visit", "is_tytocare_visit",
                                      "instructions", "time_slots"}));
  EXPECT_EQ(visitType["visit_type_aliases"][1],
            Json::parse(R"({"alias": "First Visit", "sequence": 2, "is_new_patient_visit_type": false,
                            "is_existing_patient_visit_type": false})"));
  // The quarter second in utc survives the write, and dateTime stays the whole-second text that
  // was sent.
  EXPECT_EQ(visitType["time_slots"][2],
            Json::parse(R"({"utc": "2024-03-12T20:00:00.250Z", "dateTime": "2024-03-12T12:00:00-08:00"})"));
  // A time read without a zone designator is a UTC time and is written as one.
  EXPECT_EQ(schedule["departments"][1]["specialties"][0]["visit_types"][0]["time_slots"][0]["utc"],
            "2024-03-15T18:00:00.000Z");
}

TEST(ScheduleModel, RoundTripKeepsEveryField) {
  LogCapture quiet;
  const ProviderScheduleResponse first = readFixture();
  const Json written = first.toJson();
  // The doctor is needed again because the written department holds only location_id. The bound
  // location is not part of the JSON and has to be looked up anew.
  const ProviderScheduleResponse again = ProviderScheduleResponse::fromJson(written, vasquez());
  // The inspector's form carries no status and no error text.
  EXPECT_FALSE(again.statusCode);
  EXPECT_FALSE(again.errorMessage);
  // The second writing may differ from the first in one place: statusCode was 200 and is now null.
  // errorMessage needs no change, as it was null already.
  Json expected = written;
  expected["statusCode"] = nullptr;
  EXPECT_EQ(again.toJson(), expected);
  // The aliases come back under the writer's key too.
  EXPECT_EQ(again.schedule->departments[0]->specialties[0]->visitTypes[0]->visitTypeAliases.size(), 2);
  EXPECT_EQ(again.schedule->departments[1]->location->locationId, "L1002");
}

// Each key is tried three ways: removed, set to null and given another type. All three must fail
// with the full path of the key, so that a bad reply can be traced to the exact field.
TEST(ScheduleModel, EachRequiredKeyMissingNullOrMistypedFailsNamingIt) {
  const std::string dep = "/schedule/departments/0";
  const std::string specialty = dep + "/specialties/0";
  const std::string visit = specialty + "/visit_types/0";
  // The reply spells this key "visit_type_alias", while the writer uses "visit_type_aliases".
  // These pointers go into the reply, so they need the first spelling.
  const std::string alias = visit + "/visit_type_alias/0";
  const std::string slot = visit + "/time_slots/0";
  struct Key {
    std::string pointer;
    const char* type;  // what the reader expects
    Json wrong;        // a value of another type
  };
  // The wrong values include near misses that a lenient reader would convert: 2009 for a string, 0
  // and 1 or "true" for a boolean, 1.5 for an integer. Each must be refused. A newly required key
  // gets a row here.
  const Key required[] = {
      {"/schedule/provider_id", "string", 2009},
      {"/schedule/epic_provider_id", "string", true},
      {"/schedule/npi", "string", 1336699001},
      {"/schedule/name", "string", Json::object()},
      {dep + "/epic_department_id", "string", 10110},
      {dep + "/location_id", "string", Json::array({"L1011"})},
      {specialty + "/epic_specialty_id", "string", 1},
      {specialty + "/epic_specialty_name", "string", false},
      {visit + "/provider_visit_type_id", "string", 1},
      {visit + "/epic_visit_type_id", "string", 1000},
      {visit + "/epic_visit_type_name", "string", 1},
      {visit + "/visit_type_name", "string", 1},
      {visit + "/is_new_patient_visit_type", "boolean", "true"},
      {visit + "/is_existing_patient_visit_type", "boolean", 0},
      {visit + "/is_video_visit", "boolean", "no"},
      {visit + "/is_tytocare_visit", "boolean", 1},
      {alias + "/alias", "string", 7},
      {alias + "/sequence", "integer", 1.5},
      {slot + "/utc", "string", 1710284400},
      {slot + "/dateTime", "string", Json::object()},
  };
  for (const Key& k : required) {
    SCOPED_TRACE(k.pointer);
    const std::string path = "ProviderScheduleResponse." + keyPath(k.pointer);
    // Reading is wrapped in a lambda so that it runs inside failureOf, where the exception is
    // caught. The inner lambda holds its own copy of the reply and so does not depend on how long
    // the temporary argument lives.
    const auto read = [](const Json& reply) { return [reply] { readFixture(reply); }; };
    EXPECT_EQ(failureOf(read(withoutKey(scheduleReply(), k.pointer))),
              "JsonReadError: " + path + ": required key is missing");
    EXPECT_EQ(failureOf(read(withValue(scheduleReply(), k.pointer, nullptr))),
              "JsonReadError: " + path + ": type must be " + k.type + ", but is null");
    const std::string mistyped = failureOf(read(withValue(scheduleReply(), k.pointer, k.wrong)));
    // rfind with position 0 finds a match at the start only, so this is a "starts with" test. The
    // end of the message names the type that was found, which varies with the wrong value, and is
    // left open.
    EXPECT_EQ(mistyped.rfind("JsonReadError: " + path + ": type must be " + k.type + ", but is ", 0), 0u) << mistyped;
  }

  // A reply without "schedule" has none (see ResponseForms); one with it needs an object.
  EXPECT_EQ(failureOf([] { readFixture(withValue(scheduleReply(), "/schedule", nullptr)); }),
            "JsonReadError: ProviderScheduleResponse.schedule: type must be object, but is null");
  EXPECT_EQ(failureOf([] { readFixture(withValue(scheduleReply(), "/schedule", Json::array())); }),
            "JsonReadError: ProviderScheduleResponse.schedule: type must be object, but is array");

  // Optional keys and lists may be absent or null, but not of another type.
  const std::pair<std::string, Json> mistypedOptional[] = {
      {"/schedule/provider_website_url", 5},
      {"/schedule/departments", Json::object()},
      {"/schedule/departments/0", "D10110"},
      {dep + "/address", "430 E 1st St"},
      {dep + "/address/city", 90802},
      {dep + "/instructions", false},
      {specialty + "/specialty_code", 3},
      {specialty + "/visit_types", "none"},
      {visit + "/visit_type_alias", Json::object()},
      {alias + "/is_existing_patient_visit_type", "false"},
      {visit + "/instructions", Json::array()},
      {visit + "/time_slots/1", Json::array()},
      {"/ID", 2009},
      {"/duration", 1.2},
  };
  // The table holds no expected type, so the comparison stops after "type must be ". Some rows
  // point at a list item instead of a key, such as departments/0 or time_slots/1: the list may be
  // absent, but an item in it must be an object.
  for (const auto& [pointer, value] : mistypedOptional) {
    SCOPED_TRACE(pointer);
    const std::string failure = failureOf([&] { readFixture(withValue(scheduleReply(), pointer, value)); });
    EXPECT_EQ(failure.rfind("JsonReadError: ProviderScheduleResponse." + keyPath(pointer) + ": type must be ", 0), 0u)
        << failure;
  }
}

TEST(ScheduleModel, SlotTimesAreReadAsUtc) {
  struct Case {
    const char* text;
    const char* expected;  // the start as written, or nullptr when reading fails
  };
  // Offsets are applied, so 23:30 on 9 March at -08:00 becomes 07:30Z on the 10th. Fractions come
  // out as exactly three digits: .5 as .500 and .123456 as .123. Impossible dates, hours and
  // offsets must fail and not roll over to a neighbouring day, so 30 February does not become 1
  // March.
  const Case cases[] = {
      {"2024-03-10T07:30:00Z", "2024-03-10T07:30:00.000Z"},
      // Without a designator the text is a UTC time, whatever the device's zone; also
      // one that falls into a daylight-saving gap of a local zone.
      {"2024-03-10T07:30:00", "2024-03-10T07:30:00.000Z"},
      {"2024-03-10T02:30:00", "2024-03-10T02:30:00.000Z"},
      {"2024-03-10 07:30", "2024-03-10T07:30:00.000Z"},
      {"2024-03-10", "2024-03-10T00:00:00.000Z"},
      {"2024-03-09T23:30:00-08:00", "2024-03-10T07:30:00.000Z"},
      {"2024-03-10T09:30:00+02:00", "2024-03-10T07:30:00.000Z"},
      {"2024-03-10T07:30:00.123456Z", "2024-03-10T07:30:00.123Z"},
      {"2024-03-10T07:30:00.5Z", "2024-03-10T07:30:00.500Z"},
      {"2024-03-10T07:30:00+0000", "2024-03-10T07:30:00.000Z"},
      {"2024-02-30T10:00:00Z", nullptr},
      {"2024-03-10T24:30:00Z", nullptr},
      {"2024-03-10T07:30:00+25:00", nullptr},
      {"tomorrow", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Json slot{{"utc", c.text}, {"dateTime", "x"}};
    if (c.expected) {
      const ScheduleTimeSlot s = ScheduleTimeSlot::fromJson(slot);
      // The time spec needs its own check, because QDateTime values compare equal when they name
      // the same instant, even if one is held in local time.
      EXPECT_EQ(s.utc().timeSpec(), Qt::UTC);
      EXPECT_EQ(s.toJson()["utc"], c.expected);
    } else {
      // The slot is the root of this read, so the path starts at ScheduleTimeSlot and has no
      // response prefix. The rejected text ends the message unchanged; for empty text nothing
      // follows the last colon and space.
      EXPECT_EQ(failureOf([&] { ScheduleTimeSlot::fromJson(slot); }),
                std::string("JsonReadError: ScheduleTimeSlot.utc: Invalid date format: ") + c.text);
    }
  }
}

TEST(ScheduleModel, SlotsOfADayFollowThePstCalendar) {
  // PST is UTC minus 8 hours in winter and summer alike.
  const ScheduleVisitType v = visitTypeWithSlots({
      "2024-03-10T07:30:00Z",  // Saturday 9 March 23:30 PST
      "2024-03-10T07:59:59Z",  // 9 March 23:59:59
      "2024-03-10T08:00:00Z",  // Sunday 10 March 00:00
      "2024-03-10T16:00:00Z",  // 10 March 08:00
      "2024-07-01T07:30:00Z",  // 30 June 23:30 (no summer time)
      "2024-07-01T08:00:00Z",  // 1 July 00:00
      "2025-01-01T07:00:00Z",  // 31 December 2024 23:00
  });
  // A PST day runs from 08:00Z up to, but not including, 08:00Z of the next date. That puts
  // 07:59:59Z on 9 March and 08:00:00Z on the 10th. Under summer time 07:30Z on 1 July would
  // already be 00:30 of that day; with the fixed offset it is 23:30 on 30 June.
  const struct {
    QDate day;
    QStringList expected;
  } cases[] = {
      {QDate(2024, 3, 9), {"2024-03-10T07:30:00.000Z", "2024-03-10T07:59:59.000Z"}},
      {QDate(2024, 3, 10), {"2024-03-10T08:00:00.000Z", "2024-03-10T16:00:00.000Z"}},
      {QDate(2024, 3, 11), {}},
      {QDate(2024, 6, 30), {"2024-07-01T07:30:00.000Z"}},
      {QDate(2024, 7, 1), {"2024-07-01T08:00:00.000Z"}},
      {QDate(2024, 12, 31), {"2025-01-01T07:00:00.000Z"}},
      {QDate(2025, 1, 1), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(utcTexts(v.timeSlotsForDay(c.day)), c.expected);
    // The yes-or-no question has to agree with the list, also on the days without slots: 11 March
    // 2024, and 1 January 2025, whose 07:00Z slot still belongs to 31 December.
    EXPECT_EQ(v.hasSlotsForDay(c.day), !c.expected.isEmpty());
  }
  // The offset is a fixed -28800 seconds, which takes 07:30Z back to 23:30 on the day before. The
  // slots were given in ascending order, so index 0 is the first text above whether or not the
  // list has been sorted.
  EXPECT_EQ(v.timeSlots[0]->scheduleTime().offsetFromUtc(), -8 * 3600);
  EXPECT_EQ(v.timeSlots[0]->scheduleTime().time(), QTime(23, 30));
  EXPECT_EQ(v.timeSlots[0]->toString(),
            "this.dateTime=as sent: 2024-03-10T07:30:00Z  utc.toPST=Saturday 3/9 11:30 PM PST");
}

TEST(ScheduleModel, FutureMeansMoreThanTwoHoursAhead) {
  // The time is passed in explicitly, so the results do not depend on when the test runs. With
  // 10:00Z as now, the limit is 12:00:00.000Z and the comparison is strict: a start on the limit
  // fails, and one millisecond later passes.
  const QDateTime now = utcAt("2024-03-12T10:00:00");
  const struct {
    const char* start;
    bool future;
  } cases[] = {
      {"2024-03-12T11:59:00Z", false},    {"2024-03-12T12:00:00Z", false},  // exactly two hours: not later
      {"2024-03-12T12:00:00.001Z", true}, {"2024-03-12T12:01:00Z", true},  {"2024-03-12T09:00:00Z", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    // With a single slot in the visit type, each question about future slots must give the same
    // answer as that slot's isFuture.
    ScheduleVisitType v = visitTypeWithSlots({c.start});
    EXPECT_EQ(v.timeSlots[0]->isFuture(now), c.future);
    EXPECT_EQ(v.canOpenSchedule(now), c.future);
    EXPECT_EQ(v.hasNewPatientFutureAppointments(now), c.future);
    // Past slots count here: the 09:00Z case has a slot although none is ahead.
    EXPECT_TRUE(v.hasTimeSlots());
    EXPECT_EQ(v.firstFutureTimeSlot(now) != nullptr, c.future);

    // newVisitTypes asks less: a new-patient visit type with any slot.
    ScheduleSpecialty s;
    s.epicSpecialtyId = "SP";
    s.visitTypes = {std::make_shared<ScheduleVisitType>(v)};
    // Holds in the past cases too, since time plays no part in newVisitTypes. The next line does
    // depend on it, so a specialty can have new visit types and still be unable to open a
    // schedule.
    EXPECT_EQ(s.newVisitTypes().size(), 1);
    EXPECT_EQ(s.canOpenSchedule(now), c.future);
  }

  // A future slot is not enough: the visit type must be for new patients and have an ID.
  ScheduleVisitType existing = visitTypeWithSlots({"2024-03-20T10:00:00Z"}, false);
  // The slot is eight days ahead, so the new-patient flag is the only thing that can make this
  // false. Below, the cleared ID takes that role.
  EXPECT_FALSE(existing.canOpenSchedule(now));
  ScheduleVisitType noId = visitTypeWithSlots({"2024-03-20T10:00:00Z"});
  noId.epicVisitTypeId.clear();
  EXPECT_FALSE(noId.canOpenSchedule(now));
  ScheduleSpecialty none;
  none.epicSpecialtyId = "SP";
  none.visitTypes = {std::make_shared<ScheduleVisitType>(existing)};
  EXPECT_TRUE(none.newVisitTypes().isEmpty());
}

TEST(ScheduleModel, FutureSlotsAreSortedInPlaceKeepingEachSlot) {
  const QDateTime now = utcAt("2024-03-12T00:00:00");
  ScheduleVisitType v = visitTypeWithSlots({"2024-03-12T15:00:00Z", "2024-03-12T09:00:00Z", "2024-03-12T12:00:00Z",
                                            "2024-03-11T12:00:00Z", "2024-03-12T12:00:00Z"});
  // This copy of the pointer list is taken before the first question, because futureAppointments
  // sorts v.timeSlots itself. The copy keeps the order as read, so its indices can name the slots
  // afterwards.
  const QList<ScheduleTimeSlotPtr> asRead = v.timeSlots;
  const QList<ScheduleTimeSlotPtr> future = v.futureAppointments(now);
  EXPECT_EQ(utcTexts(future), QStringList({"2024-03-12T09:00:00.000Z", "2024-03-12T12:00:00.000Z",
                                           "2024-03-12T12:00:00.000Z", "2024-03-12T15:00:00.000Z"}));
  // The list itself is now in order (the past slot first), with the same slot objects;
  // the two equal starts keep their order and stay two slots.
  EXPECT_EQ(v.timeSlots, (QList<ScheduleTimeSlotPtr>{asRead[3], asRead[1], asRead[2], asRead[4], asRead[0]}));
  // The earliest slot in the sorted list is the one of 11 March, asRead[3], but it has passed. The
  // first future slot is therefore the second in the list, and the last is the 15:00Z slot that
  // was read first.
  EXPECT_EQ(v.firstFutureTimeSlot(now), asRead[1]);
  EXPECT_EQ(v.lastFutureTimeSlot(now), asRead[0]);
  EXPECT_EQ(v.timeSlotsForDay(QDate(2024, 3, 12)).size(), 4);
  // The order is the same after the further questions, so asking again does not disturb it.
  EXPECT_EQ(v.timeSlots, (QList<ScheduleTimeSlotPtr>{asRead[3], asRead[1], asRead[2], asRead[4], asRead[0]}));

  // Only past slots: none in the future, no first or last; the slots stay listed.
  ScheduleVisitType past = visitTypeWithSlots({"2024-03-10T09:00:00Z", "2024-03-09T09:00:00Z"});
  EXPECT_TRUE(past.futureAppointments(now).isEmpty());
  EXPECT_FALSE(past.firstFutureTimeSlot(now));
  EXPECT_FALSE(past.lastFutureTimeSlot(now));
  EXPECT_FALSE(past.canOpenSchedule(now));
  EXPECT_TRUE(past.hasSlotsForDay(QDate(2024, 3, 9)));
  // The list was sorted although no slot lay ahead, so the reordering does not depend on the
  // result being non-empty.
  EXPECT_EQ(utcTexts(past.timeSlots), QStringList({"2024-03-09T09:00:00.000Z", "2024-03-10T09:00:00.000Z"}));
}

TEST(ScheduleModel, EachQuestionReadsTheClockOnce) {
  LogCapture quiet;
  // The questions below are asked without a time argument and take it from this clock, which also
  // counts its reads. It must stay alive while they run.
  FixedScheduleClock clock(fixtureNow());
  const ProviderScheduleResponse r = readFixture();
  ScheduleVisitType& v = *r.schedule->departments[0]->specialties[0]->visitTypes[0];
  // The counter is set back so that just the next question is counted.
  clock.reads = 0;
  EXPECT_EQ(v.futureAppointments().size(), 4);
  // One read for four slots means that all of them are judged against the same moment. A read per
  // slot could put two slots on different sides of the limit within one answer.
  EXPECT_EQ(clock.reads, 1);
  clock.reads = 0;
  EXPECT_EQ(r.schedule->openSchedulableDepartments().size(), 2);
  // The same holds across the whole tree: the time is read once and handed down through
  // departments, specialties and visit types.
  EXPECT_EQ(clock.reads, 1);

  // Moved on to the afternoon of 12 March: only the 15:00 PST slot is still ahead.
  clock.set(utcAt("2024-03-12T20:00:00"));
  // The limit is now 22:00Z. The slot at 20:00:00.250Z lies a quarter of a second ahead of the
  // clock, but it is inside the two hours and so does not count.
  EXPECT_EQ(utcTexts(v.futureAppointments()), QStringList({"2024-03-12T23:00:00.000Z"}));
}

TEST(ScheduleModel, ScheduleQuestions) {
  LogCapture quiet;
  const QDateTime now = fixtureNow();
  const ProviderScheduleResponse r = readFixture();
  const ProviderSchedule& s = *r.schedule;
  // A default exists only where there is no choice to make. With two departments the schedule has
  // neither default, although the second department has one of its own, as checked below.
  EXPECT_FALSE(s.defaultDepartment());
  EXPECT_FALSE(s.defaultSpecialty());
  // The same specialty in two departments is named twice.
  EXPECT_EQ(s.specialtyNames(), "Family Medicine, Sports Medicine, Family Medicine");
  EXPECT_EQ(s.specialties().size(), 3);
  // The lists hold pointers, so equality means the same department objects in the same order, not
  // copies.
  EXPECT_EQ(s.openSchedulableDepartments(now), s.departments);
  EXPECT_TRUE(s.departments[0]->specialties[0]->canOpenSchedule(now));
  EXPECT_FALSE(s.departments[0]->specialties[1]->canOpenSchedule(now)) << "no visit types";
  EXPECT_EQ(s.departments[0]->specialties[0]->newVisitTypes(),
            QList<ScheduleVisitTypePtr>{s.departments[0]->specialties[0]->visitTypes[0]});
  EXPECT_EQ(s.departments[1]->defaultSpecialty(), s.departments[1]->specialties[0]);
  EXPECT_FALSE(s.departments[0]->defaultSpecialty());

  // Once every slot has passed nothing can open a schedule.
  EXPECT_TRUE(s.openSchedulableDepartments(utcAt("2024-04-01T00:00:00")).isEmpty());
  // A department without an ID cannot either.
  ScheduleDepartment noId = *s.departments[1];
  noId.epicDepartmentId.clear();
  // The unchanged department could open its schedule at this same time, so the cleared ID is the
  // sole reason for the refusal. It is cleared on a copy, which leaves the fixture's department as
  // it was.
  EXPECT_FALSE(noId.canOpenSchedule(now));

  // One department with two specialties: a default department, no default specialty.
  Json one = withoutItem(scheduleReply(), "/schedule/departments/1");
  const ProviderScheduleResponse single = readFixture(one);
  EXPECT_EQ(single.schedule->defaultDepartment(), single.schedule->departments[0]);
  // The default specialty of a schedule needs a single choice at both levels: one department, and
  // one specialty within it.
  EXPECT_FALSE(single.schedule->defaultSpecialty());
  // ... and with one specialty, both.
  one = withoutItem(one, "/schedule/departments/0/specialties/1");
  const ProviderScheduleResponse both = readFixture(one);
  EXPECT_EQ(both.schedule->defaultSpecialty(), both.schedule->departments[0]->specialties[0]);
}

TEST(ScheduleModel, AScheduleWithoutDepartments) {
  // An empty array, null and, after the loop, a missing key must all give the same empty list and
  // not a failed read. The questions then answer with null, an empty list or an empty string.
  for (const Json& departments : {Json::array(), Json(nullptr)}) {
    const ProviderScheduleResponse r = readFixture(withValue(scheduleReply(), "/schedule/departments", departments));
    ASSERT_TRUE(r.schedule);
    EXPECT_TRUE(r.schedule->departments.isEmpty());
    EXPECT_FALSE(r.schedule->defaultDepartment());
    EXPECT_FALSE(r.schedule->defaultSpecialty());
    EXPECT_TRUE(r.schedule->openSchedulableDepartments(fixtureNow()).isEmpty());
    EXPECT_EQ(r.schedule->specialtyNames(), "");
  }
  const ProviderScheduleResponse absent = readFixture(withoutKey(scheduleReply(), "/schedule/departments"));
  EXPECT_TRUE(absent.schedule->departments.isEmpty());
}

TEST(ScheduleModel, DepartmentsAreBoundToTheDoctorsLocations) {
  // A department at a location the doctor does not practise at: the whole read fails.
  LogCapture capture;
  const Json elsewhere = withValue(scheduleReply(), "/schedule/departments/1/location_id", "L9999");
  // One unknown location rejects the entire response, even though the first department's L1011
  // could be bound.
  EXPECT_EQ(failureOf([&] { readFixture(elsewhere); }),
            "ScheduleLocationError: Failed to find location for ID: L9999 in provider locations");
  EXPECT_TRUE(capture.logged("Location not found: L9999"));

  // A doctor in its list form has no practising locations to bind to.
  Doctor listForm = vasquez();
  // This removes the list itself instead of emptying it. The error is the same as for an unknown
  // ID, and it names L1011 because the first department is looked up first.
  listForm.locations.reset();
  EXPECT_EQ(failureOf([&] { readFixture(scheduleReply(), listForm); }),
            "ScheduleLocationError: Failed to find location for ID: L1011 in provider locations");

  // Binding again is all or nothing: a failure leaves every department as it was.
  const ProviderScheduleResponse r = readFixture();
  DoctorLocation moved = *vasquez().findLocation("L1011");
  moved.address.city = "Elsewhere";
  Doctor movedFirst = vasquez();
  // Only L1011 is on this list, so the first department could be bound and the second, at L1002,
  // could not. That is the case in which a half-finished binding would show.
  movedFirst.locations = QList<DoctorLocation>{moved};
  EXPECT_THROW(r.schedule->loadMissingLocations(movedFirst), ScheduleLocationError);
  // The city is unchanged, so no location may be assigned until the lookup has succeeded for every
  // department.
  EXPECT_EQ(r.schedule->departments[0]->location->address.city, vasquez().findLocation("L1011")->address.city);

  // The last of the doctor's locations with the ID wins.
  Doctor twice = vasquez();
  // L1011 appears twice, first with its own city and then with "Elsewhere". L1002 has to be on the
  // list as well, or the binding would throw before changing anything.
  twice.locations = QList<DoctorLocation>{*vasquez().findLocation("L1011"), moved, *vasquez().findLocation("L1002")};
  r.schedule->loadMissingLocations(twice);
  EXPECT_EQ(r.schedule->departments[0]->location->address.city, "Elsewhere");
}

TEST(ScheduleModel, ResponseForms) {
  LogCapture quiet;
  // A reply without "schedule" sets nothing; nor does a null body.
  for (const Json& body : {Json::parse(R"({"duration": "2ms", "error": "none"})"), Json(nullptr)}) {
    // The presence of "schedule" decides whether anything is taken over. Without it the duration
    // "2ms" in the body and the status 200 passed in are both dropped, and toJson throws
    // std::logic_error instead of writing an empty document.
    const ProviderScheduleResponse r = ProviderScheduleResponse::fromResponse(body, 200, vasquez());
    EXPECT_FALSE(r.id);
    EXPECT_FALSE(r.schedule);
    EXPECT_FALSE(r.duration);
    EXPECT_FALSE(r.statusCode);
    EXPECT_THROW(r.toJson(), std::logic_error);
  }
  // Null is accepted as an empty reply, but any other non-object body, even an empty array, is a
  // read error.
  EXPECT_EQ(failureOf([] { ProviderScheduleResponse::fromResponse(Json::array(), 200, vasquez()); }),
            "JsonReadError: ProviderScheduleResponse: type must be object, but is array");
  // The inspector's JSON must hold a schedule.
  EXPECT_EQ(failureOf([] { ProviderScheduleResponse::fromJson(Json::parse(R"({"ID": "P2009"})"), vasquez()); }),
            "JsonReadError: ProviderScheduleResponse.schedule: required key is missing");
}

}  // namespace
}  // namespace corvane::testing
