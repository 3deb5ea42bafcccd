#pragma once

#include "models/patient-model.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace corvane {

class HttpClient;

// A reply to a patient request that the service does not accept: a success status
// other than the one expected. The message is the logged text, e.g.
// "Error getting patient allergies: 204".
class PatientServiceError : public std::runtime_error {
 public:
  PatientServiceError(const QString& message, int statusCode)
      : std::runtime_error(message.toStdString()), statusCode_(statusCode) {}
  int statusCode() const { return statusCode_; }

 private:
  int statusCode_;
};

// The client of the back end's patient resource. It keeps no state: every call
// sends one request through a new client from `makeClient` (the session's
// authenticated client: bearer token; one refresh and re-send on a 401), so any
// number of calls may run at once; the clients share the session's connections. A failed request (no connection, an
// error status) fails with the client's HttpException; a 200 reply of the wrong shape fails with a JsonReadError or
// nlohmann's parse error.
class PatientService {
 public:
  using ClientFactory = std::function<std::unique_ptr<HttpClient>()>;
  // `apiBaseUrl` gives the API base URL at the time of each request.
  PatientService(ClientFactory makeClient, std::function<QString()> apiBaseUrl);

  // GET /api/v1/patient/info: the whole body.
  QCoro::Task<Patient> getPatient();
  // GET /api/v1/patient/appointments: the list under "appointments".
  QCoro::Task<PatientAppointments> getPatientAppointments();
  // GET /api/v1/patient/careteam: "care_team".
  QCoro::Task<PatientCareTeam> getPatientCareTeam();
  // GET /api/v1/patient/emailaddress: "email_addresses".
  QCoro::Task<PatientEmailAddresses> getEmailAddresses();
  // GET /api/v1/patient/addresses: "address".
  QCoro::Task<PatientAddresses> getAddresses();
  // GET /api/v1/patient/phones: "phone".
  QCoro::Task<PatientPhoneNumbers> getPhoneNumbers();
  // GET /api/v1/patient/insurance: "insurance".
  QCoro::Task<PatientInsurances> getInsurances();
  // GET /api/v1/patient/medications: "medications".
  QCoro::Task<PatientMedications> getMedications();
  // GET /api/v1/patient/allergies: "allergies".
  QCoro::Task<PatientAllergies> getAllergies();
  // GET /api/v1/patient/nok: "nok".
  QCoro::Task<PatientRelations> getNOK();
  // GET /api/v1/patient/emergencycontacts: "emergency_contacts".
  QCoro::Task<PatientRelations> getEmergencyContacts();

  // POST /api/v1/patient/appointment with the appointment's JSON; on 200 or 201 the
  // patient's appointments after the booking (the list under "appointments").
  QCoro::Task<PatientAppointments> addAppointment(PatientAppointment appointment);

 private:
  QCoro::Task<Json> getPatientItem(QString path, QString item);
  ClientFactory makeClient_;
  std::function<QString()> apiBaseUrl_;
};

}  // namespace corvane
