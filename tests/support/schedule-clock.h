#pragma once

// What the schedule tests and the scheduling page's tests share: UTC instants from
// text, the schedule's clock fixed while a test runs, and the directory's doctors in
// their detail form.

#include "directory-routes.h"
#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"

#include <QDateTime>
#include <QString>

#include <stdexcept>
#include <string>
#include <utility>

namespace corvane::testing {

// A UTC date-time from ISO text without a zone: "2024-03-12T17:00:00".
inline QDateTime utcAt(const char* text) {
  QDateTime t = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
  t.setTimeSpec(Qt::UTC);
  return t;
}

// The clock of the schedule's time questions, fixed while this lives.
class FixedScheduleClock {
 public:
  explicit FixedScheduleClock(QDateTime now) : now_(std::move(now)) {
    ScheduleClock::set([this] {
      ++reads;
      return now_;
    });
  }
  ~FixedScheduleClock() { ScheduleClock::set(nullptr); }
  FixedScheduleClock(const FixedScheduleClock&) = delete;
  FixedScheduleClock& operator=(const FixedScheduleClock&) = delete;
  void set(QDateTime now) { now_ = std::move(now); }
  int reads = 0;

 private:
  QDateTime now_;
};

// A directory doctor's detail record, as the sample back end serves it (the fixture is
// read once; each call gets its own copy).
inline Json directoryDoctorRecord(const std::string& providerId) {
  static const Json records = [] {
    const QByteArray bytes = sample::directoryFixture("doctor-details.json");
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  }();
  for (const Json& record : records)
    if (record.value("provider_id", std::string()) == providerId) return record;
  throw std::runtime_error("no directory doctor " + providerId);
}

}  // namespace corvane::testing
