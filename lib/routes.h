#pragma once

#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"

#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class Navigator;
class SearchDetailServiceResponse;

// The names of the app's pages.
namespace routes {
inline const QString splash = QStringLiteral("/");
inline const QString signIn = QStringLiteral("Login");
inline const QString patientDashboard = QStringLiteral("PatientDashboard");
// Arguments: std::function<void()>, run after a brand was chosen (the sign-in form's refill).
inline const QString brandSelector = QStringLiteral("BrandSelector");
inline const QString searchDetail = QStringLiteral("SearchDetail");
inline const QString patientAppointments = QStringLiteral("PatientAppointments");
// Password reset, one page on another above the sign-in page. Arguments: none; the
// method ("email" or "sms") as a QString; PasswordResetCodeArguments; the reset token
// as a QString.
inline const QString passwordResetMethod = QStringLiteral("PasswordResetMethod");
inline const QString passwordResetInput = QStringLiteral("PasswordResetInput");
inline const QString passwordResetVerify = QStringLiteral("PasswordResetVerify");
inline const QString passwordResetNew = QStringLiteral("PasswordResetNew");
// Booking an appointment with a doctor. Arguments: the doctor (a Doctor in its detail
// form, with its practising locations), or ScheduleAppointmentArguments.
inline const QString scheduleAppointment = QStringLiteral("ScheduleAppointment");
inline const QString searchMatches = QStringLiteral("SearchMatches");
}  // namespace routes

// What the "SearchDetail" page is opened with: the detail reply (its doctor, else its
// location, is shown) and the label of the page it returns to.
struct SearchDetailArguments {
  std::shared_ptr<const SearchDetailServiceResponse> response;
  QString returnLabel;
};

// The arguments of the page "ScheduleAppointment": the doctor and, when the opener has
// fetched it already, the doctor's schedule (without one the page fetches it).
struct ScheduleAppointmentArguments {
  Doctor doctor;
  std::optional<ProviderScheduleResponse> scheduleResponse;
};

// The routes table: a page factory per route name. Pages open other pages by name,
// so no page includes the page it leads to.
class Routes {
 public:
  // Makes a page from what the opener hands over (empty for most pages).
  using Factory = std::function<QWidget*(const std::any& arguments)>;

  // Adds or replaces a route (tests put their own pages in).
  static void registerRoute(const QString& name, Factory factory);
  // Makes the page of a route; throws std::out_of_range for an unknown name.
  static QWidget* create(const QString& name, const std::any& arguments = {});

  // Push the route's page on the navigator of `context` (the app's navigator when
  // `context` lies on none).
  static QWidget* push(QWidget* context, const QString& name, const std::any& arguments = {});
  static QWidget* pushReplacement(QWidget* context, const QString& name, const std::any& arguments = {});
};

}  // namespace corvane
