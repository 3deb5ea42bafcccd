/*
 * Drives one page through loading, loaded and failed by swapping the single content widget that
 * fills it. The constructor either goes straight to showLoaded() or puts up the loading screen and
 * starts load(), a coroutine that checks the doctor, awaits the schedule and ends in showLoaded()
 * or showFailure(). showLoaded() itself falls back to showFailure() when the scheduling page
 * cannot be built. Both set state_ before they emit stateChanged(), so a listener that asks
 * state() gets the new value.
 */
#include "schedule-appointment.h"

#include "provider-scheduling.h"

#include "net/http-client.h"
#include "routes.h"
#include "services/provider-schedule-service.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "web-context.h"
#include "widgets/keyboard-access.h"
#include "widgets/icons.h"
#include "widgets/loading-screen.h"
#include "widgets/navigator.h"
#include "widgets/page-parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace corvane {

ScheduleAppointmentPage::ScheduleAppointmentPage(Doctor doctor, std::optional<ProviderScheduleResponse> response,
                                                 LoadSchedule load_, QWidget* parent)
    : QWidget(parent), doctor_(std::move(doctor)) {
  setObjectName(routeName);
  columnLayoutOf(this);
  // Escape (or Back) closes the page as its close button does, in every state.
  setBackControl(this, QStringLiteral("CloseButton"));
  // A response without a schedule counts as no response and is loaded afresh. With a usable one,
  // stateChanged() is emitted before the constructor returns, so the creator has to read state()
  // instead of waiting for the signal.
  if (response && response->schedule) {
    showLoaded(std::move(*response));
    return;
  }
  showContent(new LoadingScreen("Loading scheduling information", "Loading..."));
  if (!load_) {
    // Called at once: the request belongs to this page.
    load_ = [this](Doctor d) {
      return getDoctorScheduling(
          std::move(d), [] { return webContext().environment().apiBaseUrl(); }, webContext().network(), this);
    };
  }
  // Started last: the task runs at once up to its first wait, so a load that fails immediately
  // replaces the loading screen within this call.
  load(std::move(load_));
}

// The pointer form of std::any_cast gives null on a mismatch, so the forms are tried in turn. The
// held type must match exactly: a shared_ptr to a non-const Doctor matches none of them and ends
// in the throw, as does a null shared_ptr.
QWidget* ScheduleAppointmentPage::fromArguments(const std::any& arguments) {
  if (const auto* args = std::any_cast<ScheduleAppointmentArguments>(&arguments))
    return new ScheduleAppointmentPage(args->doctor, args->scheduleResponse);
  if (const auto* doctor = std::any_cast<Doctor>(&arguments)) return new ScheduleAppointmentPage(*doctor);
  if (const auto* doctor = std::any_cast<std::shared_ptr<const Doctor>>(&arguments); doctor && *doctor)
    return new ScheduleAppointmentPage(**doctor);
  throw std::invalid_argument("The page \"ScheduleAppointment\" needs the doctor to schedule with");
}

QCoro::Task<ProviderScheduleResponse> ScheduleAppointmentPage::getDoctorScheduling(Doctor doctor,
                                                                                   std::function<QString()> apiBaseUrl,
                                                                                   std::shared_ptr<Network> network,
                                                                                   QObject* owner) {
  // Copied first, because the doctor is moved into the request's parameters below while the ID is
  // still needed for the log after the wait.
  const QString providerId = doctor.providerId;
  // A plain client: the schedule is asked for without the patient's token.
  ProviderScheduleService service(std::make_shared<HttpClient>(std::move(network), owner), std::move(apiBaseUrl));
  auto call = service.getProviderSchedule(ProviderScheduleServiceParameters(std::move(doctor)));
  ProviderScheduleResponse response = co_await std::move(call);
  // A 200 reply without a schedule is a failure too, so a caller that gets a response can rely on
  // its schedule.
  if (response.statusCode == 200 && response.schedule) {
    clog.info("Got doctor scheduling for " + providerId);
    co_return response;
  }
  const QString message = "Failed to get doctor scheduling for " + providerId;
  clog.warning(message);
  throw std::runtime_error(message.toStdString());
}

// The loader is taken by value, so the callable and whatever it captured live in the coroutine
// until the reply is in.
QCoro::Task<void> ScheduleAppointmentPage::load(LoadSchedule load) {
  QPointer<ScheduleAppointmentPage> self(this);
  std::optional<ProviderScheduleResponse> response;
  QString why;
  try {
    // The scheduling page books with the doctor's name record.
    if (!doctor_.name || !doctor_.name->wholeName)
      throw std::invalid_argument(("The doctor " + doctor_.providerId + " has no name to book with").toStdString());
    auto task = load(doctor_);
    response = co_await std::move(task);
    if (!response->schedule) throw std::runtime_error("The reply has no schedule");
  } catch (const std::exception& e) {
    // The page may have been deleted during the wait, so no member is touched here; the text is
    // kept and logged after the check below.
    why = errorText(e);
    response.reset();
  }
  if (!self) co_return;  // the page has gone meanwhile
  if (response) {
    showLoaded(std::move(*response));
  } else {
    clog.error("Error loading scheduling information: " + why);
    showFailure(why);
  }
}

void ScheduleAppointmentPage::showLoaded(ProviderScheduleResponse response) {
  try {
    // If this constructor throws, scheduling_ and state_ are still untouched and the failure page
    // takes over.
    auto* scheduling = new ProviderScheduling(std::move(response), doctor_);
    scheduling_ = scheduling;
    state_ = State::loaded;
    showContent(scheduling);
    emit stateChanged(state_);
  } catch (const std::exception& e) {
    clog.exceptionError("Error building the scheduling page", e, StackTrace::current());
    showFailure(errorText(e));
  }
}

// The reason is kept for failure() and is not shown on the page, which has a fixed text.
void ScheduleAppointmentPage::showFailure(const QString& why) {
  failure_ = why;
  state_ = State::failed;
  const auto colors = AppConfig::colors();
  auto* page = new QWidget;
  page->setObjectName("ScheduleAppointmentFailed");
  fillWith(page, colors->backgroundColor);
  QVBoxLayout* column = columnLayoutOf(page);
  // Carries the name given to setBackControl() in the constructor, so Escape finds a close button
  // in this state as well.
  QToolButton* closeButton = appBarIconButton("close", "Close", "CloseButton");
  connect(closeButton, &QToolButton::clicked, this, &ScheduleAppointmentPage::closePage);
  column->addWidget(schedulingAppBar(closeButton));

  auto* body = new QWidget;
  QVBoxLayout* lines = columnLayoutOf(body, QMargins(20, 20, 20, 20), 16);
  // With the stretch of 2 at the end, the text sits above the middle: of 300 spare pixels, 100 go
  // above it and 200 below.
  lines->addStretch(1);
  QLabel* message = wrappedPlainText("Scheduling information could not be loaded.",
                                     {.color = colors->textColor, .fontSize = 16}, "ScheduleAppointmentError");
  message->setAlignment(Qt::AlignCenter);
  lines->addWidget(message);
  QLabel* hint =
      wrappedPlainText("Please try again later, or call the office to schedule.",
                       {.color = colors->secondaryTextColor, .fontSize = 13}, "ScheduleAppointmentErrorHint");
  hint->setAlignment(Qt::AlignCenter);
  lines->addWidget(hint);
  auto* back = new QPushButton("Back");
  back->setObjectName("BackButton");
  back->setCursor(Qt::PointingHandCursor);
  connect(back, &QPushButton::clicked, this, &ScheduleAppointmentPage::closePage);
  lines->addWidget(back, 0, Qt::AlignHCenter);
  lines->addStretch(2);
  column->addWidget(body, 1);
  showContent(page);
  emit stateChanged(state_);
}

void ScheduleAppointmentPage::showContent(QWidget* content) { replaceContent(this, content_, content); }

void ScheduleAppointmentPage::closePage() { popIfOnTop(this); }

}  // namespace corvane
