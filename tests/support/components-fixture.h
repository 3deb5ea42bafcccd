#pragma once

// Set-up of the view component tests: fake plug-ins (the URL launcher records what
// it opens), a chosen colour theme, a fixed clock for the appointments, and sample
// appointments: the sample back end's, with their directory records, or small ones
// built here.

#include "appointment-json.h"
#include "fake-platform.h"
#include "test-helpers.h"

#include "models/patient-model.h"
#include "models/search-base-model.h"
#include "patient-routes.h"
#include "sample-settings.h"
#include "session/app-preferences.h"
#include "web-context.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::testing {

// A list-form doctor and location for an appointment.
inline Json doctorJson(const std::string& id, const std::string& name) {
  return Json{
      {"provider_id", id},
      {"name", name},
      {"specialties", Json::array({"Family Medicine", "Sports Medicine"})},
      {"contact_info",
       {{"phone_number", "(562) 555-0142"}, {"fax_number", "562-555-0104"}, {"email_address", "dr@example.org"}}},
      {"accept_new_patients", true},
      {"open_scheduling", false},
      {"video_visits", false},
      {"is_pcp", true},
      {"is_specialist", false}};
}

inline Json locationJson(const std::string& id, const std::string& name) {
  return Json{{"location_id", id},
              {"name", name},
              {"address",
               {{"location_name", name},
                {"address", "3800 Atlantic Ave, Long Beach, CA 90807"},
                {"address_line1", "3800 Atlantic Ave"},
                {"address_line2", "Suite 200"},
                {"city", "Long Beach"},
                {"state_code", "CA"},
                {"zip_code", "90807"},
                {"location_directions", "https://maps.example.com/?daddr=3800+Atlantic+Ave"}}},
              {"contact_info", {{"phone_number", "562-555-0160"}, {"office_phone_number", "562-555-0161"}}},
              {"reserve_my_spot", Json::object()},
              {"flags", Json::object()},
              {"open_when", Json::object()},
              {"provider_count", 3},
              {"distance", 3.21}};
}

// An appointment with its doctor and location records.
inline Json fullAppointmentJson(const std::string& id, const std::string& when, const Json& type = "Office Visit") {
  Json a = appointmentJson(id, when, type);
  a["provider_name"] = "Maya R. Okafor, MD";
  a["doctor"] = doctorJson("P-" + id, "Maya R. Okafor, MD");
  a["location"] = locationJson("L-" + id, "Tallowmere Medical Group - Bixby Knolls");
  return a;
}

inline PatientAppointment appointmentFrom(const Json& json) { return PatientAppointment::fromJson(json); }

// A patient named `wholeName` (none: no name) with the given appointments.
inline Patient patientWith(const Json& appointments, const std::optional<std::string>& wholeName = "Jordan Avery Lee") {
  Json patient{{"patient_id", "PT-1"}, {"user_name", "jordan"}};
  patient["name"] =
      wholeName ? Json{{"whole_name", *wholeName}, {"first_name", "Jordan"}, {"last_name", "Lee"}} : Json(nullptr);
  patient["appointments"] = appointments;
  return Patient::fromJson(patient);
}

// The sample back end's patient, with its appointments placed around `now` and their
// pictures left to the built-in defaults (no network in tests).
inline Patient samplePatient(const QDateTime& now) {
  Json record = sample::samplePatientRecord(sample::SampleSettings{}, now);
  for (Json& appointment : record["appointments"]) {
    for (const char* key : {"doctor", "location"}) {
      if (appointment.contains(key) && appointment[key].is_object() && appointment[key].contains("urls"))
        appointment[key]["urls"]["photo_profile_url"] = "";
    }
  }
  return Patient::fromJson(record);
}

class ComponentsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    activeColorTheme = ColorTheme::light;
    now = pstAt("2025-03-05 10:00");
    static bool picturesLoaded = false;
    if (!picturesLoaded) {
      run(defaultProfileImages().loadDefaultProfileImages());
      picturesLoaded = true;
    }
    PatientAppointment::setClock([this] { return now; });
  }

  void TearDown() override {
    windows.clear();
    PatientAppointment::setClock(nullptr);
    activeColorTheme.reset();
    resetWebContext();
  }

  // A shown top-level window of the given size holding `content`.
  QWidget* window(QWidget* content, int width, int height = 800) {
    auto w = std::make_unique<QWidget>();
    w->setObjectName("TestWindow");
    auto* layout = new QVBoxLayout(w.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
    w->resize(width, height);
    w->show();
    QCoreApplication::processEvents();
    windows.push_back(std::move(w));
    return windows.back().get();
  }

  // The one child of `root` with the object name (fails the test when none or several).
  template <typename T = QWidget>
  static T* one(QWidget* root, const QString& name) {
    const auto found = root->findChildren<T*>(name);
    EXPECT_EQ(found.size(), 1) << name.toStdString();
    return found.isEmpty() ? nullptr : found.first();
  }

  static QStringList texts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>(name)) out << label->text();
    return out;
  }

  std::shared_ptr<FakePlatform> platform;
  QDateTime now;
  std::vector<std::unique_ptr<QWidget>> windows;
};

}  // namespace corvane::testing
