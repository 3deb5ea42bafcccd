#pragma once

// Helpers of the scheduling page's tests: schedules built to order around a fixed
// clock, the directory's doctor they belong to, and the sample back end for bookings.
//
// The whole program runs in a far-off time zone (UTC+14): the page must show and
// group every time in "PST" whatever zone the machine is in.

#include "fake-platform.h"
#include "patient-backend.h"
#include "schedule-clock.h"
#include "scheduling-driver.h"
#include "server-fixture.h"
#include "test-helpers.h"
#include "test-window.h"

#include "auth-routes.h"
#include "directory-routes.h"
#include "models/provider-schedule-model.h"
#include "models/search-base-model.h"
#include "models/search-doctors-model.h"
#include "patient-routes.h"
#include "sample-settings.h"
#include "schedule-routes.h"
#include "screens/scheduling/card-dropdown.h"
#include "screens/scheduling/provider-scheduling.h"
#include "screens/scheduling/time-slot-views.h"
#include "utilities/color-theme.h"
#include "web-context.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTimeZone>
#include <QWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

// Set before main (and so before Qt reads the local zone).
inline const bool farOffTimeZone = [] {
  setenv("TZ", "Pacific/Kiritimati", 1);
  tzset();
  return true;
}();

// The fixed "now" of the schedule tests: Friday 8 March 2024, 8:00 PM PST.
inline QDateTime scheduleNow() { return utcAt("2024-03-09T04:00:00"); }

// The directory's doctor in its detail form, without a photo (no network in tests).
inline Json doctorRecord(const std::string& providerId = "P2009") {
  Json record = directoryDoctorRecord(providerId);
  record["urls"]["photo_profile_url"] = "";
  return record;
}

// Elena Vasquez, NP: practises at L1011 (East Village) and L1002.
inline Doctor testDoctor() { return Doctor::fromDetailJson(doctorRecord()); }

// ---- schedules to order

inline Json slotAt(const QDateTime& utc) {
  const QDateTime pst = utc.toOffsetFromUtc(-8 * 3600);
  return Json{{"utc", utc.toString("yyyy-MM-ddTHH:mm:ssZ").toStdString()},
              {"dateTime", (pst.toString("yyyy-MM-ddTHH:mm:ss") + "-08:00").toStdString()}};
}

inline Json visitType(const std::string& id, const std::string& name, const std::vector<QDateTime>& starts,
                      bool newPatient = true) {
  Json times = Json::array();
  for (const QDateTime& t : starts) times.push_back(slotAt(t));
  return Json{{"provider_visit_type_id", "P" + id},
              {"epic_visit_type_id", id},
              {"epic_visit_type_name", name},
              {"visit_type_name", name},
              {"visit_type_alias", Json::array()},
              {"is_new_patient_visit_type", newPatient},
              {"is_existing_patient_visit_type", !newPatient},
              {"is_video_visit", false},
              {"is_tytocare_visit", false},
              {"instructions", nullptr},
              {"time_slots", times}};
}

inline Json specialty(const std::string& id, const std::string& name, const std::vector<Json>& visitTypes) {
  return Json{{"epic_specialty_id", id},         {"epic_specialty_name", name},
              {"provider_specialty_name", name}, {"epic_specialty_name_short", nullptr},
              {"specialty_code", nullptr},       {"visit_types", visitTypes}};
}

// A department at one of the test doctor's locations ("L1011" or "L1002").
inline Json department(const std::string& id, const std::string& locationId, const std::vector<Json>& specialties) {
  const Json doctor = doctorRecord();
  Json address;
  for (const Json& location : doctor["locations"])
    if (location["location_id"] == locationId) address = location["address"];
  if (address.is_null()) throw std::runtime_error("no location " + locationId);
  return Json{{"epic_department_id", id},
              {"location_id", locationId},
              {"address", address},
              {"instructions", nullptr},
              {"specialties", specialties}};
}

inline Json scheduleReply(const std::vector<Json>& departments) {
  return Json{{"ID", "P2009"},
              {"schedule",
               {{"provider_id", "P2009"},
                {"epic_provider_id", "E-SCHEDULE-9"},
                {"npi", "1336699001"},
                {"name", "Elena Vasquez, NP"},
                {"provider_website_url", nullptr},
                {"departments", departments}}},
              {"duration", "0.01s"}};
}

inline ProviderScheduleResponse responseOf(const Json& reply) {
  return ProviderScheduleResponse::fromResponse(reply, 200, testDoctor());
}

// Times from `day` (UTC midnight) at the given UTC hours and minutes ("17:00").
inline std::vector<QDateTime> timesOn(const char* day, std::initializer_list<const char*> times) {
  std::vector<QDateTime> out;
  for (const char* t : times) out.push_back(utcAt((std::string(day) + "T" + t + ":00").c_str()));
  return out;
}

// The usual test schedule: one department (East Village), Family Medicine with two
// new-patient visit types and one for existing patients; Sports Medicine with one.
inline Json standardReply() {
  // Tuesday 12 March: 9:00 AM, 12:00 PM, 3:00 PM PST; Wednesday 13: 8:00 AM PST;
  // Thursday 14 at midnight PST (08:00 UTC).
  const Json newVisit =
      visitType("VT-1000", "New Patient Visit",
                {utcAt("2024-03-12T23:00:00"), utcAt("2024-03-12T17:00:00"), utcAt("2024-03-12T20:00:00"),
                 utcAt("2024-03-13T16:00:00"), utcAt("2024-03-14T08:00:00"), utcAt("2024-03-08T17:00:00")});
  const Json physical = visitType("VT-1001", "Annual Physical", {utcAt("2024-03-15T18:30:00")});
  const Json followUp = visitType("VT-1002", "Follow-Up", {utcAt("2024-03-13T17:15:00")}, false);
  const Json sports = visitType("VT-2000", "Sports Injury Visit", {utcAt("2024-03-19T17:00:00")});
  return scheduleReply({department("D10110", "L1011",
                                   {specialty("SP-FM", "Family Medicine", {newVisit, physical, followUp}),
                                    specialty("SP-SPORTS", "Sports Medicine", {sports})})});
}

// Loads the default pictures once (the avatars fall back to them).
inline void loadDefaultPictures() {
  static bool loaded = false;
  if (loaded) return;
  run(defaultProfileImages().loadDefaultProfileImages());
  loaded = true;
}

// A scheduling page in a window of its own, on the fixed clock, in the light theme.
class SchedulingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    activeColorTheme = ColorTheme::light;
    loadDefaultPictures();
  }
  void TearDown() override { window.reset(); }

  // The page of a schedule reply, shown and measured.
  ProviderScheduling* open(const Json& reply, int width = 1000, int height = 900) {
    auto* page = new ProviderScheduling(responseOf(reply), testDoctor());
    window = std::make_unique<Window>(page, width, height);
    EXPECT_TRUE(settled(page));
    return page;
  }

  std::shared_ptr<FakePlatform> platform;
  FixedScheduleClock clock{scheduleNow()};  // Friday 8 March 2024, 8:00 PM PST
  LogCapture log;
  std::unique_ptr<Window> window;
};

}  // namespace corvane::testing
