#pragma once

// The dashboard tests' set-up: fake platform, the built-in brand configuration (or an
// edited copy), a sample patient with appointments at chosen times, fixed clocks and
// a window with a page stack whose first page stands for the sign-in page.

#include "appointment-json.h"
#include "fake-platform.h"
#include "test-helpers.h"
#include "test-window.h"

#include "screens/dashboard/dashboard-responsive.h"
#include "models/patient-model.h"
#include "session/app-preferences.h"
#include "widgets/navigator.h"
#include "web-context.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::testing {

// The brand configuration built into the app.
inline Json builtInBrands() {
  QFile file(":/assets/config/brands.json");
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no built-in brands");
  const QByteArray bytes = file.readAll();
  return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// The built-in "corvane" brand object inside a document.
inline Json& corvaneBrand(Json& document) {
  for (Json& brand : document.at("brands"))
    if (brand.at("id") == "corvane") return brand;
  throw std::runtime_error("no corvane brand");
}

// The sample patient of the patient tests ("Jordan"), with the given appointments.
inline Json samplePatientJson(const Json& appointments) {
  QFile file(QStringLiteral(CORVANE_TEST_SUPPORT_DATA) + "/patient.json");
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no sample patient");
  const QByteArray bytes = file.readAll();
  Json patient = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  patient["appointments"] = appointments;
  return patient;
}

class DashboardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    activeColorTheme = ColorTheme::light;
    useBrands(builtInBrands());
    // No back end: a page that asks for its data is refused at once on loopback,
    // never sent to the real API host.
    webContext().environment().setApiBaseUrl("http://127.0.0.1:1");
    webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
    setNow(pstAt("2025-03-05 10:00"));
    setPatient(samplePatientJson(Json::array()));

    window = std::make_unique<Window>(withPageStack, 1000);
    navigator = window->navigator;
    navigator->push(new QLabel("sign-in"), "/");
    ASSERT_TRUE(window->show());
    settle();
  }

  void TearDown() override {
    window.reset();
    Navigator::setRoot(nullptr);
    PatientDashboardResponsive::setClock(nullptr);
    PatientAppointment::setClock(nullptr);
    activeColorTheme.reset();
    resetWebContext();
  }

  void useBrands(const Json& document) {
    auto brands = std::make_shared<Brands>();
    brands->loadFromJson(QString::fromStdString(document.dump()));
    webContext().setBrands(brands);
  }

  // The dashboard's clock and the appointments' clock.
  void setNow(const QDateTime& now) {
    PatientDashboardResponsive::setClock([now] { return now; });
    PatientAppointment::setClock([now] { return now; });
  }

  void setPatient(const Json& json) { webContext().setPatient(std::make_unique<Patient>(Patient::fromJson(json))); }

  // Layout requests post further ones (a banner that follows its width); let them settle.
  static void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
  }

  void resize(int width, int height = 900) {
    EXPECT_TRUE(window->resize(width, height));
    settle();
  }

  PatientDashboardResponsive* openDashboard(int width = 1000) {
    resize(width);
    dashboard = new PatientDashboardResponsive(webContext().packageInfo());
    navigator->push(dashboard, "PatientDashboard");
    settle();
    return dashboard;
  }

  // Widgets of the dashboard's current content (earlier builds are on their way out).
  template <typename T = QWidget>
  QList<T*> all(const QString& objectName) const {
    return dashboard && dashboard->content() ? dashboard->content()->findChildren<T*>(objectName) : QList<T*>();
  }
  template <typename T = QWidget>
  T* one(const QString& objectName) const {
    const QList<T*> found = all<T>(objectName);
    return found.size() == 1 ? found.first() : nullptr;
  }
  bool has(const QString& objectName) const { return !all(objectName).isEmpty(); }
  // A label's whole text (an eliding label keeps it as its accessible name).
  static QString fullText(const QLabel* label) {
    if (!label) return "<none>";
    return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
  }
  QString text(const QString& objectName) const { return fullText(one<QLabel>(objectName)); }
  QStringList texts(const QString& objectName, QWidget* within = nullptr) const {
    QStringList out;
    const QList<QLabel*> labels = within ? within->findChildren<QLabel*>(objectName) : all<QLabel>(objectName);
    for (const QLabel* l : labels) out << fullText(l);
    return out;
  }
  // The widget of the given object name whose accessible name is `name`.
  QWidget* named(const QString& objectName, const QString& name) const {
    for (QWidget* w : all(objectName))
      if (w->accessibleName() == name) return w;
    return nullptr;
  }

  std::shared_ptr<FakePlatform> platform;
  std::unique_ptr<Window> window;
  Navigator* navigator = nullptr;
  PatientDashboardResponsive* dashboard = nullptr;
  LogCapture capture;
};

}  // namespace corvane::testing
