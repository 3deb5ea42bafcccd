#pragma once

// Helpers of the schedule tests: the small schedule fixture, the directory's doctors, a
// fixed clock for the time questions, and key paths for tables of bad input.

#include "patient-backend.h"
#include "schedule-clock.h"
#include "server-fixture.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "models/provider-schedule-model.h"
#include "models/search-doctors-model.h"
#include "patient-routes.h"
#include "sample-settings.h"
#include "schedule-routes.h"
#include "web-context.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace corvane::testing {

// A file of tests/support/data, parsed.
inline Json scheduleTestData(const QString& fileName) {
  QFile file(QStringLiteral(CORVANE_TEST_SUPPORT_DATA) + "/" + fileName);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no test data " + fileName.toStdString());
  const QByteArray bytes = file.readAll();
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// The small schedule reply (doctor P2009, two departments).
inline Json scheduleReply() { return scheduleTestData("schedule.json"); }

// A directory doctor in its detail form (with its practising locations).
inline Doctor directoryDoctor(const std::string& providerId) {
  return Doctor::fromDetailJson(directoryDoctorRecord(providerId));
}

// The fixture's doctor: P2009 practises at L1011 and L1002.
inline const Doctor& vasquez() {
  static const Doctor doctor = directoryDoctor("P2009");
  return doctor;
}

// Before every slot of the fixture's first department: Saturday 9 March 2024, 04:00 UTC.
inline QDateTime fixtureNow() { return utcAt("2024-03-09T04:00:00"); }

// `json` without the array element or key at the JSON pointer `path`.
inline Json withoutItem(Json json, const std::string& path) {
  const Json::json_pointer pointer(path);
  Json& parent = json[pointer.parent_pointer()];
  if (parent.is_array())
    parent.erase(static_cast<size_t>(std::stoul(pointer.back())));
  else
    parent.erase(pointer.back());
  return json;
}

// "/schedule/departments/0/address" -> "schedule.departments[0].address": the key path
// of a JSON pointer as the readers' errors name it.
inline std::string keyPath(const std::string& pointer) {
  std::string out;
  size_t i = 1;
  while (i <= pointer.size()) {
    const size_t end = std::min(pointer.find('/', i), pointer.size());
    const std::string step = pointer.substr(i, end - i);
    const bool index = !step.empty() && step.find_first_not_of("0123456789") == std::string::npos;
    if (index) {
      out += "[" + step + "]";
    } else {
      if (!out.empty()) out += ".";
      out += step;
    }
    i = end + 1;
  }
  return out;
}

// The message of the error that `read` fails with, prefixed with the error's kind
// ("JsonReadError: ...", "ScheduleLocationError: ..."); "" when it does not fail.
template <typename Read>
std::string failureOf(Read&& read) {
  try {
    read();
  } catch (const JsonReadError& e) {
    return std::string("JsonReadError: ") + e.what();
  } catch (const ScheduleLocationError& e) {
    return std::string("ScheduleLocationError: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "";
}

// The messages of the logged lines, in order, without colours, callers, errors and
// stack traces.
inline QStringList loggedMessages(const LogCapture& capture) {
  QStringList out;
  for (const QString& e : capture.entries) {
    if (!e.startsWith(QChar(0x1b)) || !e.contains(" => ")) continue;
    const int start = e.indexOf(QLatin1Char('m')) + 1;
    const QString message = e.mid(start, e.indexOf(QChar(0x1b), start) - start);
    if (!message.startsWith("#0 ")) out << message;
  }
  return out;
}

}  // namespace corvane::testing
