#pragma once

#include "models/brands.h"
#include "models/patient-model.h"
#include "platform/device-info.h"
#include "widgets/screen.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace corvane {

class AppColors;
struct DashboardNavigation;

// The dashboard's layout classes by window width.
enum class DashboardLayout {
  compact,  // below 900: drawer and bottom "Get Care" bar, no quick-action row, no weather
  medium,   // 900 up to 1200: drawer, bottom bar, quick-action row
  wide,     // 1200 and wider: sidebar, side column when the brand has one
};
DashboardLayout dashboardLayoutFor(double width);

// The patient's home page after sign-in: greeting, appointments, things to do, the
// brand's sections, in three width classes; the starting point of the provider
// search, the appointment history and sign-out. Built by the "PatientDashboard"
// page once the patient's record has loaded; after a password sign-in it offers
// biometric sign-in once, after its first frame.
class PatientDashboardResponsive : public Screen {
  Q_OBJECT
 public:
  // Stores the package information in the web context and takes the web context's
  // patient; throws "Patient not loaded" when none is loaded.
  explicit PatientDashboardResponsive(PackageInfo packageInfo, QWidget* parent = nullptr);
  ~PatientDashboardResponsive() override;

  const PackageInfo packageInfo;

  // The clock of the greeting and of the deductible's as-of date: the local time
  // unless a test sets one.
  using Clock = std::function<QDateTime()>;
  static void setClock(Clock clock);
  static QDateTime now();

  // ---- state
  // The record shown: the web context's patient, read at every build (so what a
  // booking changes there shows at the next build), until replaceable data from the
  // JSON inspector gives the dashboard a record of its own.
  const Patient& patient() const;
  // The "Things to do" entries ("id", "type", "title", "provider", "phone", "status").
  std::optional<QList<QVariantMap>> thingsToDo;
  // "spent", "max", "asOfDate"; set only when the brand has an enabled health plan.
  std::optional<QVariantMap> deductibleData;

  // ---- what the JSON inspector works on
  QString inspectorTitle() const;  // "Scheduling Data for " + whole name
  Json inspectorData() const;      // the shown record as JSON
  // Replaces the shown record with one read from JSON (the web context's record
  // stays as it is) and rebuilds. A record that does not read is logged and thrown.
  void setPatientFromJson(const Json& json);

  // ---- what tests look at
  DashboardLayout layoutKind() const { return layout_; }
  bool isDrawerOpen() const;
  void openDrawer();
  void closeDrawer();
  // The biometric offer was made (or decided against) by this dashboard.
  bool biometricOfferDone() const { return offerDone_; }

  // ---- operations
  QCoro::Task<void> _loadThingsToDo();
  QCoro::Task<void> _loadDeductibleData();
  // The appointment history route ("View all").
  QCoro::Task<void> _navigateToAppointments();
  QCoro::Task<void> _logout();
  // Removes one things-to-do entry (its card's close button).
  void dismissThingToDo(int index);

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct BuildKey {
    DashboardLayout layout;
    bool narrow;  // below 600: one column of what's-new cards
    bool operator==(const BuildKey&) const = default;
  };
  BuildKey keyFor(int width) const;
  // Applies a change of state and rebuilds (after the first build).
  void setState(const std::function<void()>& change);
  void launchSearch();
  QCoro::Task<void> _offerBiometricSetup();
  // What the drawer's and the sidebar's items do.
  DashboardNavigation navigation();

  // The frame and the sections, each its own widget (dashboard-frame.h,
  // dashboard-welcome.h, dashboard-side.h) given what it shows and what its controls do.
  QWidget* _buildAppBar(const BrandPtr& brand);
  QWidget* _buildDrawer(const BrandPtr& brand);
  QWidget* _buildSidebar();
  QWidget* _buildGetCareBar(const BrandPtr& brand);
  QWidget* _buildPage(const BrandPtr& brand);
  QWidget* _buildHealthPlanBanner(const Brand& brand);
  QWidget* _buildWelcomeSection(const BrandPtr& brand, bool compact);
  QWidget* _buildLeftColumn(const BrandPtr& brand, bool compact);
  QWidget* _buildRightColumn(const Brand& brand);

  // The palette of the build under way.
  const AppColors& colors() const { return *colors_; }

  std::optional<Patient> ownPatient_;
  std::unique_ptr<const AppColors> colors_;
  DashboardLayout layout_ = DashboardLayout::compact;
  std::optional<BuildKey> builtKey_;
  int builtWidth_ = 0;
  QPointer<QWidget> drawer_;
  QPointer<QWidget> scrim_;
  QPointer<QScrollArea> page_;
  QPointer<QWidget> getCareBar_;
  bool offerPending_ = false;
  bool offerDone_ = false;
  bool shownOnce_ = false;
};

}  // namespace corvane
