#include "patient-service.h"

#include "utilities/app-log.h"
#include "utilities/http-client.h"
#include "utilities/webContext.h"

#include <memory>

namespace corvane {

namespace {

// GETs apiBaseUrl + `path` and gives the body of a 200 reply. Any other status that
// the client lets through is logged and thrown as "Error getting patient " + item.
QCoro::Task<Json> getPatientItem(QString path, QString item) {
  std::unique_ptr<HttpClient> client = webContext().authenticatedClient();
  auto call = client->get(apiBaseUrl + path);
  const HttpResponse response = co_await std::move(call);
  if (response.statusCode != 200) {
    const QString message = "Error getting patient " + item + ": " + QString::number(response.statusCode);
    clog.error(message, StackTrace::current());
    throw PatientServiceError(message, response.statusCode);
  }
  co_return response.json();
}

// The list under `key` of a reply object; null when the key is absent or null.
Json listOf(const Json& body, const char* key) {
  JsonFields fields(body, "PatientService");
  const Json* list = fields.present(key);
  if (!list) return Json(nullptr);
  if (!list->is_array()) fields.typeError(key, "array", *list);
  return *list;
}

}  // namespace

QCoro::Task<Patient> PatientService::getPatient() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/info"), QStringLiteral("info"));
  const Json body = co_await std::move(call);
  co_return Patient::fromJson(body);
}

QCoro::Task<PatientAppointments> PatientService::getPatientAppointments() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/appointments"), QStringLiteral("appointments"));
  const Json body = co_await std::move(call);
  co_return PatientAppointments::fromJson(listOf(body, "appointments"));
}

QCoro::Task<PatientCareTeam> PatientService::getPatientCareTeam() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/careteam"), QStringLiteral("careteam"));
  const Json body = co_await std::move(call);
  co_return PatientCareTeam::fromJson(listOf(body, "care_team"));
}

QCoro::Task<PatientEmailAddresses> PatientService::getEmailAddresses() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/emailaddress"), QStringLiteral("email addresses"));
  const Json body = co_await std::move(call);
  co_return PatientEmailAddresses::fromJson(listOf(body, "email_addresses"));
}

QCoro::Task<PatientAddresses> PatientService::getAddresses() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/addresses"), QStringLiteral("addresses"));
  const Json body = co_await std::move(call);
  co_return PatientAddresses::fromJson(listOf(body, "address"));
}

QCoro::Task<PatientPhoneNumbers> PatientService::getPhoneNumbers() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/phones"), QStringLiteral("phone numbers"));
  const Json body = co_await std::move(call);
  co_return PatientPhoneNumbers::fromJson(listOf(body, "phone"));
}

QCoro::Task<PatientInsurances> PatientService::getInsurances() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/insurance"), QStringLiteral("insurances"));
  const Json body = co_await std::move(call);
  co_return PatientInsurances::fromJson(listOf(body, "insurance"));
}

QCoro::Task<PatientMedications> PatientService::getMedications() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/medications"), QStringLiteral("medications"));
  const Json body = co_await std::move(call);
  co_return PatientMedications::fromJson(listOf(body, "medications"));
}

QCoro::Task<PatientAllergies> PatientService::getAllergies() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/allergies"), QStringLiteral("allergies"));
  const Json body = co_await std::move(call);
  co_return PatientAllergies::fromJson(listOf(body, "allergies"));
}

QCoro::Task<PatientRelations> PatientService::getNOK() {
  auto call = getPatientItem(QStringLiteral("/api/v1/patient/nok"), QStringLiteral("next of kin"));
  const Json body = co_await std::move(call);
  co_return PatientRelations::fromJson(listOf(body, "nok"));
}

QCoro::Task<PatientRelations> PatientService::getEmergencyContacts() {
  auto call =
      getPatientItem(QStringLiteral("/api/v1/patient/emergencycontacts"), QStringLiteral("emergency contacts"));
  const Json body = co_await std::move(call);
  co_return PatientRelations::fromJson(listOf(body, "emergency_contacts"));
}

QCoro::Task<PatientAppointments> PatientService::addAppointment(PatientAppointment appointment) {
  const std::string body = appointment.toJson().dump();
  std::unique_ptr<HttpClient> client = webContext().authenticatedClient();
  const QHash<QString, QString> headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
  auto call = client->post(apiBaseUrl + QStringLiteral("/api/v1/patient/appointment"), QByteArray::fromStdString(body),
                           headers);
  const HttpResponse response = co_await std::move(call);
  if (response.statusCode != 200 && response.statusCode != 201) {
    const QString message = "Error adding patient appointment: " + QString::number(response.statusCode);
    clog.error(message, StackTrace::current());
    throw PatientServiceError(message, response.statusCode);
  }
  const Json reply = response.json();
  co_return PatientAppointments::fromJson(listOf(reply, "appointments"));
}

}  // namespace corvane
