// The patient context: loading the record and the search options after sign-in.
#include "patient-context.h"

#include "models/patient-model.h"
#include "models/search-options-model.h"
#include "net/http-client.h"
#include "services/search-options-service.h"
#include "session/auth-session.h"
#include "session/environment.h"
#include "utilities/app-log.h"

#include <QPointer>

#include <exception>

namespace corvane {

PatientContext::PatientContext(Environment& environment, AuthSession& auth, std::shared_ptr<Network> network,
                               QObject* parent)
    : QObject(parent), environment_(environment), auth_(auth), network_(network) {
  // Ties the loaded data to the session: when it ends, forget() runs with no call from outside.
  connect(&auth, &AuthSession::sessionEnded, this, &PatientContext::forget);
}

// Defined here, where Patient and SearchOptions are complete types. The header only declares them,
// and unique_ptr needs the full type to delete its object.
PatientContext::~PatientContext() = default;

void PatientContext::forget() {
  // The new number makes loads that are still running stale. Without it, a reply arriving after
  // sign-out would put the old patient back.
  ++generation_;
  patient_.reset();
  searchOptions_.reset();
}

PatientService PatientContext::patientService(QObject* owner) {
  // The service gets functions instead of fixed values, and they hold QPointers, so it may outlive
  // the session and the environment. Asking for a client then throws, and the base address becomes
  // an empty string.
  return PatientService(
      [auth = QPointer<AuthSession>(&auth_),
       owner = RequestOwner(owner ? owner : this)]() -> std::unique_ptr<HttpClient> {
        if (!auth) throw std::runtime_error("The session has ended");
        return auth->authenticatedClient(owner);
      },
      [env = QPointer<Environment>(&environment_)] { return env ? env->apiBaseUrl() : QString(); });
}

Patient& PatientContext::patient() {
  if (!patient_) throw std::runtime_error("Patient not loaded");
  // The reference holds only until the record is replaced or forgotten, so do not keep it across a
  // co_await.
  return *patient_;
}

// A null pointer leaves the context without a patient. The generation stays as it is, so a load
// already running still replaces this record when it succeeds.
void PatientContext::setPatient(std::unique_ptr<Patient> patient) { patient_ = std::move(patient); }

SearchOptions& PatientContext::searchOptions() {
  if (!searchOptions_) throw std::runtime_error("Search options not loaded");
  return *searchOptions_;
}

namespace {
// Awaits a task and keeps its failure instead of throwing it.
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr* firstFailure) {
  try {
    co_return co_await std::move(task);
  } catch (...) {
    // The first failure in time is kept, not the first in the list, and later ones are dropped.
    // The pointer leads into the caller's frame, so the caller must await every settled task
    // before it returns.
    if (!*firstFailure) *firstFailure = std::current_exception();
    co_return std::nullopt;
  }
}
}  // namespace

QCoro::Task<Patient> PatientContext::loadPatient(bool allDataAtOnce) {
  PatientService service = patientService();
  try {
    if (allDataAtOnce) {
      clog.info("Loading patient data with single call (MongoDB implementation)");
      auto call = service.getPatient();
      co_return co_await std::move(call);
    }
    clog.info("Loading patient data with multiple parallel calls (Epic/FHIR implementation)");
    // All eleven start before any is awaited; every one has finished before a
    // failure is raised.
    std::exception_ptr failure;
    // A QCoro task starts running when it is created, so these lines set the calls going side by
    // side. The awaits further down only collect results, and their order costs no time.
    auto info = settle(service.getPatient(), &failure);
    auto appointments = settle(service.getPatientAppointments(), &failure);
    auto careTeam = settle(service.getPatientCareTeam(), &failure);
    auto emailAddresses = settle(service.getEmailAddresses(), &failure);
    auto addresses = settle(service.getAddresses(), &failure);
    auto phoneNumbers = settle(service.getPhoneNumbers(), &failure);
    auto insurances = settle(service.getInsurances(), &failure);
    auto medications = settle(service.getMedications(), &failure);
    auto allergies = settle(service.getAllergies(), &failure);
    auto nok = settle(service.getNOK(), &failure);
    auto emergencyContacts = settle(service.getEmergencyContacts(), &failure);
    std::optional<Patient> record = co_await std::move(info);
    auto appointmentsResult = co_await std::move(appointments);
    auto careTeamResult = co_await std::move(careTeam);
    auto emailResult = co_await std::move(emailAddresses);
    auto addressResult = co_await std::move(addresses);
    auto phoneResult = co_await std::move(phoneNumbers);
    auto insuranceResult = co_await std::move(insurances);
    auto medicationResult = co_await std::move(medications);
    auto allergyResult = co_await std::move(allergies);
    auto nokResult = co_await std::move(nok);
    auto emergencyResult = co_await std::move(emergencyContacts);
    // Must come before the results are unpacked: an optional is empty only when its call failed,
    // and then failure is set. If two of the eleven calls fail, the caller gets one exception and
    // no partly filled record.
    if (failure) std::rethrow_exception(failure);
    record->appointments = std::move(*appointmentsResult);
    record->careTeam = std::move(*careTeamResult);
    record->emailAddresses = std::move(*emailResult);
    record->addresses = std::move(*addressResult);
    record->phoneNumbers = std::move(*phoneResult);
    record->insurances = std::move(*insuranceResult);
    record->medications = std::move(*medicationResult);
    record->allergies = std::move(*allergyResult);
    record->nok = std::move(*nokResult);
    record->emergencyContacts = std::move(*emergencyResult);
    co_return std::move(*record);
  } catch (const std::exception& e) {
    clog.exceptionError("Error loading patient", e, StackTrace::current());
    throw;
  }
}

QCoro::Task<bool> PatientContext::initializePatientContext() {
  // What arrives after the context has gone, or after the session it was asked for
  // has ended (a sign-out meanwhile), is dropped.
  QPointer<PatientContext> self(this);
  // Taken before the first suspension. If it is 3 here and a sign-out raises it to 4 during the
  // load, the comparison fails and the result is dropped. The self test comes first because the
  // counter cannot be read once the context has gone.
  const quint64 generation = generation_;
  const auto stillCurrent = [&] { return self && self->generation_ == generation; };
  try {
    auto load = loadPatient(auth_.supportsAllDataAtOnce);
    auto patient = std::make_unique<Patient>(co_await std::move(load));
    if (!stillCurrent()) co_return false;
    // Stored before the search options are requested. If those fail, the method returns false but
    // the patient stays loaded, so hasPatient() can be true after a false result.
    patient_ = std::move(patient);
    // Uses the plain network, since this request carries no token, with this context as its owner.
    SearchOptionsService optionsService(
        [env = QPointer<Environment>(&environment_)] { return env ? env->apiBaseUrl() : QString(); }, network_, this);
    auto options = optionsService.getSearchOptions();
    auto searchOptions = std::make_unique<SearchOptions>(co_await std::move(options));
    if (!stillCurrent()) co_return false;
    searchOptions_ = std::move(searchOptions);
    co_return true;
  } catch (const std::exception& e) {
    clog.exceptionError("Error initializing patient context", e, StackTrace::current());
    co_return false;
  }
}

QCoro::Task<bool> PatientContext::refreshCareTeam() {
  QPointer<PatientContext> self(this);
  const quint64 generation = generation_;
  try {
    PatientService service = patientService();
    auto call = service.getPatientCareTeam();
    PatientCareTeam careTeam = co_await std::move(call);
    // Nothing of this object may be touched before this test, as it may have been destroyed during
    // the wait. A dropped reply gives false without a log entry.
    if (!self || self->generation_ != generation) co_return false;
    // Replaces the care team alone and leaves the rest of the record as it was. With no patient
    // loaded, patient() throws and the handler below turns that into false.
    patient().careTeam = std::move(careTeam);
    co_return true;
  } catch (const std::exception& e) {
    clog.error("Error refreshing care team: " + errorText(e));
    co_return false;
  }
}

QCoro::Task<bool> PatientContext::refreshAppointments() {
  QPointer<PatientContext> self(this);
  const quint64 generation = generation_;
  try {
    PatientService service = patientService();
    auto call = service.getPatientAppointments();
    PatientAppointments appointments = co_await std::move(call);
    if (!self || self->generation_ != generation) co_return false;
    // Reached only with a complete reply, so after a failed refresh the earlier appointments stay
    // in place.
    patient().appointments = std::move(appointments);
    co_return true;
  } catch (const std::exception& e) {
    clog.error("Error refreshing appointments: " + errorText(e));
    co_return false;
  }
}

// Throws like patient() when no record is loaded; check hasPatient() first where that can happen.
QStringList PatientContext::careTeamProviderIds() { return patient().distinctProviderIds(); }

}  // namespace corvane
