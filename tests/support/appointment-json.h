#pragma once

// Appointments in the back end's form, for tests that build a patient to order.

#include "utilities/json-limits.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <string>

namespace corvane::testing {

// A moment given by its "PST" wall clock (UTC minus 8 hours), "2025-03-05 10:00": the
// app reads the current time in "PST", so a clock set to this value reads as it is
// written whatever the machine's zone.
inline QDateTime pstAt(const char* text) {
  QDateTime value = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
  value.setTimeZone(QTimeZone(-8 * 3600));
  return value;
}

// One appointment of the back end's form; `when` empty gives one without a date-time.
inline Json appointmentJson(const std::string& id, const std::string& when, const Json& type = "Office Visit") {
  return Json{{"appointment_id", id},
              {"provider_id", "P-" + id},
              {"epic_provider_id", "E-" + id},
              {"provider_name", "Dr " + id},
              {"appointment_date_time", when.empty() ? Json(nullptr) : Json(when)},
              {"epic_department_id", "D-1"},
              {"department_address_line1", "1 Main St"},
              {"department_address_line2", nullptr},
              {"department_city", "Long Beach"},
              {"department_state", "CA"},
              {"department_zip_code", "90802"},
              {"location_id", "L-1"},
              {"epic_specialty_id", nullptr},
              {"specialty", nullptr},
              {"epic_visit_type_id", nullptr},
              {"appointment_type", type},
              {"appointment_reason", nullptr},
              {"status", "Scheduled"}};
}

}  // namespace corvane::testing
