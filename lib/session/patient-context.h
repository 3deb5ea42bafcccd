#pragma once

#include "net/network.h"

#include "services/patient-service.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <QPointer>

#include <memory>

namespace corvane {

class AuthSession;
class Environment;
class Patient;
class SearchOptions;

// What the app knows of the signed-in patient: the patient record and the provider
// search options, loaded after sign-in and forgotten when the session ends.
class PatientContext : public QObject {
  Q_OBJECT
 public:
  // `network`: the app's network, for the requests that carry no token.
  PatientContext(Environment& environment, AuthSession& auth, std::shared_ptr<Network> network,
                 QObject* parent = nullptr);
  ~PatientContext() override;

  // Throws "Patient not loaded" / "Search options not loaded" until loaded.
  Patient& patient();
  bool hasPatient() const { return static_cast<bool>(patient_); }
  void setPatient(std::unique_ptr<Patient> patient);
  SearchOptions& searchOptions();
  bool hasSearchOptions() const { return static_cast<bool>(searchOptions_); }
  // Forgets the loaded patient and search options.
  void forget();

  // The patient resource's client, over the session's authenticated client; its requests
  // belong to `owner` (aborted when it goes), or to this context when none is given.
  PatientService patientService(QObject* owner = nullptr);

  // Loads the patient record and the search options; true when both loaded.
  QCoro::Task<bool> initializePatientContext();
  // One call, or eleven calls in parallel; every call has finished before a failure is raised.
  QCoro::Task<Patient> loadPatient(bool allDataAtOnce);
  QCoro::Task<bool> refreshCareTeam();
  QCoro::Task<bool> refreshAppointments();
  // The distinct provider IDs linked to the loaded patient.
  QStringList careTeamProviderIds();

 private:
  Environment& environment_;
  AuthSession& auth_;
  std::shared_ptr<Network> network_;
  std::unique_ptr<Patient> patient_;
  std::unique_ptr<SearchOptions> searchOptions_;
  // Counts the sessions: a load started for an earlier one is dropped when it ends.
  quint64 generation_ = 0;
};

}  // namespace corvane
