// The scheduling page with many times in the chosen visit type (20 a day by default): from the
// schedule reply's arrival (its bytes) to the first painted frame that shows the day's
// times, and from a tap on a calendar day to that day's times painted. Wide (list) and
// narrow (grid) layouts. Prints the first run in the process (cold) beside the median
// of the warm runs; goals at 50,000 times: opens within 200 ms, a day tap within 50 ms.
//
//   build/bench/bench-scheduling [runs] [times] [a day]        (default 15 50000 20)

#include "bench-app.h"

#include "directory-routes.h"
#include "models/provider-schedule-model.h"
#include "models/search-base-model.h"
#include "models/search-doctors-model.h"
#include "screens/scheduling/provider-scheduling.h"
#include "screens/scheduling/time-slot-views.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvane;

namespace {

int slotCount = 50000;
int slotsADay = 20;  // at most 36: every 20 minutes from 8:00 AM

Json doctorRecord() {
  const QByteArray bytes = sample::directoryFixture("doctor-details.json");
  for (Json record : Json::parse(bytes.constData(), bytes.constData() + bytes.size())) {
    if (record.value("provider_id", std::string()) != "P2009") continue;
    record["urls"]["photo_profile_url"] = "";
    return record;
  }
  throw std::runtime_error("no directory doctor P2009");
}

// A schedule reply with one department, one specialty and one new-patient visit type
// holding `slotCount` times: `slotsADay` a day, every 20 minutes from 8:00 AM PST, on
// the days from tomorrow.
QByteArray replyBytes(const Json& doctor) {
  Json address;
  for (const Json& location : doctor["locations"])
    if (location["location_id"] == "L1011") address = location["address"];
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDate firstDay = now.addSecs(-8 * 3600).date().addDays(1);
  Json times = Json::array();
  for (int i = 0; i < slotCount; ++i) {
    const QDateTime pst(firstDay.addDays(i / slotsADay), QTime(8, 0).addSecs((i % slotsADay) * 20 * 60), Qt::UTC);
    const QDateTime utc = pst.addSecs(8 * 3600);
    times.push_back({{"utc", utc.toString("yyyy-MM-ddTHH:mm:ssZ").toStdString()},
                     {"dateTime", (pst.toString("yyyy-MM-ddTHH:mm:ss") + "-08:00").toStdString()}});
  }
  const Json visitType = {{"provider_visit_type_id", "PVT-NEW"},
                          {"epic_visit_type_id", "VT-1000"},
                          {"epic_visit_type_name", "NEW PATIENT VISIT"},
                          {"visit_type_name", "New Patient Visit"},
                          {"visit_type_alias", Json::array()},
                          {"is_new_patient_visit_type", true},
                          {"is_existing_patient_visit_type", false},
                          {"is_video_visit", false},
                          {"is_tytocare_visit", false},
                          {"instructions", nullptr},
                          {"time_slots", times}};
  const Json reply = {{"ID", "P2009"},
                      {"schedule",
                       {{"provider_id", "P2009"},
                        {"epic_provider_id", "E-SCHEDULE-9"},
                        {"npi", "1336699001"},
                        {"name", "Elena Vasquez, NP"},
                        {"provider_website_url", nullptr},
                        {"departments",
                         {{{"epic_department_id", "D10110"},
                           {"location_id", "L1011"},
                           {"address", address},
                           {"instructions", nullptr},
                           {"specialties",
                            {{{"epic_specialty_id", "SP-FM"},
                              {"epic_specialty_name", "Family Medicine"},
                              {"provider_specialty_name", nullptr},
                              {"epic_specialty_name_short", nullptr},
                              {"specialty_code", nullptr},
                              {"visit_types", {visitType}}}}}}}}}},
                      {"duration", "0.02s"}};
  return QByteArray::fromStdString(reply.dump());
}

struct Figures {
  RunTimes open;
  RunTimes dayTap;
};

Figures measure(const QByteArray& bytes, const Doctor& doctor, int width, int runs) {
  Figures figures;
  for (int run = 0; run < runs; ++run) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(width, 900);
    window.show();
    runUntil([] { return false; }, 30);

    QElapsedTimer clock;
    QPointer<ProviderScheduling> page;
    // A time of the page painted once its layout has settled.
    PaintWatch watch(
        [&page](QWidget* w) {
          auto* cell = qobject_cast<TimeSlotCell*>(w);
          return cell && page && page->isAncestorOf(cell) && !cell->property("old").toBool() &&
                 !page->selections().offstage();
        },
        &clock);
    // The reply has arrived: read it, build the page, show it.
    clock.start();
    const Json body = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    ProviderScheduleResponse response = ProviderScheduleResponse::fromResponse(body, 200, doctor);
    page = new ProviderScheduling(std::move(response), doctor);
    layout->addWidget(page);
    if (!runUntil([&] { return watch.paintedAt >= 0; })) {
      std::printf("the page did not paint its times\n");
      return figures;
    }
    figures.open.add(watch.paintedAt);

    // A tap on the next day with times.
    runUntil([] { return false; }, 30);
    for (TimeSlotCell* cell : page->findChildren<TimeSlotCell*>()) cell->setProperty("old", true);
    auto* calendar = page->findChild<TimeSlotCalendar*>("calendar");
    const QDate next = page->selections().focusedDay()->addDays(1);
    const QRect cell = calendar->dayRect(next);
    QWidget* target = calendar->childAt(cell.center());
    if (!target || !calendar->isEnabledDay(next)) {
      std::printf("no next day to tap\n");
      return figures;
    }
    const QPoint at = target->mapFrom(calendar, cell.center());
    watch.reset();
    clock.restart();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    if (!runUntil([&] { return watch.paintedAt >= 0; }) || page->selections().focusedDay() != next) {
      std::printf("the tapped day's times were not painted\n");
      return figures;
    }
    figures.dayTap.add(watch.paintedAt);
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  BenchApplication app(argc, argv);
  silenceLogs();
  // The offscreen platform's notes about window hints say nothing about the page.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.contains("propagateSizeHints") || message.contains("XDG_RUNTIME_DIR")) return;
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  if (argc > 2) slotCount = std::max(20, std::atoi(argv[2]));
  if (argc > 3) slotsADay = std::clamp(std::atoi(argv[3]), 1, 36);
  await(defaultProfileImages().loadDefaultProfileImages());
  const Json record = doctorRecord();
  const Doctor doctor = Doctor::fromDetailJson(record);
  const QByteArray bytes = replyBytes(record);
  std::printf("schedule reply: %.1f KB, %d times in the chosen visit type, %d a day\n", bytes.size() / 1024.0,
              slotCount, slotsADay);
  const RunTimes floor = bareParse(bytes, runs + 1);
  std::printf("floor: a bare JSON parse of the reply: %s\n", floor.text().c_str());
  for (const auto& [width, name] :
       std::vector<std::pair<int, const char*>>{{1000, "wide (list)"}, {500, "narrow (grid)"}}) {
    // The first run pays for what is made once (fonts, styles): cold, then warm.
    const Figures f = measure(bytes, doctor, width, runs + 1);
    const bool big = slotCount == 50000;  // the goals are set for 50,000 times
    std::printf("%-14s reply to first painted times: %s%s\n", name, f.open.text().c_str(),
                !big                                                 ? ""
                : f.open.cold() <= 200 && f.open.warmMedian() <= 200 ? "  goal <= 200 ms: met"
                                                                     : "  goal <= 200 ms: MISSED");
    std::printf("%-14s   opening = %.2fx (cold) and %.2fx (warm) the floor's warm median\n", "",
                f.open.cold() / floor.warmMedian(), f.open.warmMedian() / floor.warmMedian());
    std::printf("%-14s day tap to its times painted: %s%s\n", name, f.dayTap.text().c_str(),
                !big                                                   ? ""
                : f.dayTap.cold() <= 50 && f.dayTap.warmMedian() <= 50 ? "  goal <= 50 ms: met"
                                                                       : "  goal <= 50 ms: MISSED");
  }
  return 0;
}
