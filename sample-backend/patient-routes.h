#pragma once

#include "sample-server.h"
#include "sample-settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace corvane::sample {

// The sample patient's record, behind the bearer token (401 without a valid one),
// every reply delayed by settings.patientDelayMs:
//   GET  /api/v1/patient/info               the record: with supportsAllDataAtOnce the
//                                            whole record ({"patient": ..., "nok": ...,
//                                            "emergency_contacts": ...}), else identity,
//                                            name and conditions
//   GET  /api/v1/patient/appointments       {"appointments": [...]}
//   GET  /api/v1/patient/careteam           {"care_team": [...]}
//   GET  /api/v1/patient/emailaddress       {"email_addresses": [...]}
//   GET  /api/v1/patient/addresses          {"address": [...]}
//   GET  /api/v1/patient/phones             {"phone": [...]}
//   GET  /api/v1/patient/insurance          {"insurance": [...]}
//   GET  /api/v1/patient/medications        {"medications": [...]}
//   GET  /api/v1/patient/allergies          {"allergies": [...]}
//   GET  /api/v1/patient/nok                {"nok": [...]}
//   GET  /api/v1/patient/emergencycontacts  {"emergency_contacts": [...]}
//   POST /api/v1/patient/appointment        a JSON object; kept for the server's
//                                            lifetime; answers {"appointments": [...]}
// The fixtures lie under fixtures/patient/ (":/sample-backend/patient/..."); the care
// team and the appointments' doctors and locations are the directory's list-form
// records. Appointment times are placed around the current date at every request.
// Every appointment time, the fixtures' and the booked ones, is a "PST" wall-clock
// time (UTC minus 8 hours all year) written with "Z", as the app books them: a
// booked appointment is kept and returned as it was posted.
void registerPatientRoutes(SampleServer& server, const SampleSettings& settings);

// The bytes of one patient fixture ("patient.json", "care-team.json",
// "appointments.json"). Throws std::runtime_error when there is no such fixture.
QByteArray patientFixture(const QString& fileName);

// The date-time of an appointment fixture's time: "today 09:15", "+2 days 10:30" or
// "-3 days 14:00", counted in calendar days from now's date in "PST"; its fields are
// that "PST" wall clock, marked as UTC. Throws std::invalid_argument for any other text.
QDateTime sampleAppointmentTime(const QString& when, const QDateTime& now);

// The sample patient's whole record (flat, with the reply keys), its appointments
// placed around `now`. `booked` are appointments added with the POST.
nlohmann::ordered_json samplePatientRecord(const SampleSettings& settings, const QDateTime& now,
                                           const nlohmann::ordered_json& booked = nlohmann::ordered_json::array());

}  // namespace corvane::sample
