// Reading one large provider schedule and asking for the slots of every day of a month,
// next to nlohmann's bare parse of the same bytes.
//
//   bench-schedule-reading [departments] [specialties] [visit types] [slots] [runs]
//                                                           (default 5 4 5 500 9)
//
// The schedule has departments x specialties x visit types visit types with `slots`
// slots each, 17 a day (08:00 to 16:00 PST every 30 minutes) from 1 March 2024 on.
// The per-day question is timeSlotsForDay and hasSlotsForDay of every visit type for
// every day of March 2024. Prints the median and the fastest time of each phase.

#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"

#include "directory-routes.h"
#include "utilities/app-log.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

struct Result {
  double medianMs = 0;
  double minMs = 0;
};

// Calls the phase `runs` times and times each call on its own, the first one included, so a slow
// first call pulls at the median but is not dropped. `runs` must be at least 1, or the reads from
// `times` below would touch an empty vector; main clamps it.
Result measure(int runs, const std::function<void()>& phase) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    phase();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // After the sort the middle element is the median: index 4 of 9 runs. For an even count it is
  // the upper of the two middle times, index 2 of 4, not their mean.
  return {times[times.size() / 2], times.front()};
}

// A detail-form doctor of the directory with `departments` practising locations.
Doctor makeDoctor(int departments, Json* locationIds) {
  const QByteArray bytes = sample::directoryFixture("doctor-details.json");
  Json doctor = Json::parse(bytes.constData(), bytes.constData() + bytes.size())[0];
  // Must be a copy, because the next line replaces the array it comes from with an empty one.
  const Json sample = doctor["locations"][0];
  Json& locations = doctor["locations"] = Json::array();
  for (int i = 0; i < departments; ++i) {
    Json l = sample;
    // Gives each location its own pair of ids, L9000 with D9000, then L9001 with D9001. makeReply
    // builds its departments from the same pairs, so both numberings have to change together.
    l["location_id"] = "L" + std::to_string(9000 + i);
    l["epic_department_id"] = "D" + std::to_string(9000 + i);
    // The id is read before the next line moves `l` away.
    locationIds->push_back(l["location_id"]);
    locations.push_back(std::move(l));
  }
  return Doctor::fromDetailJson(doctor);
}

// Builds the reply text once, outside the timed phases. `locationIds` needs at least `departments`
// entries, since it is indexed by department without a check.
std::string makeReply(int departments, int specialties, int visitTypes, int slotCount, const Json& locationIds) {
  // A fixed offset without daylight saving, so the times keep the same UTC distance through the
  // whole of March.
  const QTimeZone pst(-8 * 3600);
  Json slotList = Json::array();
  for (int i = 0; i < slotCount; ++i) {
    // The quotient picks the day and the remainder the half hour: slot 499 gives day 29 and step
    // 6, which is 30 March at 11:00. From slot 527 on the dates fall in April, outside the days
    // askEveryDay visits.
    const QDateTime local(QDate(2024, 3, 1).addDays(i / 17), QTime(8, 0).addSecs((i % 17) * 30 * 60), pst);
    // The same instant in both forms. The last slot of a day, 16:00 PST, is already 00:00 of the
    // next day in UTC, so the two dates can differ.
    slotList.push_back(Json{{"utc", (local.toUTC().toString("yyyy-MM-ddTHH:mm:ss") + "Z").toStdString()},
                            {"dateTime", local.toString(Qt::ISODate).toStdString()}});
  }
  Json schedule = Json::object();
  schedule["provider_id"] = "P2001";
  schedule["epic_provider_id"] = "E50001";
  schedule["npi"] = "1679512345";
  schedule["name"] = "Maya R. Okafor, MD";
  schedule["provider_website_url"] = "https://www.tallowmere.example/doctors/maya-okafor";
  Json& departmentList = schedule["departments"] = Json::array();
  for (int d = 0; d < departments; ++d) {
    Json department = Json::object();
    department["epic_department_id"] = "D" + std::to_string(9000 + d);
    department["location_id"] = locationIds[static_cast<size_t>(d)];
    department["address"] = Json{
        {"address_line1", "3800 Atlantic Ave"}, {"city", "Long Beach"}, {"state_code", "CA"}, {"zip_code", "90807"}};
    department["instructions"] = "Please check in 15 minutes early.";
    Json& specialtyList = department["specialties"] = Json::array();
    for (int s = 0; s < specialties; ++s) {
      // Specialty ids restart in each department and visit type ids in each specialty, so they are
      // unique only within their parent.
      Json specialty = Json{{"epic_specialty_id", "SP-" + std::to_string(s)},
                            {"epic_specialty_name", "Specialty " + std::to_string(s)},
                            {"provider_specialty_name", nullptr},
                            {"epic_specialty_name_short", "Sp" + std::to_string(s)},
                            {"specialty_code", nullptr}};
      Json& visitTypeList = specialty["visit_types"] = Json::array();
      for (int v = 0; v < visitTypes; ++v) {
        Json visitType = Json{{"provider_visit_type_id", "PVT-" + std::to_string(v)},
                              {"epic_visit_type_id", "VT-" + std::to_string(1000 + v)},
                              {"epic_visit_type_name", "VISIT " + std::to_string(v)},
                              {"visit_type_name", "Visit " + std::to_string(v)},
                              {"visit_type_alias", Json::array({Json{{"alias", "Alias"}, {"sequence", 1}}})},
                              {"is_new_patient_visit_type", v % 2 == 0},
                              {"is_existing_patient_visit_type", true},
                              {"is_video_visit", false},
                              {"is_tytocare_visit", false},
                              {"instructions", nullptr}};
        // Each visit type gets its own full copy of the list; the defaults make 5 x 4 x 5 = 100
        // visit types and 50,000 slots.
        visitType["time_slots"] = slotList;
        visitTypeList.push_back(std::move(visitType));
      }
      specialtyList.push_back(std::move(specialty));
    }
    // Moved only once its specialties are complete, because `specialtyList` refers into
    // `department`.
    departmentList.push_back(std::move(department));
  }
  return Json{{"ID", "P2001"}, {"schedule", std::move(schedule)}, {"duration", "12.345ms"}}.dump();
}

// Every visit type's slots of every day of March 2024; the number of slots found.
size_t askEveryDay(const ProviderSchedule& schedule) {
  // The day loop stops when 31 March steps to 1 April. With 100 visit types that makes 3,100
  // hasSlotsForDay calls, and timeSlotsForDay follows only for days that have slots.
  size_t found = 0;
  for (const ScheduleDepartmentPtr& d : schedule.departments)
    for (const ScheduleSpecialtyPtr& s : d->specialties)
      for (const ScheduleVisitTypePtr& v : s->visitTypes)
        for (QDate day(2024, 3, 1); day.month() == 3; day = day.addDays(1))
          if (v->hasSlotsForDay(day)) found += static_cast<size_t>(v->timeSlotsForDay(day).size());
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi yields 0 for text that is not a number, so such input, like zero or a negative value,
  // becomes 1 here and in the arguments below.
  const int departments = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int specialties = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  const int visitTypes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int slotCount = argc > 4 ? std::max(1, std::atoi(argv[4])) : 500;
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 9;
  clog.setSink([](const QString&) {});

  Json locationIds = Json::array();
  // Has to run before makeReply, which reads the ids collected here.
  const Doctor doctor = makeDoctor(departments, &locationIds);
  const std::string bytes = makeReply(departments, specialties, visitTypes, slotCount, locationIds);
  std::printf("schedule: %d departments x %d specialties x %d visit types x %d slots, %.2f MB, %d runs\n", departments,
              specialties, visitTypes, slotCount, bytes.size() / (1024.0 * 1024.0), runs);

  // Collects a result from each timed phase, so the optimizer cannot discard the work as unused.
  size_t sink = 0;
  const Result parse = measure(runs, [&] { sink += Json::parse(bytes).size(); });
  // Parses the text again on each run, so the figure contains the bare parse and compares directly
  // with it. The response is also destroyed inside the timed call.
  const Result read = measure(runs, [&] {
    const ProviderScheduleResponse r = ProviderScheduleResponse::fromResponse(Json::parse(bytes), 200, doctor);
    sink += static_cast<size_t>(r.schedule->departments.size());
  });
  // A fresh schedule each run, so whatever its first questions cost is counted.
  const Result readAndAsk = measure(runs, [&] {
    const ProviderScheduleResponse r = ProviderScheduleResponse::fromResponse(Json::parse(bytes), 200, doctor);
    sink += askEveryDay(*r.schedule);
  });
  // Built outside the timing and already asked once for `perMonth`, so the runs of `askOnly`
  // measure repeated questions to one existing schedule.
  const ProviderScheduleResponse once = ProviderScheduleResponse::fromResponse(Json::parse(bytes), 200, doctor);
  const size_t perMonth = askEveryDay(*once.schedule);
  const Result askOnly = measure(runs, [&] { sink += askEveryDay(*once.schedule); });

  auto row = [](const char* name, const Result& r) {
    std::printf("  %-40s median %8.2f ms  (min %8.2f ms)\n", name, r.medianMs, r.minMs);
  };
  row("bare parse (nlohmann)", parse);
  row("schedule (parse + read + bind)", read);
  row("schedule and every day of a month", readAndAsk);
  row("every day of a month only", askOnly);
  std::printf("slots found over the month: %zu\n", perMonth);
  // Divides medians: 100 ms over 40 ms prints 2.50x. The goal is only printed and does not affect
  // the exit status.
  std::printf("ratio (schedule and every day) / bare parse: %.2fx (goal: at most 3x)\n",
              readAndAsk.medianMs / parse.medianMs);
  std::printf("(parse + read / bare parse: %.2fx)\n", read.medianMs / parse.medianMs);
  // The reply has three top-level members, so the bare parse alone adds 3 to `sink` per run and a
  // completed run returns 0.
  return sink == 0 ? 1 : 0;
}
