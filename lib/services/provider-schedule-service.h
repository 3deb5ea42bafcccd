#pragma once

#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace corvane {

class HttpClient;

// The parameters of one schedule request.
class ProviderScheduleServiceParameters {
 public:
  explicit ProviderScheduleServiceParameters(Doctor doctor) : doctor(std::move(doctor)) {}

  // The doctor whose schedule is asked for; the schedule's departments are bound to
  // its practising locations.
  Doctor doctor;

  // The doctor's provider ID.
  QString id() const { return doctor.providerId; }
  // apiBaseUrl + "/api/v1/scheduling/provider-schedule?ID=" + the encoded provider ID.
  QString providerScheduleURL(const QString& apiBaseUrl) const;
};

// A schedule reply that the service refuses before reading it: a body that is not
// JSON, not a JSON object, or too large.
class ProviderScheduleReplyError : public std::runtime_error {
 public:
  explicit ProviderScheduleReplyError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Fetches one doctor's schedule. The request carries no bearer token: the creator
// gives a plain client.
class ProviderScheduleService {
 public:
  using BaseUrl = std::function<QString()>;

  // Transfer time-out of the schedule request (its size cap and deadline are those
  // of ReplyKind::providerSchedule).
  static constexpr int requestTimeoutMs = 20000;

  // `apiBaseUrl` gives the base URL at the moment of each request.
  ProviderScheduleService(std::shared_ptr<HttpClient> httpClient, BaseUrl apiBaseUrl);
  ProviderScheduleService(std::shared_ptr<HttpClient> httpClient, QString apiBaseUrl);

  std::shared_ptr<HttpClient> httpClient;

  // GET the schedule. A transport failure (no answer by the deadline included) or an
  // error status is logged and gives a response with only `id`. A 2xx reply with "schedule" gives the read schedule and
  // the status; one without gives `id`, the status and the reply's "duration" and
  // "error". Fails with ProviderScheduleReplyError for a body that is too large or
  // not a JSON object, JsonReadError for a schedule that does not read, and
  // ScheduleLocationError for a department at a location the doctor lacks.
  QCoro::Task<ProviderScheduleResponse> getProviderSchedule(ProviderScheduleServiceParameters parameters);

 private:
  BaseUrl apiBaseUrl_;
};

}  // namespace corvane
