#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace corvane {

// The page named "PatientDashboard": a loading screen ("Logging you in...") until
// the patient's record and the search options have loaded, then the dashboard.
// When they cannot be loaded the page says so and offers the way back to sign-in.
class PatientDashboardPage : public QWidget {
  Q_OBJECT
 public:
  explicit PatientDashboardPage(QWidget* parent = nullptr);

  enum class State { loading, loaded, failed };
  State state() const { return state_; }

  // Makes the dashboard once the patient has loaded (replaceable for tests).
  static void setDashboardFactory(std::function<QWidget*()> factory);

 private:
  QCoro::Task<void> load();
  void show(QWidget* content);
  QWidget* content_ = nullptr;
  State state_ = State::loading;
};

}  // namespace corvane
