/*
 * Swaps one content widget at a time inside a page while an asynchronous patient load runs. The
 * constructor puts up the loading screen and starts load(), which resumes after the await and
 * passes its result to show(). A dashboard factory shared by all pages supplies the widget after a
 * successful load, and state_ records the outcome.
 */
#include "screens/dashboard/dashboard-page.h"

#include "screens/dashboard/dashboard-responsive.h"

#include "models/patient-model.h"
#include "utilities/app-log.h"
#include "web-context.h"
#include "widgets/loading-screen.h"
#include "widgets/screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QWidget* patientDashboard() { return new PatientDashboardResponsive(webContext().packageInfo()); }

std::function<QWidget*()>& dashboardFactory() {
  static std::function<QWidget*()> factory = patientDashboard;
  return factory;
}

}  // namespace

void PatientDashboardPage::setDashboardFactory(std::function<QWidget*()> factory) {
  // An empty function restores patientDashboard, so the stored factory stays callable.
  dashboardFactory() = factory ? std::move(factory) : patientDashboard;
}

PatientDashboardPage::PatientDashboardPage(QWidget* parent) : QWidget(parent) {
  setObjectName("PatientDashboardPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  show(new LoadingScreen("Logging you in...", "Loading..."));
  load();
}

QCoro::Task<void> PatientDashboardPage::load() {
  // The page can be destroyed while the coroutine is suspended, so no member may be touched after
  // the await until this pointer is checked.
  QPointer<PatientDashboardPage> self(this);
  auto initialize = webContext().initializePatientContext();
  const bool ok = co_await std::move(initialize);
  if (!self) co_return;  // the page has gone meanwhile
  if (ok) {
    QWidget* dashboard = nullptr;
    // state_ becomes loaded only once the factory has returned; a std::exception from either call
    // puts an error screen in the dashboard's place.
    try {
      webContext().packageInfo();  // the dashboard needs it
      dashboard = dashboardFactory()();
      state_ = State::loaded;
    } catch (const std::exception& e) {
      dashboard = Screen::renderError("PatientDashboard", "PatientDashboard", errorText(e));
      state_ = State::failed;
    }
    show(dashboard);
    co_return;
  }
  state_ = State::failed;
  auto* failed = new QWidget();
  failed->setObjectName("DashboardLoadFailed");
  auto* layout = new QVBoxLayout(failed);
  layout->setAlignment(Qt::AlignCenter);
  auto* message = new QLabel("Error initializing patient context");
  message->setObjectName("DashboardError");
  message->setStyleSheet("font-size: 16px; color: #B3261E;");
  layout->addWidget(message, 0, Qt::AlignHCenter);
  auto* back = new QPushButton("Return to sign in");
  back->setObjectName("ReturnToSignIn");
  connect(back, &QPushButton::clicked, this, [this] { webContext().logout(this); });
  layout->addWidget(back, 0, Qt::AlignHCenter);
  show(failed);
}

void PatientDashboardPage::show(QWidget* content) {
  if (content_) {
    layout()->removeWidget(content_);
    // Deletion waits for the event loop, so the old content outlives the current call.
    content_->deleteLater();
  }
  content_ = content;
  layout()->addWidget(content);
}

}  // namespace corvane
