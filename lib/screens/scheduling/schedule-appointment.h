#pragma once

#include "net/network.h"

// The page named "ScheduleAppointment": it loads the doctor's schedule (a loading
// screen meanwhile) and then shows the scheduling page. When the schedule cannot be
// loaded it says so and offers the way back to the page that opened it.

#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"
#include "provider-scheduling.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

namespace corvane {

class ScheduleAppointmentPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* routeName = "ScheduleAppointment";

  // Loads the schedule for the page (the back end's schedule service when none is
  // given); fails when there is nothing to schedule from.
  using LoadSchedule = std::function<QCoro::Task<ProviderScheduleResponse>(Doctor doctor)>;

  // `doctor` is the doctor of the detail page (its detail form, with its practising
  // locations). With a response already at hand the page shows it at once.
  explicit ScheduleAppointmentPage(Doctor doctor, std::optional<ProviderScheduleResponse> response = std::nullopt,
                                   LoadSchedule load = {}, QWidget* parent = nullptr);

  // The page of the route's arguments: a Doctor, a std::shared_ptr<const Doctor> or a
  // ScheduleAppointmentArguments (routes.h). Throws std::invalid_argument otherwise.
  static QWidget* fromArguments(const std::any& arguments);

  // Fetches the doctor's schedule through a new plain client (no bearer token) from
  // the API at `apiBaseUrl`. Logs "Got doctor scheduling for " + the provider ID and
  // gives the response when the reply was 200 with a schedule; otherwise logs and
  // throws "Failed to get doctor scheduling for " + the provider ID. A reply that does
  // not read fails with the reader's error.
  // `network`: the network the request goes through (the app's); `owner`: the object the
  // request belongs to (aborted when it goes).
  static QCoro::Task<ProviderScheduleResponse> getDoctorScheduling(Doctor doctor, std::function<QString()> apiBaseUrl,
                                                                   std::shared_ptr<Network> network,
                                                                   QObject* owner = nullptr);

  enum class State { loading, loaded, failed };
  State state() const { return state_; }
  // The scheduling page once loaded.
  ProviderScheduling* scheduling() const { return scheduling_; }
  // Why loading failed ("" otherwise).
  const QString& failure() const { return failure_; }

 signals:
  void stateChanged(corvane::ScheduleAppointmentPage::State state);

 private:
  QCoro::Task<void> load(LoadSchedule load);
  void showLoaded(ProviderScheduleResponse response);
  void showFailure(const QString& why);
  void showContent(QWidget* content);
  void closePage();

  Doctor doctor_;
  QPointer<QWidget> content_;
  QPointer<ProviderScheduling> scheduling_;
  State state_ = State::loading;
  QString failure_;
};

}  // namespace corvane
