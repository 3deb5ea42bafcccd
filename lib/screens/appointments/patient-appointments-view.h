#pragma once

// The appointment history: all of the patient's appointments as cards under their
// when-headings, below an app bar with the patient's name and a close button.

#include "models/patient-model.h"
#include "widgets/appointment-card.h"
#include "widgets/layout-measuring.h"
#include "widgets/screen.h"
#include "widgets/view-layout.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// What the history asks of the app around it.
struct PatientAppointmentsCallbacks {
  // Back to the dashboard (the close button).
  std::function<void(QWidget* context)> close;
  // Opens a provider's or location's detail page (taps on a card's parts).
  OpenDetail openDetail;
};

// The history's sections: one content section, the card list, without a heading.
class PatientAppointmentsHeightsCalculator : public StandardHeightsCalculator {
 public:
  PatientAppointmentsHeightsCalculator() : StandardHeightsCalculator({QStringLiteral("body.patient.appointments")}) {}
};

// The history screen. It shows the appointments of its patient record (at first the
// one it is given, with the appointments it is handed; after JSON applied through the
// inspector, the record read from it) in a measured scroll view; the title names the
// patient it was opened for.
class PatientAppointmentsView : public Screen {
  Q_OBJECT
 public:
  PatientAppointmentsView(PatientAppointments appointments, Patient patient, PatientAppointmentsCallbacks callbacks,
                          QWidget* parent = nullptr);

  // The list the history page fetched, as handed in (and sorted at every build). The
  // cards show the shown record's appointments: at first this list, after JSON applied
  // through the inspector the record's own.
  PatientAppointments appointments;

  const Patient& patient() const { return patient_; }
  // "Appointment History for " + the whole name; "Appointment History" without a name.
  QString titleText() const;

  // ---- what the JSON inspector works on
  QString inspectorTitle() const;  // "Scheduling Data for " + the shown record's whole name
  Json inspectorData() const;      // the shown record as JSON
  // Replaces the shown record (the one the title names stays) and builds again. A
  // record that does not read is logged and thrown.
  void setPatientFromJson(const Json& json);

  BodyHeightsCalculatorBase& heights() const { return *heights_; }
  MultiItemView* body() const { return body_; }

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct BuildKey {
    AppointmentCardSize size;
    int picture;       // the picture side, in steps of 4
    bool stacked;      // follow-up buttons stacked
    bool labelsRight;  // phone labels beside the numbers
    bool operator==(const BuildKey&) const = default;
  };
  static BuildKey keyFor(double windowWidth);
  void rebuildKeepingScroll();
  QWidget* buildAppBar();
  QWidget* buildBody();

  // The body is one scroll view of the cards, built as they scroll into view (its view
  // type is sliverList); the screen itself does not scroll.
  const MultiViewScrollType _scrollType = MultiViewScrollType::scrollBodySlivers;
  const Patient titlePatient_;
  Patient patient_;
  PatientAppointmentsCallbacks callbacks_;
  std::shared_ptr<PatientAppointmentsHeightsCalculator> heights_;
  QPointer<MultiItemView> body_;
  std::optional<BuildKey> builtKey_;
};

// Fetches the patient's appointments (the app passes the patient service's call); the
// request belongs to `owner`, the page that shows them.
using FetchAppointments = std::function<QCoro::Task<PatientAppointments>(QObject* owner)>;

// The page named "PatientAppointments": a loading screen ("Loading your appointment
// history") until the appointments have been fetched, then the history. When they
// cannot be fetched it says so and offers the way back to the dashboard.
class PatientAppointmentsPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* routeName = "PatientAppointments";

  PatientAppointmentsPage(Patient patient, FetchAppointments fetch, PatientAppointmentsCallbacks callbacks,
                          QWidget* parent = nullptr);

  enum class State { loading, loaded, failed };
  State state() const { return state_; }
  // The history once loaded.
  PatientAppointmentsView* view() const { return view_; }

 private:
  QCoro::Task<void> load(FetchAppointments fetch);
  void showContent(QWidget* content);

  Patient patient_;
  PatientAppointmentsCallbacks callbacks_;
  QPointer<QWidget> content_;
  QPointer<PatientAppointmentsView> view_;
  State state_ = State::loading;
};

}  // namespace corvane
