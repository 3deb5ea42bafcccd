/*
 * Reads a patient's record piece by piece and books appointments over HTTP. Each read starts in
 * getPatientItem, which makes a client and a URL and passes them to a coroutine that sends the
 * GET, checks the status and parses the body on a worker. The public method then turns that JSON
 * into its model in a second worker job; the list reads share getPatientList for this, which picks
 * one key out of the reply. addAppointment sends its own POST and ends with the same list reading.
 * Failures reach the caller when it awaits the task.
 */
#include "patient-service.h"

#include "utilities/app-log.h"
#include "net/http-client.h"
#include "utilities/json-limits.h"
#include "utilities/worker.h"

#include <memory>

namespace corvane {

namespace {

// GETs `url` through `client` and gives the body of a 200 reply, parsed on a worker (a
// record may be megabytes). Any other status that the client lets through is logged
// and thrown as "Error getting patient " + item.
QCoro::Task<Json> fetchPatientItem(std::unique_ptr<HttpClient> client, QString url, QString item) {
  // The client is a by-value parameter, so it lives in the coroutine frame until the reply is in;
  // a reference could dangle once the caller has returned.
  auto call = client->get(url);
  const HttpResponse response = co_await std::move(call);
  // Stricter than addAppointment: a 201 is refused here, and for the item "info" it throws "Error
  // getting patient info: 201".
  if (response.statusCode != 200) {
    const QString message = "Error getting patient " + item + ": " + QString::number(response.statusCode);
    clog.error(message, StackTrace::current());
    throw PatientServiceError(message, response.statusCode);
  }
  // The lambda holds its own copy of the body, so the worker reads nothing from this coroutine's
  // frame.
  auto read = runOnWorker([body = response.body] { return parseJsonChecked(body); });
  co_return co_await std::move(read);
}

// The list under `key` of a reply object; null when the key is absent or null.
Json listOf(const Json& body, const char* key) {
  JsonFields fields(body, "PatientService");
  const Json* list = fields.present(key);
  if (!list) return Json(nullptr);
  // A missing list passes as null for the model's fromJson to handle, but a value of another type,
  // such as {"allergies": "none"}, is an error.
  if (!list->is_array()) fields.typeError(key, "array", *list);
  return *list;
}

// GETs one of the patient's lists: the list under `key` of the reply, read as a T on a worker.
template <typename T>
QCoro::Task<T> getPatientList(QCoro::Task<Json> call, const char* key) {
  Json body = co_await std::move(call);
  // `key` is captured as a bare pointer and read on another thread after suspensions, so callers
  // must pass a string literal or other text that outlives the task.
  auto read = runOnWorker([body = std::move(body), key] { return T::fromJson(listOf(body, key)); });
  co_return co_await std::move(read);
}

}  // namespace

// Both functions must be non-empty: they are first called when a request starts, and an empty
// std::function throws there.
PatientService::PatientService(ClientFactory makeClient, std::function<QString()> apiBaseUrl)
    : makeClient_(std::move(makeClient)), apiBaseUrl_(std::move(apiBaseUrl)) {}

// Starts the GET at once; the task holds its own client and URL, so it does not
// need the service to outlive it.
QCoro::Task<Json> PatientService::getPatientItem(QString path, QString item) {
  return fetchPatientItem(makeClient_(), apiBaseUrl_() + path, std::move(item));
}

// This member coroutine uses `this` only before its first suspension; keep it so, as the service
// may be gone when the reply arrives.
QCoro::Task<Patient> PatientService::getPatient() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/info"), QStringLiteral("info"));
  Json body = co_await std::move(call);
  auto read = runOnWorker([body = std::move(body)] { return Patient::fromJson(body); });
  co_return co_await std::move(read);
}

QCoro::Task<PatientAppointments> PatientService::getPatientAppointments() {
  return getPatientList<PatientAppointments>(
      getPatientItem(QStringLiteral("/api/v1/patient/appointments"), QStringLiteral("appointments")), "appointments");
}

// The path says "careteam" but the reply key is "care_team". listOf takes an absent key as null,
// so a misspelt key would not be reported there.
QCoro::Task<PatientCareTeam> PatientService::getPatientCareTeam() {
  return getPatientList<PatientCareTeam>(
      getPatientItem(QStringLiteral("/api/v1/patient/careteam"), QStringLiteral("careteam")), "care_team");
}

QCoro::Task<PatientEmailAddresses> PatientService::getEmailAddresses() {
  return getPatientList<PatientEmailAddresses>(
      getPatientItem(QStringLiteral("/api/v1/patient/emailaddress"), QStringLiteral("email addresses")),
      "email_addresses");
}

// The reply key is the singular "address", although the path is plural; phones and "phone" differ
// in the same way.
QCoro::Task<PatientAddresses> PatientService::getAddresses() {
  return getPatientList<PatientAddresses>(
      getPatientItem(QStringLiteral("/api/v1/patient/addresses"), QStringLiteral("addresses")), "address");
}

QCoro::Task<PatientPhoneNumbers> PatientService::getPhoneNumbers() {
  return getPatientList<PatientPhoneNumbers>(
      getPatientItem(QStringLiteral("/api/v1/patient/phones"), QStringLiteral("phone numbers")), "phone");
}

QCoro::Task<PatientInsurances> PatientService::getInsurances() {
  return getPatientList<PatientInsurances>(
      getPatientItem(QStringLiteral("/api/v1/patient/insurance"), QStringLiteral("insurances")), "insurance");
}

QCoro::Task<PatientMedications> PatientService::getMedications() {
  return getPatientList<PatientMedications>(
      getPatientItem(QStringLiteral("/api/v1/patient/medications"), QStringLiteral("medications")), "medications");
}

QCoro::Task<PatientAllergies> PatientService::getAllergies() {
  return getPatientList<PatientAllergies>(
      getPatientItem(QStringLiteral("/api/v1/patient/allergies"), QStringLiteral("allergies")), "allergies");
}

QCoro::Task<PatientRelations> PatientService::getNOK() {
  return getPatientList<PatientRelations>(
      getPatientItem(QStringLiteral("/api/v1/patient/nok"), QStringLiteral("next of kin")), "nok");
}

QCoro::Task<PatientRelations> PatientService::getEmergencyContacts() {
  return getPatientList<PatientRelations>(
      getPatientItem(QStringLiteral("/api/v1/patient/emergencycontacts"), QStringLiteral("emergency contacts")),
      "emergency_contacts");
}

QCoro::Task<PatientAppointments> PatientService::addAppointment(PatientAppointment appointment) {
  const std::string body = appointment.toJson().dump();
  std::unique_ptr<HttpClient> client = makeClient_();
  const QHash<QString, QString> headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
  // The base URL is read before the first suspension, and `client` stays in this frame until the
  // reply has arrived.
  auto call = client->post(apiBaseUrl_() + QStringLiteral("/api/v1/patient/appointment"),
                           QByteArray::fromStdString(body), headers);
  const HttpResponse response = co_await std::move(call);
  if (response.statusCode != 200 && response.statusCode != 201) {
    const QString message = "Error adding patient appointment: " + QString::number(response.statusCode);
    clog.error(message, StackTrace::current());
    throw PatientServiceError(message, response.statusCode);
  }
  // Parsing and reading share one worker job here, because the raw body has not been through
  // fetchPatientItem.
  auto read = runOnWorker(
      [body = response.body] { return PatientAppointments::fromJson(listOf(parseJsonChecked(body), "appointments")); });
  co_return co_await std::move(read);
}

}  // namespace corvane
