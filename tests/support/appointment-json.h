#pragma once

// Appointments in the back end's form, for tests that build a patient to order.

#include "utilities/json-limits.h"

#include <QDateTime>
#include <QString>

#include <string>

namespace corvane::testing {

// A local date-time, "2025-03-05 10:00".
inline QDateTime localAt(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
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
