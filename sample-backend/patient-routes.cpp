/*
 * Serves one sample patient's record over HTTP by joining bundled patient fixtures with the
 * directory's doctors and locations. Registration loads the fixtures once into state that the
 * handlers share; a request then passes the token check and the record is put together anew for
 * the current time. The POST route adds to the bookings in that state, and later replies show them
 * after the fixture appointments. Bookings live in memory alone, so they end with the handlers
 * that hold them.
 */
#include "patient-routes.h"

#include "auth-routes.h"
#include "directory-routes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

#include <memory>
#include <stdexcept>
#include <string>

// Resources of a static library are registered by hand.
static void initPatientFixtures() { Q_INIT_RESOURCE(patient_fixtures); }

namespace corvane::sample {

namespace {

using Json = nlohmann::ordered_json;

// The two pointers bound the text by its size, so no terminating zero is relied on. Malformed JSON
// throws.
Json parse(const QByteArray& bytes) { return Json::parse(bytes.constData(), bytes.constData() + bytes.size()); }

// The parsed fixtures of the sample patient and the directory records they refer to.
struct PatientData {
  Json record;        // the record without care team and appointments
  Json careTeamIds;   // provider IDs
  Json appointments;  // appointment fixtures with relative times
  Json doctors;       // the directory's list-form doctors
  Json locations;     // the directory's list-form locations

  // A patient fixture that can't be opened or parsed throws here, so registerPatientRoutes() fails
  // at start-up instead of at the first request. The result is shared as const: handlers copy what
  // they need to change.
  static std::shared_ptr<const PatientData> load() {
    auto data = std::make_shared<PatientData>();
    data->record = parse(patientFixture(QStringLiteral("patient.json")));
    data->careTeamIds = parse(patientFixture(QStringLiteral("care-team.json"))).at("provider_ids");
    data->appointments = parse(patientFixture(QStringLiteral("appointments.json")));
    data->doctors = parse(directoryFixture(QStringLiteral("doctors.json")));
    data->locations = parse(directoryFixture(QStringLiteral("locations.json")));
    return data;
  }

  // Linear search that returns a copy of the first match, or JSON null. An ID that isn't a string,
  // such as the null default withRecords() passes for an absent key, ends at null without a
  // search.
  static Json find(const Json& records, const char* idKey, const Json& id) {
    if (id.is_string()) {
      for (const Json& record : records) {
        if (record.value(idKey, Json()) == id) return record;
      }
    }
    return Json(nullptr);
  }

  // Keeps the order of the ID list. An unknown provider throws here, while withRecords() puts null
  // in place of an unknown doctor or location.
  Json careTeam() const {
    Json team = Json::array();
    for (const Json& id : careTeamIds) {
      Json doctor = find(doctors, "provider_id", id);
      if (doctor.is_null()) throw std::runtime_error("care-team provider not in the directory: " + id.dump());
      // Set on the copy find() returned, so the same doctor shown with an appointment doesn't
      // carry the flag.
      doctor["on_my_careteam"] = 1;
      team.push_back(std::move(doctor));
    }
    return team;
  }

  // An appointment with the directory's records of its location and doctor.
  Json withRecords(Json appointment) const {
    // Assigned even when nothing is found, so both keys exist in every result, and a "location" or
    // "doctor" that a client posted is replaced.
    appointment["location"] = find(locations, "location_id", appointment.value("location_id", Json()));
    appointment["doctor"] = find(doctors, "provider_id", appointment.value("provider_id", Json()));
    return appointment;
  }

  // Each fixture is copied in the loop because its relative text must survive for the next
  // request. With now's "PST" date on the 4th, "+2 days 10:30" becomes the 6th at "10:30:00Z". The
  // list isn't sorted by time: bookings follow the fixtures in the order they were made.
  Json appointmentsAround(const QDateTime& now, const Json& booked) const {
    Json list = Json::array();
    for (Json appointment : appointments) {
      const QString when = QString::fromStdString(appointment.at("appointment_date_time").get<std::string>());
      const QDateTime time = sampleAppointmentTime(when, now);
      appointment["appointment_date_time"] =
          (time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z')).toStdString();
      list.push_back(withRecords(std::move(appointment)));
    }
    // These went through withRecords() when they were posted, and their times are absolute, so
    // they are appended unchanged.
    for (const Json& appointment : booked) list.push_back(appointment);
    return list;
  }

  // Works on a copy of the fixture record. Patient ID and user name come from the settings and
  // replace whatever the fixture holds, so the record agrees with the ID the route guard compares
  // against.
  Json fullRecord(const SampleSettings& settings, const QDateTime& now, const Json& booked) const {
    Json full = record;
    full["patient_id"] = sampleIdentity(settings).patientId.toStdString();
    full["user_name"] = settings.userName.toStdString();
    full["care_team"] = careTeam();
    full["appointments"] = appointmentsAround(now, booked);
    return full;
  }
};

// The state of one server: the appointments booked while it runs.
struct PatientState {
  std::shared_ptr<const PatientData> data;
  Json booked = Json::array();
  // Used up only by bookings posted without an ID; the first of them becomes "A-600001".
  int nextAppointmentNumber = 600001;
};

Json errorBody(const char* error, const char* message) { return Json{{"error", error}, {"message", message}}; }

// The point in time of an appointment's "appointment_date_time" (invalid when there is none).
QDateTime appointmentInstant(const Json& appointment) {
  const Json when = appointment.value("appointment_date_time", Json());
  if (!when.is_string()) return {};
  // Text with "Z" or an offset is read as that instant; text with neither is taken as local time.
  return QDateTime::fromString(QString::fromStdString(when.get<std::string>()), Qt::ISODateWithMs);
}

// Whether the booking's time is taken: an appointment with the same provider starts
// at the same point in time.
bool slotTaken(const Json& appointments, const Json& booking) {
  // A booking without a readable time never conflicts and is accepted. Two appointments that both
  // lack a provider count as having the same one, since null equals null.
  const QDateTime when = appointmentInstant(booking);
  if (!when.isValid()) return false;
  const Json provider = booking.value("provider_id", Json());
  for (const Json& appointment : appointments) {
    // QDateTime compares instants, not text: "10:00:00Z" and "12:00:00+02:00" on one day are the
    // same slot.
    if (appointment.value("provider_id", Json()) == provider && appointmentInstant(appointment) == when) return true;
  }
  return false;
}

}  // namespace

QByteArray patientFixture(const QString& fileName) {
  // Must come before the open: until the resource is registered, the ":/" path can't be found.
  initPatientFixtures();
  QFile file(QStringLiteral(":/sample-backend/patient/") + fileName);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no patient fixture " + fileName.toStdString());
  return file.readAll();
}

QDateTime sampleAppointmentTime(const QString& when, const QDateTime& now) {
  // The sign is required and "day" or "days" both match. "+2 days 10:30" captures "+2", "10" and
  // "30"; "today 09:15" leaves the first group empty, which counts as 0 days below.
  static const QRegularExpression pattern(QStringLiteral(R"(^(?:today|([+-]\d+) days?) (\d{1,2}):(\d\d)$)"));
  const QRegularExpressionMatch match = pattern.match(when);
  // Text that doesn't match gives an invalid QTime, so the one check below also catches matching
  // text with an impossible time, such as "today 25:00".
  const QTime time = match.hasMatch() ? QTime(match.captured(2).toInt(), match.captured(3).toInt()) : QTime();
  if (!time.isValid()) throw std::invalid_argument("not an appointment time: \"" + when.toStdString() + "\"");
  const int days = match.captured(1).isEmpty() ? 0 : match.captured(1).toInt();
  // Appointment times are "PST" wall-clock times (UTC minus 8 hours all year)
  // written with "Z": the fields of the result are that wall clock, marked as UTC.
  static const QTimeZone pst(-8 * 3600);
  // The day is counted from the "PST" date, not the UTC one: when now is 02:00 UTC on the 5th, it
  // is still 18:00 on the 4th there, so "today 09:15" falls on the 4th.
  return QDateTime(now.toTimeZone(pst).date().addDays(days), time, Qt::UTC);
}

// Reads the fixtures afresh on every call and sees no bookings but those passed in.
Json samplePatientRecord(const SampleSettings& settings, const QDateTime& now, const Json& booked) {
  return PatientData::load()->fullRecord(settings, now, booked);
}

// The handlers keep the state alive through the shared pointer and hold their own copies of the
// settings, so changing the caller's settings afterwards has no effect on them.
void registerPatientRoutes(SampleServer& server, const SampleSettings& settings) {
  auto state = std::make_shared<PatientState>();
  state->data = PatientData::load();
  const QString patientId = sampleIdentity(settings).patientId;

  // Every route: the bearer token first, then the answer, all after the delay.
  const auto guarded = [settings, patientId](std::function<Reply(const Request&)> answer) {
    // The token is checked before the patient, so a request without a valid one gets 401 and never
    // reaches the answer. The delay is set after the branches so that refusals wait as long as
    // data does.
    return [settings, patientId, answer = std::move(answer)](const Request& request) {
      Reply reply;
      const std::optional<QString> authorized = authorizedPatientId(request);
      if (!authorized)
        reply = Reply::json(401, errorBody("unauthorized", "A valid bearer token is required"));
      else if (*authorized != patientId)
        reply = Reply::json(404, errorBody("not_found", "No such patient"));
      else
        reply = answer(request);
      reply.delayMs = settings.patientDelayMs;
      return reply;
    };
  };
  // Built per request, so appointment times follow the date and new bookings show up at once.
  const auto record = [state, settings]() {
    return state->data->fullRecord(settings, QDateTime::currentDateTime(), state->booked);
  };
  // GET routes that answer one list of the record (`recordKey`) under `replyKey`.
  const auto listRoute = [&](const char* path, const char* recordKey, const char* replyKey) {
    // The keys are copied into the handler, which runs long after this helper has returned. A key
    // the record lacks would be answered as null.
    server.route(
        QStringLiteral("GET"), QStringLiteral("/api/v1/patient/") + QLatin1String(path),
        guarded([record, recordKey = std::string(recordKey), replyKey = std::string(replyKey)](const Request&) {
          Json full = record();
          return Reply::json(200, Json{{replyKey, std::move(full[recordKey])}});
        }));
  };

  server.route(QStringLiteral("GET"), QStringLiteral("/api/v1/patient/info"),
               guarded([record, settings](const Request&) {
                 Json full = record();
                 if (settings.supportsAllDataAtOnce) {
                   // The whole record, with the relations beside the patient.
                   Json body = Json::object();
                   body["nok"] = std::move(full["nok"]);
                   body["emergency_contacts"] = std::move(full["emergency_contacts"]);
                   // Moving the values out leaves their keys behind in the patient, so they have
                   // to be erased as well.
                   full.erase("nok");
                   full.erase("emergency_contacts");
                   Json reply = Json::object();
                   reply["patient"] = std::move(full);
                   // Merged in last, which keeps "patient" first in the ordered object.
                   reply.update(body);
                   return Reply::json(200, reply);
                 }
                 // The parts that come with no list call of their own.
                 Json info = Json::object();
                 for (const char* key : {"patient_id", "user_name", "name", "dob", "ssn", "gender", "conditions"})
                   info[key] = full[key];
                 return Reply::json(200, info);
               }));
  listRoute("appointments", "appointments", "appointments");
  listRoute("careteam", "care_team", "care_team");
  listRoute("emailaddress", "email", "email_addresses");
  listRoute("addresses", "address", "address");
  listRoute("phones", "phone", "phone");
  listRoute("insurance", "insurance", "insurance");
  listRoute("medications", "medications", "medications");
  listRoute("allergies", "allergies", "allergies");
  listRoute("nok", "nok", "nok");
  listRoute("emergencycontacts", "emergency_contacts", "emergency_contacts");

  server.route(QStringLiteral("POST"), QStringLiteral("/api/v1/patient/appointment"),
               guarded([state, record](const Request& request) {
                 // With exceptions turned off, malformed text yields a discarded value. That isn't
                 // an object either, so the check below answers 400 for both cases.
                 const Json body = Json::parse(request.body.constData(), request.body.constData() + request.body.size(),
                                               nullptr, false);
                 if (!body.is_object())
                   return Reply::json(400, errorBody("bad_request", "The body must be a JSON object"));
                 // A time the provider is already booked at is refused: 409.
                 if (slotTaken(record()["appointments"], body))
                   return Reply::json(409, errorBody("conflict", "The time slot is already taken"));
                 Json appointment = body;
                 // An absent ID and an explicit null are treated alike; any other value is kept as
                 // posted.
                 if (appointment.value("appointment_id", Json()).is_null())
                   appointment["appointment_id"] = "A-" + std::to_string(state->nextAppointmentNumber++);
                 // Doctor and location are looked up once, at booking time, and stored with the
                 // appointment.
                 state->booked.push_back(state->data->withRecords(std::move(appointment)));
                 // Builds the record again so that the reply includes the appointment just added.
                 return Reply::json(200, Json{{"appointments", record()["appointments"]}});
               }));
}

}  // namespace corvane::sample
