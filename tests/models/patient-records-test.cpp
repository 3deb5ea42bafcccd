// The patient record's readers and writers: the fixture, the wrapped form, bad
// values (what is logged and what stays unset), list sorting and provider IDs.

#include "patient-support.h"

#include <functional>

namespace corvane::testing {
namespace {

// Calling phoneNumber() on an unset field throws, so this suits only lists whose entries all read.
// Tests of broken lists check isSet() first.
QStringList phoneNumbersOf(const PatientPhoneNumbers& list) {
  QStringList out;
  for (const auto& p : list.phoneNumbers) out << p.phoneNumber();
  return out;
}

// Both the name and its whole name are dereferenced unchecked, so every relation passed in must
// have them.
QStringList relationNames(const PatientRelations& list) {
  QStringList out;
  for (const auto& r : list.relations) out << *r.name()->wholeName();
  return out;
}

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------

TEST(PatientRecord, ReadsTheFixtureWithEveryListSorted) {
  // The capture has to exist before the read, as it is used at the end to show that the fixture
  // reads without a single log line.
  LogCapture capture;
  const Patient p = Patient::fromJson(patientTestData("patient.json"));

  EXPECT_EQ(p.patientId(), "P-9001");
  EXPECT_EQ(p.userName(), "jordan.doe");
  EXPECT_EQ(p.wholeName(), "Jordan A. Doe");
  EXPECT_EQ(*p.name()->lastName(), "Doe");
  EXPECT_EQ(p.name()->suffix(), std::nullopt);
  ASSERT_TRUE(p.dob().has_value());
  // A date without time or zone is read as local midnight, so the calendar day stays 4 July
  // whatever the machine's zone.
  EXPECT_EQ(p.dob()->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(p.dob()->date(), QDate(1980, 7, 4));
  EXPECT_EQ(*p.gender(), "Non-binary");

  EXPECT_EQ(phoneNumbersOf(p.phoneNumbers()), QStringList({"555-0101", "555-0102"}));
  EXPECT_EQ(p.phoneNumbers().phoneNumbers[0].id(), std::nullopt);
  // Text order is case-sensitive: the upper-case address first.
  ASSERT_EQ(p.emailAddresses().emailAddresses.size(), 2);
  EXPECT_EQ(p.emailAddresses().emailAddresses[0].emailAddress(), "Jordan@example.org");
  EXPECT_EQ(p.addresses().addresses[0].address1(), "12 Elm St");
  EXPECT_EQ(p.addresses().addresses[1].address2(), std::optional<QString>("Unit 4"));
  EXPECT_EQ(p.insurances().insurances[0].insuranceName(), "Alpha Dental");
  EXPECT_FALSE(p.insurances().insurances[0].active());
  // A time sent with a zone is kept as UTC and not turned into local time.
  EXPECT_EQ(p.insurances().insurances[1].effectiveDate()->timeSpec(), Qt::UTC);
  EXPECT_EQ(p.medications().medications[0].medicationName(), "Amlodipine 5 mg");
  EXPECT_EQ(p.medications().medications[1].refillsRemaining(), std::optional<int>(2));
  EXPECT_EQ(p.allergies().allergies[0].allergyName(), "Dust");
  EXPECT_EQ(p.conditions().conditions.size(), 1);
  EXPECT_EQ(relationNames(p.nok()), QStringList({"Adam Doe", "Zoe Doe"}));
  // The relation lists keep the order sent; null and absent keys give empty lists.
  EXPECT_TRUE(p.nok().relations[0].phoneNumbers().isEmpty());
  EXPECT_EQ(p.nok().relations[0].emailAddresses().size(), 1);
  EXPECT_TRUE(p.emergencyContacts().relations[0].phoneNumbers().isEmpty());
  EXPECT_TRUE(p.emergencyContacts().relations[0].emailAddresses().isEmpty());
  ASSERT_EQ(p.careTeam().careTeam.size(), 2);
  EXPECT_EQ(p.careTeam().careTeam[0].wholeName, "Amy Adams, MD");
  EXPECT_EQ(p.careTeam().careTeam[1].searchKeyword, std::optional<QString>("careTeam"));
  ASSERT_EQ(p.appointments().appointments.size(), 2);

  // Each unexpected line becomes its own failure with its text, which says more than a wrong count
  // would.
  for (const QString& e : capture.entries) ADD_FAILURE() << "unexpected log: " << e.toStdString();
}

TEST(PatientRecord, AppointmentsEmbedTheirDoctorAndLocation) {
  const Patient p = Patient::fromJson(patientTestData("patient.json"));
  const auto& list = p.appointments().appointments;
  // No fixed clock is set here, and the order of appointments depends on the current date. The
  // entry is therefore looked up by provider ID and not by position.
  const auto withRecords = std::find_if(list.begin(), list.end(), [](const auto& a) { return a.providerId() == "A"; });
  // The assertion ends the test when nothing was found, before the lines below dereference the end
  // iterator.
  ASSERT_NE(withRecords, list.end());
  EXPECT_EQ(withRecords->location().name, "Main Street Clinic");
  EXPECT_EQ(withRecords->location().searchKeyword, std::optional<QString>("appointmentLocation"));
  EXPECT_EQ(withRecords->doctor().providerId, "A");
  EXPECT_EQ(withRecords->doctor().searchKeyword, std::optional<QString>("appointmentDoctor"));

  const auto without = std::find_if(list.begin(), list.end(), [](const auto& a) { return a.providerId() == "D"; });
  ASSERT_NE(without, list.end());
  // A missing location or doctor reads as a record with empty texts, so callers test the ID and
  // not a null.
  EXPECT_EQ(without->location().locationId, "");
  EXPECT_EQ(without->doctor().providerId, "");
  EXPECT_EQ(without->appointmentDateTime()->timeSpec(), Qt::UTC);
}

TEST(PatientRecord, WrappedReplyTakesTheRelationsBesideThePatient) {
  const Json flat = patientTestData("patient.json");
  Json inner = flat;
  inner["nok"] = Json::array();  // ignored: read from the wrapper
  // The presence of a "patient" key selects the wrapped form. From then on the relation lists are
  // looked up beside that key, and everything else inside it.
  Json wrapped = Json::object();
  wrapped["patient"] = inner;
  wrapped["nok"] = flat["nok"];
  wrapped["emergency_contacts"] = flat["emergency_contacts"];

  const Patient fromWrapper = Patient::fromJson(wrapped);
  // Comparing the written forms covers every key that toJson writes in one step. The emptied inner
  // "nok" would show up here if it were used.
  EXPECT_EQ(fromWrapper.toJson(), Patient::fromJson(flat).toJson());
  EXPECT_EQ(relationNames(fromWrapper.nok()), QStringList({"Adam Doe", "Zoe Doe"}));

  // Relations inside a wrapped patient are not read at all.
  Json relationsInside = Json::object();
  // The wrapper has no relation keys of its own, so both lists come out empty without an error,
  // although the inner patient carries them.
  relationsInside["patient"] = flat;
  const Patient p = Patient::fromJson(relationsInside);
  EXPECT_FALSE(p.nok().isNotEmpty());
  EXPECT_FALSE(p.emergencyContacts().isNotEmpty());
}

TEST(PatientRecord, WithoutListKeysEveryListIsEmpty) {
  // The ID and user name alone make a readable patient; every other key may be absent.
  const Patient p = Patient::fromJson(parseJson(R"({"patient_id": "P", "user_name": "u"})"));
  EXPECT_FALSE(p.phoneNumbers().isNotEmpty());
  EXPECT_FALSE(p.emailAddresses().isNotEmpty());
  EXPECT_FALSE(p.addresses().isNotEmpty());
  EXPECT_FALSE(p.insurances().isNotEmpty());
  EXPECT_FALSE(p.medications().isNotEmpty());
  EXPECT_FALSE(p.allergies().isNotEmpty());
  EXPECT_FALSE(p.conditions().isNotEmpty());
  EXPECT_FALSE(p.nok().isNotEmpty());
  EXPECT_FALSE(p.emergencyContacts().isNotEmpty());
  EXPECT_FALSE(p.careTeam().isNotEmpty());
  EXPECT_FALSE(p.appointments().hasAppointments());
  // An absent optional is set to nullopt, so reading it is allowed. Only a field the reader never
  // reached throws when read.
  EXPECT_EQ(p.name(), std::nullopt);
  EXPECT_EQ(p.dob(), std::nullopt);

  const Json j = p.toJson();
  EXPECT_EQ(keysOf(j),
            (std::vector<std::string>{"patient_id", "user_name", "name", "dob", "ssn", "gender", "phone_numbers",
                                      "email_addresses", "addresses", "insurances", "medications", "allergies",
                                      "conditions", "nok", "emergency_contacts", "care_team", "appointments"}));
  for (const char* key : {"phone_numbers", "email_addresses", "addresses", "insurances", "medications", "allergies",
                          "conditions", "nok", "emergency_contacts", "care_team", "appointments"}) {
    // Empty lists are written as [] and never as null, unlike the single-value name below.
    EXPECT_EQ(j[key], Json::array()) << key;
  }
  EXPECT_TRUE(j["name"].is_null());
}

TEST(PatientRecord, WholeNameFallsBackWhenThereIsNone) {
  const struct {
    const char* name;  // the "name" value, or nullptr for no key
    const char* expected;
  } cases[] = {
      {nullptr, "Cannot determine name"},
      {"null", "Cannot determine name"},
      {R"({"whole_name": null, "first_name": "Ann"})", "Cannot determine name"},
      {R"({"whole_name": ""})", "Cannot determine name"},
      {R"({"whole_name": "Ann Lee"})", "Ann Lee"},
  };
  for (const auto& c : cases) {
    Json j = parseJson(R"({"patient_id": "P", "user_name": "u"})");
    // A null pointer leaves the key out, while the text "null" stores a JSON null. The two cases
    // reach the fallback by different ways.
    if (c.name) j["name"] = parseJson(c.name);
    // Only whole_name counts: the row with first_name "Ann" still gives the fallback, as no name
    // is put together from its parts. An empty text is treated like a missing one.
    EXPECT_EQ(Patient::fromJson(j).wholeName(), c.expected) << (c.name ? c.name : "(no key)");
  }
}

TEST(PatientRecord, TextFormNeverShowsTheSocialSecurityNumber) {
  const Patient p = Patient::fromJson(patientTestData("patient.json"));
  // The complete text is compared, so any field added to toString later fails this test and has to
  // be considered.
  EXPECT_EQ(p.toString(),
            "Patient ID: P-9001, User Name: jordan.doe, Name: Jordan A. Doe, DOB: 1980-07-04 00:00:00.000");
  EXPECT_FALSE(p.toString().contains("1234"));
  const Patient noDob = Patient::fromJson(parseJson(R"({"patient_id": "P", "user_name": "u"})"));
  EXPECT_TRUE(noDob.toString().endsWith("Name: Cannot determine name, DOB: null"));
}

// ---------------------------------------------------------------------------
// Bad values of the patient itself: logged, then thrown
// ---------------------------------------------------------------------------

TEST(PatientRecord, BadValueOfThePatientIsLoggedAndThrown) {
  // The rows up to the wrapped one change a copy of this good record in one place, so a failing
  // label points at one field's reader.
  const Json base = patientTestData("patient.json");
  const struct {
    const char* label;
    Json json;
  } cases[] = {
      {"patient_id a number", withValue(base, "/patient_id", 7)},
      {"user_name missing", withoutKey(base, "/user_name")},
      {"ssn a number", withValue(base, "/ssn", 123)},
      {"gender an object", withValue(base, "/gender", Json::object())},
      {"dob not a date", withValue(base, "/dob", "04/07/1980")},
      {"dob a number", withValue(base, "/dob", 19800704)},
      {"name not an object", withValue(base, "/name", "Jordan")},
      {"phone not an array", withValue(base, "/phone", Json::object())},
      {"conditions a string", withValue(base, "/conditions", "none")},
      {"nok not an array", withValue(base, "/nok", 1)},
      {"care_team an object", withValue(base, "/care_team", Json::object())},
      {"appointments a string", withValue(base, "/appointments", "x")},
      {"wrapped patient null", Json{{"patient", nullptr}}},
      {"reply not an object", Json::array()},
  };
  for (const auto& c : cases) {
    // A new capture for each row keeps the log line of an earlier row from satisfying the check.
    LogCapture capture;
    // Any exception type will do, since the faults arise in different readers. What matters is
    // that a caller never receives a patient with a bad field of its own.
    EXPECT_ANY_THROW(Patient::fromJson(c.json)) << c.label;
    EXPECT_TRUE(capture.logged("Error loading patient from JSON")) << c.label;
  }
}

// The patient's record is the patient's data: a log line of a reader names the key
// path and the kind of fault, never the value it refused.
TEST(PatientRecord, ReaderLogLinesNeverQuoteTheRefusedValue) {
  // Each row plants one recognisable value in an otherwise good record, so finding that text in
  // any output can only mean that the reader quoted it.
  const Json base = patientTestData("patient.json");
  const struct {
    const char* label;
    Json json;
    const char* value;  // must appear in no log line
    const char* names;  // the key path and the kind of fault
  } cases[] = {
      {"date of birth", withValue(base, "/dob", "03/05/1980"), "03/05/1980", "Patient.dob: Invalid date format"},
      {"prescription date", withValue(base, "/medications/0/date_prescribed", "May 1st 2024"), "May 1st 2024",
       "date_prescribed: Invalid date format"},
      {"refills out of range", withValue(base, "/medications/0/refills_remaining", 98765432109LL), "98765432109",
       "refills_remaining: integer out of range"},
      {"appointment time", withValue(base, "/appointments/0/appointment_date_time", "next Tuesday 9am"),
       "next Tuesday 9am", "appointment_date_time: Invalid date format"},
      {"care-team doctor's soonest visit",
       withValue(base, "/care_team/0/calculated_soonest", Json{{"soonest_new_patient", "June 10 2031"}}),
       "June 10 2031", "soonest_new_patient: Invalid date format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture capture;
    // No exception is required here. The date of birth fails the whole patient, while faults
    // inside a medication, appointment or care-team entry are logged and the patient is still
    // returned.
    try {
      (void)Patient::fromJson(c.json);
    } catch (const std::exception& e) {
      // The patient's own fields fail the whole record; whoever logs that error further
      // up does not see the value either.
      EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(c.value))) << e.what();
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.names)) << e.what();
    }
    // This proves that the planted value was really refused. Without it, a reader that accepted
    // the value and logged nothing would pass the check below.
    EXPECT_TRUE(capture.logged(c.names)) << capture.entries.join("\n").toStdString();
    // Both the entries and the printed lines are searched, so the value cannot slip out through
    // one of them unnoticed.
    for (const QString& line : capture.entries + capture.printed)
      EXPECT_FALSE(line.contains(QString::fromLatin1(c.value))) << line.toStdString();
  }
}

// ---------------------------------------------------------------------------
// Bad values inside records: logged with the record's name, what was read is kept
// ---------------------------------------------------------------------------

TEST(PatientRecord, BadValueInsideARecordKeepsWhatWasRead) {
  const struct {
    const char* label;
    const char* message;
    std::function<void()> check;  // reads and checks; runs under a log capture
  } cases[] = {
      {"name part a number", "Error parsing PatientName",
       [] {
         // A record's reader takes its fields in a fixed order and stops at the first fault. The
         // whole name came before the bad first name and is kept; credentialsAbbr comes later and
         // stays unset.
         const auto n = PatientName::fromJson(parseJson(R"({"whole_name": "A B", "first_name": 5})"));
         EXPECT_EQ(*n.wholeName(), "A B");
         EXPECT_FALSE(n.firstName.isSet());
         EXPECT_FALSE(n.credentialsAbbr.isSet());
       }},
      {"phone number missing", "Error parsing PatientPhoneNumber",
       [] {
         // The reader's own order decides and not the order in the JSON: type is unset because the
         // missing number stopped the reading first.
         const auto p = PatientPhoneNumber::fromJson(parseJson(R"({"id": "1", "phone_type": "Home"})"));
         EXPECT_EQ(*p.id(), "1");
         EXPECT_FALSE(p.phoneNumber.isSet());
         EXPECT_FALSE(p.type.isSet());
         // A record that lost a required field cannot be written back, so a half-read phone number
         // is not sent out as if it were whole.
         EXPECT_THROW(p.toJson(), UnsetFieldError);
       }},
      {"e-mail id a number", "Error parsing PatientEmailAddress",
       [] {
         // An ID must be text; the number 1 is refused and not converted. As it is the first
         // field, nothing of this record is kept.
         const auto e = PatientEmailAddress::fromJson(parseJson(R"({"id": 1, "email_address": "a@b"})"));
         EXPECT_FALSE(e.id.isSet());
         EXPECT_FALSE(e.emailAddress.isSet());
       }},
      {"zip a number", "Error parsing PatientAddress",
       [] {
         // The zip must be text as well, so the number 90802 is a fault even though its digits
         // look right.
         const auto a = PatientAddress::fromJson(
             parseJson(R"({"id": "1", "address_line_1": "1 A St", "city": "X", "state": "CA", "zip": 90802})"));
         EXPECT_EQ(a.state(), "CA");
         EXPECT_FALSE(a.zip.isSet());
         EXPECT_FALSE(a.type.isSet());
       }},
      {"relation phone not an array", "Error parsing PatientRelation",
       [] {
         const auto r = PatientRelation::fromJson(
             parseJson(R"({"id": "1", "patient_id": "P", "relationship": "Son", "phone": "555", "email": []})"));
         EXPECT_EQ(*r.relationship(), "Son");
         // The phone list can be read and is empty, whereas emailAddresses throws if called,
         // because the reader stopped before it. Code that uses a partly read relation must tell
         // the two apart.
         EXPECT_TRUE(r.phoneNumbers().isEmpty());
         EXPECT_FALSE(r.emailAddresses.isSet());
       }},
      {"relation phone entry not an object", "Error parsing PatientRelation",
       [] {
         // Entries are added one at a time, so the number before the bad entry 7 remains in the
         // list. The fault still ends the relation's reading, and the e-mail list stays unset.
         const auto r = PatientRelation::fromJson(
             parseJson(R"({"id": "1", "patient_id": "P", "phone": [{"phone_number": "555-1"}, 7], "email": []})"));
         ASSERT_EQ(r.phoneNumbers().size(), 1);
         EXPECT_EQ(r.phoneNumbers()[0].phoneNumber(), "555-1");
         EXPECT_FALSE(r.emailAddresses.isSet());
       }},
      {"refills with a fraction", "Error parsing PatientMedication",
       [] {
         // A fraction is not rounded or cut to 2; the field is left unset. The provider given
         // after it is lost too, as the reader does not go on.
         const auto m = PatientMedication::fromJson(parseJson(
             R"({"id": "1", "medication_id": "M", "medication_name": "X", "refills_remaining": 2.5,
                 "prescribing_provider": {"id": "P", "provider_name": "Dr P"}})"));
         EXPECT_EQ(m.medicationName(), "X");
         EXPECT_FALSE(m.refillsRemaining.isSet());
         EXPECT_FALSE(m.prescriber.isSet());
       }},
      {"refills with an exponent", "Error parsing PatientMedication",
       [] {
         // The value of 2e0 is 2, but a JSON number with an exponent is parsed as floating point,
         // and the reader takes only integers.
         const auto m = PatientMedication::fromJson(
             parseJson(R"({"id": "1", "medication_id": "M", "medication_name": "X", "refills_remaining": 2e0})"));
         EXPECT_FALSE(m.refillsRemaining.isSet());
       }},
      {"provider name missing", "Error parsing PatientProvider",
       [] {
         // The provider's reader handles its own fault, so the medication's reader sees no error
         // and goes on. That is why one line is logged, under the provider's name.
         const auto m = PatientMedication::fromJson(parseJson(
             R"({"id": "1", "medication_id": "M", "medication_name": "X",
                 "prescribing_provider": {"id": "P", "provider_id": "C"}})"));
         // The medication goes on; the provider keeps what it read.
         ASSERT_TRUE(m.prescriber().has_value());
         EXPECT_EQ(*m.prescriber()->providerId(), "C");
         EXPECT_FALSE(m.prescriber()->providerName.isSet());
       }},
      {"allergy without active", "Error parsing PatientAllergy",
       [] {
         const auto a =
             PatientAllergy::fromJson(parseJson(R"({"id": "1", "allergy_id": "A", "allergy_name": "Dust"})"));
         EXPECT_EQ(a.allergyName(), "Dust");
         // The provider is absent but was reached, so it reads as nullopt. The required active key
         // comes after it and is where the reading stops.
         EXPECT_EQ(a.diagnosingProvider(), std::nullopt);
         EXPECT_FALSE(a.active.isSet());
       }},
      {"condition date not a date", "Error parsing PatientCondition",
       [] {
         // The text has the form of a date, but 30 February does not exist. It is refused and not
         // carried over into March.
         const auto c = PatientCondition::fromJson(parseJson(
             R"({"id": "1", "condition_id": "C", "condition_name": "X", "date_diagnosed": "2019-02-30", "active": true})"));
         EXPECT_EQ(c.conditionName(), "X");
         EXPECT_FALSE(c.dateDiagnosed.isSet());
         EXPECT_FALSE(c.active.isSet());
       }},
      {"appointment location not an object", "Error parsing PatientAppointment",
       [] {
         // Starting from a whole fixture appointment leaves the location as the only fault.
         Json j = patientTestData("patient.json")["appointments"][0];
         j["location"] = "Main Street";
         const auto a = PatientAppointment::fromJson(j);
         EXPECT_EQ(*a.appointmentStatus(), "Scheduled");
         // Kept with an empty location; the doctor after it is still read.
         EXPECT_EQ(a.location().locationId, "");
         // A bad location does not end the reading, unlike a bad plain field: the reader puts an
         // empty record in its place and continues with the doctor.
         EXPECT_FALSE(a.doctor().providerId.isEmpty());
         // The booking body does not include the location, so the appointment can still be written
         // with its usual 18 keys.
         EXPECT_EQ(a.toJson().size(), 18u);
         EXPECT_TRUE(a.toRecordJson()["location"].is_null());
       }},
      {"appointment doctor lacks a required key", "Error parsing PatientAppointment",
       [] {
         const Json j = withoutKey(patientTestData("patient.json")["appointments"][0], "/doctor/is_pcp");
         const auto a = PatientAppointment::fromJson(j);
         EXPECT_EQ(a.location().locationId, "L-1");
         // The doctor is taken whole or not at all. Lacking is_pcp, it becomes an empty record,
         // and not one that holds the ID and nothing sure behind it.
         EXPECT_EQ(a.doctor().providerId, "");
         EXPECT_TRUE(a.toRecordJson()["doctor"].is_null());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture capture;
    c.check();
    // The lists are compared whole, so a second line, for example from an outer reader repeating
    // the fault, fails the row.
    EXPECT_EQ(loggedMessages(capture), QStringList({c.message}));
  }
}

TEST(PatientRecord, InsuranceFailuresReachTheListReader) {
  // Insurance is the exception among these records: its reader throws and returns nothing
  // half-read. The list reader catches that, so the entry is dropped and not kept in part.
  EXPECT_THROW(PatientInsurance::fromJson(parseJson(R"({"id": "1", "insurance_id": "I", "insurance_name": "X"})")),
               JsonReadError);
}

// ---------------------------------------------------------------------------
// List classes: failures, sorting
// ---------------------------------------------------------------------------

TEST(PatientLists, FailuresKeepTheItemsReadAndNeverSortPartWay) {
  // Two things decide each result: whether the fault ends the reading of the list, and whether
  // every kept entry still has the key that the sort needs.
  const struct {
    const char* label;
    std::function<QStringList()> read;  // the list's sort keys (or "?" for an unset one), in list order
    QStringList expected;
    QStringList messages;  // logged, in this order
  } cases[] = {
      {"insurance without active: dropped, the rest not read",
       [] {
         // Reading ends at the second entry because its reader throws. Zeta was already in the
         // list; Beta is well formed but is never reached.
         QStringList names;
         for (const auto& i : PatientInsurances::fromJson(
                                  parseJson(
                                      R"([{"id": "1", "insurance_id": "Z", "insurance_name": "Zeta", "active": true},
                                      {"id": "2", "insurance_id": "A", "insurance_name": "Alpha"},
                                      {"id": "3", "insurance_id": "B", "insurance_name": "Beta", "active": true}])"))
                                  .insurances)
           names << i.insuranceName();
         return names;
       },
       {"Zeta"},
       {"Error parsing PatientInsurances"}},
      {"allergy without active: kept and sorted",
       [] {
         // The fault lies in the active flag, after the name was read. The sort key is there, so
         // Dust moves ahead of Pollen and the list's reader has nothing to log.
         QStringList names;
         for (const auto& a : PatientAllergies::fromJson(
                                  parseJson(
                                      R"([{"id": "1", "allergy_id": "P", "allergy_name": "Pollen", "active": true},
                                      {"id": "2", "allergy_id": "D", "allergy_name": "Dust"}])"))
                                  .allergies)
           names << a.allergyName();
         return names;
       },
       {"Dust", "Pollen"},
       {"Error parsing PatientAllergy"}},
      {"phone without number: kept, list left as read",
       [] {
         // The entry without a number stays in the list, but the sort cannot compare it and fails.
         // The numbers come back in the order sent, which shows that a failed sort leaves nothing
         // moved. Each of the two steps logs its own line.
         QStringList numbers;
         for (const auto& p :
              PatientPhoneNumbers::fromJson(
                  parseJson(R"([{"phone_number": "555-0109"}, {"id": "x"}, {"phone_number": "555-0101"}])"))
                  .phoneNumbers)
           numbers << (p.phoneNumber.isSet() ? p.phoneNumber() : QStringLiteral("?"));
         return numbers;
       },
       {"555-0109", "?", "555-0101"},
       {"Error parsing PatientPhoneNumber", "Error parsing PatientPhoneNumbers"}},
      {"medication name missing: kept, list left as read",
       [] {
         // Two entries are needed, as a sort of one compares nothing. Zinc stays first, in the
         // order sent, and the medication without a name is not dropped.
         QStringList names;
         for (const auto& m :
              PatientMedications::fromJson(parseJson(
                                               R"([{"id": "1", "medication_id": "Z", "medication_name": "Zinc"},
                                      {"id": "2", "medication_id": "A"}])"))
                  .medications)
           names << (m.medicationName.isSet() ? m.medicationName() : QStringLiteral("?"));
         return names;
       },
       {"Zinc", "?"},
       {"Error parsing PatientMedication", "Error parsing PatientMedications"}},
      {"entry not an object: earlier entries kept, unsorted",
       [] {
         // The text "3 B St" ends the reading, so the fourth address is lost although it is well
         // formed. Sorting is skipped too: 9 Z St still stands before 1 A St.
         QStringList lines;
         for (const auto& a :
              PatientAddresses::fromJson(
                  parseJson(
                      R"([{"id": "1", "address_line_1": "9 Z St", "city": "X", "state": "CA", "zip": "1"},
                                      {"id": "2", "address_line_1": "1 A St", "city": "X", "state": "CA", "zip": "1"},
                                      "3 B St",
                                      {"id": "4", "address_line_1": "0 C St", "city": "X", "state": "CA", "zip": "1"}])"))
                  .addresses)
           lines << a.address1();
         return lines;
       },
       {"9 Z St", "1 A St"},
       {"Error parsing PatientAddresses"}},
      {"relation without a name among two: kept, left as read",
       [] {
         // An absent name is valid for the relation itself, so no PatientRelation line is logged.
         // Only the sort, which needs the whole name, fails. IDs are collected because the names
         // cannot be.
         QStringList ids;
         for (const auto& r :
              PatientRelations::fromJson(parseJson(
                                             R"([{"id": "Z", "patient_id": "P", "name": {"whole_name": "Zoe"}},
                                      {"id": "A", "patient_id": "P"}])"))
                  .relations)
           ids << r.id();
         return ids;
       },
       {"Z", "A"},
       {"Error parsing PatientRelations"}},
      {"relation without a whole name among two",
       [] {
         // The name record exists this time but holds only a first name. The sort does not fall
         // back to it, so the outcome is the same as with no name.
         QStringList ids;
         for (const auto& r :
              PatientRelations::fromJson(parseJson(
                                             R"([{"id": "Z", "patient_id": "P", "name": {"whole_name": "Zoe"}},
                                      {"id": "A", "patient_id": "P", "name": {"first_name": "Al"}}])"))
                  .relations)
           ids << r.id();
         return ids;
       },
       {"Z", "A"},
       {"Error parsing PatientRelations"}},
      {"a single relation without a name is no failure",
       [] {
         // With one entry there is nothing to compare, so the missing name never matters and the
         // log stays empty.
         QStringList ids;
         for (const auto& r : PatientRelations::fromJson(parseJson(R"([{"id": "A", "patient_id": "P"}])")).relations)
           ids << r.id();
         return ids;
       },
       {"A"},
       {}},
      {"bad care-team entry: doctors before it kept, unsorted",
       [] {
         // Bo lacks the required flags, which ends the reading before Cy. Zed and Amy are kept in
         // the order sent, and the only line comes from the list's reader.
         QStringList names;
         for (const auto& d :
              PatientCareTeam::fromJson(
                  parseJson(
                      R"([{"provider_id": "Z", "name": "Zed", "accept_new_patients": true, "open_scheduling": true,
                                                 "video_visits": true, "is_pcp": true, "is_specialist": false},
                                                {"provider_id": "A", "name": "Amy", "accept_new_patients": true, "open_scheduling": true,
                                                 "video_visits": true, "is_pcp": true, "is_specialist": false},
                                                {"provider_id": "B", "name": "Bo"},
                                                {"provider_id": "C", "name": "Cy", "accept_new_patients": true, "open_scheduling": true,
                                                 "video_visits": true, "is_pcp": true, "is_specialist": false}])"))
                  .careTeam)
           names << d.wholeName;
         return names;
       },
       {"Zed", "Amy"},
       {"Error parsing PatientCareTeam"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture capture;
    // The lambda runs here, after the capture was created, so its log lines are caught for the
    // next check. Building the table reads nothing.
    EXPECT_EQ(c.read(), c.expected);
    EXPECT_EQ(loggedMessages(capture), c.messages);
  }
}

TEST(PatientLists, SortByTheirKeysInTextOrder) {
  EXPECT_EQ(phoneNumbersOf(PatientPhoneNumbers::fromJson(
                parseJson(R"([{"phone_number": "555-0102"}, {"phone_number": "555-0101"}])"))),
            QStringList({"555-0101", "555-0102"}));
  const auto emails = PatientEmailAddresses::fromJson(
      parseJson(R"([{"id": "1", "email_address": "bob@x.org"}, {"id": "2", "email_address": "Bob@x.org"},
                    {"id": "3", "email_address": "alice@x.org"}])"));
  QStringList order;
  for (const auto& e : emails.emailAddresses) order << e.emailAddress();
  // The order follows character codes, in which capitals come before small letters: "B" before "a"
  // before "b". A sort that ignores case would put alice first.
  EXPECT_EQ(order, QStringList({"Bob@x.org", "alice@x.org", "bob@x.org"}));

  const auto conditions =
      PatientConditions::fromJson(parseJson(R"([{"id": "1", "condition_id": "1", "condition_name": "b", "active": true},
                    {"id": "2", "condition_id": "2", "condition_name": "B", "active": true},
                    {"id": "3", "condition_id": "3", "condition_name": "a", "active": true}])"));
  order.clear();
  for (const auto& c : conditions.conditions) order << c.conditionName();
  // The same rule applies to condition names, so B comes before a.
  EXPECT_EQ(order, QStringList({"B", "a", "b"}));
}

TEST(PatientLists, NullGivesAnEmptyListAndOtherValuesAreTheCallersBadValue) {
  // Null and an empty array both mean "no entries" and are not faults.
  EXPECT_FALSE(PatientPhoneNumbers::fromJson(nullptr).isNotEmpty());
  EXPECT_FALSE(PatientAppointments::fromJson(nullptr).hasAppointments());
  EXPECT_FALSE(PatientCareTeam::fromJson(Json::array()).isNotEmpty());
  // A value of another kind is not handled by the list's reader; it throws. When such a list
  // belongs to a patient, the exception fails the whole record, as
  // BadValueOfThePatientIsLoggedAndThrown shows.
  EXPECT_THROW(PatientAllergies::fromJson(Json::object()), JsonReadError);
  EXPECT_THROW(PatientAppointments::fromJson("x"), JsonReadError);
}

// ---------------------------------------------------------------------------
// Provider IDs
// ---------------------------------------------------------------------------

TEST(PatientProviderIds, CollectedOnceInFirstSeenOrder) {
  // Care team A, B; a condition by B; a medication by C; appointments with A and D.
  const Patient p = Patient::fromJson(patientTestData("patient.json"));
  EXPECT_EQ(p.careTeam().distinctProviderIds(), QStringList({"A", "B"}));
  // Care team IDs come first and are not repeated when a condition or an appointment names them
  // again. D is last because appointments are gone through after medications.
  EXPECT_EQ(p.distinctProviderIds(), QStringList({"A", "B", "C", "D"}));

  const auto conditions = PatientConditions::fromJson(parseJson(R"([
      {"id": "1", "condition_id": "1", "condition_name": "a", "active": true, "diagnosing_provider": {"id": "x", "provider_id": "P1", "provider_name": "n"}},
      {"id": "2", "condition_id": "2", "condition_name": "b", "active": true, "diagnosing_provider": {"id": "x", "provider_id": "P2", "provider_name": "n"}},
      {"id": "3", "condition_id": "3", "condition_name": "c", "active": true, "diagnosing_provider": {"id": "x", "provider_id": "P1", "provider_name": "n"}},
      {"id": "4", "condition_id": "4", "condition_name": "d", "active": true, "diagnosing_provider": {"id": "x", "provider_name": "n"}},
      {"id": "5", "condition_id": "5", "condition_name": "e", "active": true}])"));
  // The third condition repeats P1, the fourth has a provider without a provider ID, and the fifth
  // has no provider. None of these adds an entry, not even an empty one.
  EXPECT_EQ(conditions.distinctProviderIds(), QStringList({"P1", "P2"}));

  const auto medications =
      PatientMedications::fromJson(parseJson(R"([{"id": "1", "medication_id": "1", "medication_name": "a"}])"));
  // A medication without a prescriber is skipped in the same way.
  EXPECT_TRUE(medications.distinctProviderIds().isEmpty());
}

TEST(PatientProviderIds, ProviderWithoutIdIsWrittenWithNull) {
  const auto provider = PatientProvider::fromJson(parseJson(R"({"id": "x", "provider_name": "Dr X"})"));
  const Json j = provider.toJson();
  // All six keys are written even though only two were given, so a reader of the result finds the
  // same shape each time.
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"id", "provider_id", "epic_provider_id", "npi", "provider_name",
                                                 "provider_type"}));
  EXPECT_TRUE(j["provider_id"].is_null());
  // The text form prints "null" for the missing ID, so it cannot be mistaken for an empty one.
  EXPECT_EQ(provider.toString(), "Provider ID: null, Provider Name: Dr X");
}

// ---------------------------------------------------------------------------
// Writing and reading again
// ---------------------------------------------------------------------------

TEST(PatientRoundTrip, WrittenRecordsReadBackWhole) {
  sample::SampleSettings settings;
  const struct {
    const char* label;
    Json reply;
  } cases[] = {
      {"test fixture", patientTestData("patient.json")},
      {"sample patient", sample::samplePatientRecord(settings, QDateTime::currentDateTime())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LogCapture capture;
    const Patient first = Patient::fromJson(c.reply);
    const Json written = first.toJson();
    const Patient second = Patient::fromJson(written);
    // Reading and writing again must change nothing. This alone would not notice a list that
    // toJson leaves out, as both written forms would lack it, so the checks below compare the two
    // records themselves.
    EXPECT_EQ(second.toJson(), written);
    EXPECT_TRUE(capture.entries.isEmpty()) << capture.entries.join("\n").toStdString();

    // The lists whose reader and writer keys differ, and the relations' lists.
    EXPECT_EQ(second.phoneNumbers().phoneNumbers.size(), first.phoneNumbers().phoneNumbers.size());
    EXPECT_EQ(second.emailAddresses().emailAddresses.size(), first.emailAddresses().emailAddresses.size());
    EXPECT_EQ(second.addresses().addresses.size(), first.addresses().addresses.size());
    EXPECT_EQ(second.insurances().insurances.size(), first.insurances().insurances.size());
    // Equal sizes would also hold for two empty lists, so this makes sure that there was something
    // to lose.
    EXPECT_TRUE(second.insurances().isNotEmpty());
    // The loop indexes both lists by the same number, so unequal sizes must end the test here and
    // not run past the end of the shorter list.
    ASSERT_EQ(second.nok().relations.size(), first.nok().relations.size());
    for (int i = 0; i < first.nok().relations.size(); ++i) {
      // Relations hold lists of their own, which a comparison of the outer sizes would miss.
      EXPECT_EQ(second.nok().relations[i].phoneNumbers().size(), first.nok().relations[i].phoneNumbers().size());
      EXPECT_EQ(second.nok().relations[i].emailAddresses().size(), first.nok().relations[i].emailAddresses().size());
    }

    // Care-team doctors: what the list form carries survives.
    ASSERT_EQ(second.careTeam().careTeam.size(), first.careTeam().careTeam.size());
    // Doctors are compared field by field, so a failure names the field that did not survive the
    // writing.
    for (int i = 0; i < first.careTeam().careTeam.size(); ++i) {
      const Doctor& a = first.careTeam().careTeam[i];
      const Doctor& b = second.careTeam().careTeam[i];
      EXPECT_EQ(b.providerId, a.providerId);
      EXPECT_EQ(b.wholeName, a.wholeName);
      EXPECT_EQ(b.epicProviderId, a.epicProviderId);
      EXPECT_EQ(b.address, a.address);
      EXPECT_EQ(b.onMyCareteam, a.onMyCareteam);
      EXPECT_EQ(b.soonestNewPatient, a.soonestNewPatient);
      EXPECT_EQ(b.usesHealthSystemsEmr, a.usesHealthSystemsEmr);
      EXPECT_EQ(b.contactInfo, a.contactInfo);
      EXPECT_EQ(b.specialties, a.specialties);
    }

    // Appointments keep their doctor and location.
    ASSERT_EQ(second.appointments().appointments.size(), first.appointments().appointments.size());
    // The booking body drops the doctor and location, so the patient's writer has to use the
    // fuller record form. These comparisons would fail if it did not.
    for (int i = 0; i < first.appointments().appointments.size(); ++i) {
      const PatientAppointment& a = first.appointments().appointments[i];
      const PatientAppointment& b = second.appointments().appointments[i];
      EXPECT_EQ(b.appointmentDateTime(), a.appointmentDateTime());
      EXPECT_EQ(b.doctor().providerId, a.doctor().providerId);
      EXPECT_EQ(b.doctor().wholeName, a.doctor().wholeName);
      EXPECT_EQ(b.location().locationId, a.location().locationId);
      EXPECT_EQ(b.location().address, a.location().address);
      EXPECT_EQ(b.location().distanceMiles, a.location().distanceMiles);
    }
  }
}

TEST(PatientRoundTrip, DateTimesAreWrittenWithMillisecondsAndTheirZone) {
  // Digits beyond milliseconds are cut off: .123456 becomes .123. An offset is converted to UTC:
  // 15:30 at +02:00 becomes 13:30 with "Z". Texts without a zone stay local and are written
  // without one.
  const struct {
    const char* read;
    const char* written;
  } cases[] = {
      {"1980-07-04", "1980-07-04T00:00:00.000"},
      {"2025-03-05T15:30", "2025-03-05T15:30:00.000"},
      {"2025-03-05T15:30:00.123456", "2025-03-05T15:30:00.123"},
      {"2025-03-05T15:30:00Z", "2025-03-05T15:30:00.000Z"},
      {"2025-03-05T15:30:00+02:00", "2025-03-05T13:30:00.000Z"},
  };
  for (const auto& c : cases) {
    Json j = parseJson(R"({"patient_id": "P", "user_name": "u"})");
    // The date of birth serves only as a convenient date-time field here; its reader accepts times
    // and zones as well as plain dates.
    j["dob"] = c.read;
    EXPECT_EQ(Patient::fromJson(j).toJson()["dob"], c.written) << c.read;
  }
}

TEST(PatientRoundTrip, RelationWithoutListsIsWrittenWithEmptyArrays) {
  // The phone and e-mail keys are both absent and the name is null. None of this stops the reader,
  // so every field is set and toJson does not throw.
  const auto r = PatientRelation::fromJson(parseJson(R"({"id": "1", "patient_id": "P", "name": null})"));
  const Json j = r.toJson();
  EXPECT_EQ(keysOf(j),
            (std::vector<std::string>{"id", "patient_id", "name", "relationship", "phone_numbers", "email_addresses"}));
  // The lists are written under longer keys than the "phone" and "email" used in the replies
  // above. The reader has to know both spellings for a written record to read back whole.
  EXPECT_EQ(j["phone_numbers"], Json::array());
  EXPECT_EQ(j["email_addresses"], Json::array());
}

}  // namespace
}  // namespace corvane::testing
