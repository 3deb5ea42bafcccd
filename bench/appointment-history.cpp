// The heap that opening the appointment history takes, with the sample back end's
// patient (its appointments placed around now, their pictures the built-in defaults).
//
//   bench-appointment-history [width] [height] [opens] [eager]      (default 430 800 3)
//
// For each open: the heap in use (small and large blocks, mallinfo2) before the history
// is made and after it has been shown and has settled (measured, laid out, painted),
// the widgets that exist then and the appointment cards among them. The first open
// also pays for what the process makes once (fonts, styles, pictures); the later ones
// show what the history itself keeps.
//
// With `eager`, for comparison (run it in a process of its own, so that its first open
// pays for the same once-made things): the same body with every entry built at once: the history's card list
// as a plain column of all its entries (`allAppointmentWidgets` in a
// MultiItemViewBuilder of kind `column`) in the measured view, as the history's body
// was built before its list became lazy.

#include "bench-app.h"

#include "models/patient-model.h"
#include "models/search-base-model.h"
#include "patient-routes.h"
#include "sample-settings.h"
#include "screens/appointments/patient-appointments-view.h"
#include "widgets/appointment-card.h"
#include "widgets/layout-measuring.h"
#include "widgets/multi-item-view-builder.h"

#include <QApplication>
#include <QDateTime>
#include <QTimeZone>
#include <QVBoxLayout>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

using namespace corvane;

namespace {

size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Patient samplePatient() {
  Json record = sample::samplePatientRecord(sample::SampleSettings{}, QDateTime::currentDateTimeUtc());
  for (Json& appointment : record["appointments"]) {
    for (const char* key : {"doctor", "location"}) {
      if (appointment.contains(key) && appointment[key].is_object() && appointment[key].contains("urls"))
        appointment[key]["urls"]["photo_profile_url"] = "";
    }
  }
  return Patient::fromJson(record);
}

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  silenceLogs();
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const int width = argc > 1 ? std::max(200, std::atoi(argv[1])) : 430;
  const int height = argc > 2 ? std::max(200, std::atoi(argv[2])) : 800;
  const int opens = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  await(defaultProfileImages().loadDefaultProfileImages());
  const Patient patient = samplePatient();
  const PatientAppointments appointments = patient.appointments();
  std::printf("appointments: %d; window %dx%d\n", static_cast<int>(appointments.appointments.size()), width, height);

  const auto eagerBody = [&]() -> QWidget* {
    auto* padded = new QWidget;
    auto* column = new QVBoxLayout(padded);
    column->setContentsMargins(5, 0, 5, 10);
    auto* view = new MultiItemView(std::make_shared<PatientAppointmentsHeightsCalculator>(), "body.patientMV");
    const QList<QWidget*> cards = allAppointmentWidgets(appointments, width, nullptr);
    view->addSection("body.patient.appointments",
                     new MultiItemViewBuilder("body.patient.appointments", static_cast<int>(cards.size()),
                                              [&cards](int i) { return cards[i]; }));
    column->addWidget(view);
    return padded;
  };
  const bool eagerOnly = argc > 4 && std::string(argv[4]) == "eager";
  for (const bool lazy : {!eagerOnly}) {
    std::printf("%s\n", lazy ? "the history (entries built as they come into view):"
                             : "every entry built at once (the former body):");
    for (int open = 1; open <= opens; ++open) {
      settle();
      malloc_trim(0);
      const size_t before = heapInUse();
      auto window = std::make_unique<QWidget>();
      auto* layout = new QVBoxLayout(window.get());
      layout->setContentsMargins(0, 0, 0, 0);
      if (lazy)
        layout->addWidget(new PatientAppointmentsView(appointments, patient, {}));
      else
        layout->addWidget(eagerBody());
      window->resize(width, height);
      window->show();
      settle();
      const size_t after = heapInUse();
      const int widgets = static_cast<int>(QApplication::allWidgets().size());
      const int cards = static_cast<int>(window->findChildren<AppointmentCard*>().size());
      std::printf("  open %d: heap +%.2f MB (%zu KB); widgets %d; appointment cards built %d\n", open,
                  (after - before) / (1024.0 * 1024.0), (after - before) / 1024, widgets, cards);
      window.reset();
      settle();
    }
  }
  return 0;
}
