// Reading directory records from one large list reply, next to nlohmann's bare parse
// of the same bytes.
//
//   bench-directory-records [doctors] [locations] [runs]     (default 2000 2000 7)
//
// The reply is generated from the sample back end's list-form fixtures. For each
// phase it prints the median time and the memory the phase needed: the peak resident
// set above the phase's start (VmHWM after a reset through /proc/self/clear_refs)
// and the heap in use at the phase's end (mallinfo2), each above the start.

#include "directory-routes.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"

#include <QList>
#include <QString>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

long heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

struct Result {
  double medianMs = 0;
  double minMs = 0;
  long peakKb = 0;  // resident set peak above the start
  long heapKb = 0;  // heap in use at the end, above the start
};

// Runs `phase` `runs` times. `phase` does its work and calls `atEnd` while everything
// it built is still alive.
Result measure(int runs, const std::function<void(const std::function<void()>& atEnd)>& phase) {
  std::vector<double> times;
  Result r;
  for (int i = 0; i < runs; ++i) {
    malloc_trim(0);
    resetPeak();
    const long rssBefore = statusKb("VmRSS");
    const long heapBefore = heapInUse();
    long heapAtEnd = 0;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point end;
    phase([&] {
      end = std::chrono::steady_clock::now();
      heapAtEnd = heapInUse();
    });
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    r.peakKb = std::max(r.peakKb, statusKb("VmHWM") - rssBefore);
    r.heapKb = std::max(r.heapKb, (heapAtEnd - heapBefore) / 1024);
  }
  std::sort(times.begin(), times.end());
  r.medianMs = times[times.size() / 2];
  r.minMs = times.front();
  return r;
}

Json fixture(const char* name) {
  const QByteArray bytes = sample::directoryFixture(QString::fromLatin1(name));
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// One reply with `doctors` list-form doctors and `locations` list-form locations,
// made from the fixtures with new IDs and distances.
std::string makeReply(int doctors, int locations) {
  const Json doctorSamples = fixture("doctors.json");
  const Json locationSamples = fixture("locations.json");
  Json reply = Json::object();
  Json& doctorList = reply["doctors"] = Json::array();
  for (int i = 0; i < doctors; ++i) {
    Json d = doctorSamples[static_cast<size_t>(i) % doctorSamples.size()];
    d["provider_id"] = "P" + std::to_string(100000 + i);
    d["distance"] = 0.1 * (i % 500) + 0.05;
    doctorList.push_back(std::move(d));
  }
  Json& locationList = reply["locations"] = Json::array();
  for (int i = 0; i < locations; ++i) {
    Json l = locationSamples[static_cast<size_t>(i) % locationSamples.size()];
    l["location_id"] = "L" + std::to_string(100000 + i);
    l["distance"] = 0.1 * (i % 500) + 0.05;
    locationList.push_back(std::move(l));
  }
  return reply.dump();
}

struct Records {
  QList<Doctor> doctors;
  QList<Location> locations;
};

Records readRecords(const Json& reply, const std::optional<QString>& keyword) {
  Records r;
  const auto& doctors = reply["doctors"].get_ref<const Json::array_t&>();
  const auto& locations = reply["locations"].get_ref<const Json::array_t&>();
  r.doctors.reserve(static_cast<qsizetype>(doctors.size()));
  for (const Json& d : doctors) r.doctors.push_back(Doctor::fromJson(keyword, d));
  r.locations.reserve(static_cast<qsizetype>(locations.size()));
  for (const Json& l : locations) r.locations.push_back(Location::fromJson(keyword, l));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int doctors = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int locations = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  const std::optional<QString> keyword = QStringLiteral("care");

  const std::string bytes = makeReply(doctors, locations);
  const bool peakResets = resetPeak();
  std::printf("reply: %d list-form doctors + %d list-form locations, %.2f MB, %d runs\n", doctors, locations,
              bytes.size() / (1024.0 * 1024.0), runs);
  if (!peakResets) std::printf("note: /proc/self/clear_refs not writable; peak figures are process-wide\n");

  size_t sink = 0;
  const Result parse = measure(runs, [&](const std::function<void()>& atEnd) {
    const Json reply = Json::parse(bytes);
    atEnd();
    sink += reply.size();
  });
  const Result records = measure(runs, [&](const std::function<void()>& atEnd) {
    const Json reply = Json::parse(bytes);
    const Records r = readRecords(reply, keyword);
    atEnd();
    sink += static_cast<size_t>(r.doctors.size() + r.locations.size());
  });
  const Json parsed = Json::parse(bytes);
  const Result readOnly = measure(runs, [&](const std::function<void()>& atEnd) {
    const Records r = readRecords(parsed, keyword);
    atEnd();
    sink += static_cast<size_t>(r.doctors.size() + r.locations.size());
  });

  auto row = [](const char* name, const Result& r) {
    std::printf("  %-32s median %8.2f ms  (min %8.2f ms)  peak RSS +%7ld KB  heap at end +%7ld KB\n", name, r.medianMs,
                r.minMs, r.peakKb, r.heapKb);
  };
  row("bare parse (nlohmann)", parse);
  row("records (parse + read)", records);
  row("read only (from parsed tree)", readOnly);
  std::printf("ratio records / bare parse: time %.2fx, peak RSS %.2fx, heap %.2fx (goal: at most 3x)\n",
              records.medianMs / parse.medianMs, static_cast<double>(records.peakKb) / std::max(1L, parse.peakKb),
              static_cast<double>(records.heapKb) / std::max(1L, parse.heapKb));
  std::printf("(read only / bare parse: time %.2fx)\n", readOnly.medianMs / parse.medianMs);
  return sink == 0 ? 1 : 0;
}
