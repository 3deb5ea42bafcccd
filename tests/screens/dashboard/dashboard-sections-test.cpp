// The dashboard's frame and sections on their own: they build from what they are
// handed, with nothing in the web context, and their controls run the actions given to
// them and nothing else.

#include "dashboard-fixture.h"

#include "screens/dashboard/dashboard-frame.h"
#include "screens/dashboard/dashboard-side.h"
#include "screens/dashboard/dashboard-welcome.h"
#include "utilities/app-config.h"

#include <QAbstractButton>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

namespace {

void tap(QWidget* widget) {
  ASSERT_TRUE(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
  QCoreApplication::processEvents();
}

QWidget* named(QWidget* root, const QString& objectName, const QString& name) {
  for (QWidget* w : root->findChildren<QWidget*>(objectName))
    if (w->accessibleName() == name) return w;
  return nullptr;
}

// The built-in brand, edited, read on its own (no web context involved).
BrandPtr corvaneBrandWith(const std::function<void(Json&)>& edit) {
  Json document = builtInBrands();
  Json brand = corvaneBrand(document);
  edit(brand);
  return Brand::fromJson(brand);
}

class DashboardSections : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    resetWebContext();  // no brands, no patient: a section that reached for them would throw
    colors = AppConfig::colors();
  }
  void TearDown() override { resetWebContext(); }

  // Shows the widget so that taps reach it.
  template <typename T>
  T* shown(T* widget, int width = 1000) {
    holder.reset(widget);
    widget->resize(width, 900);
    widget->show();
    QCoreApplication::processEvents();
    return widget;
  }

  std::shared_ptr<FakePlatform> platform;
  std::unique_ptr<const AppColors> colors;
  std::unique_ptr<QWidget> holder;
};

}  // namespace

TEST_F(DashboardSections, MainColumnDismissesByIndexAndAsksForTheHistory) {
  const Patient patient = Patient::fromJson(samplePatientJson(Json::array()));
  const BrandPtr brand = corvaneBrandWith([](Json&) {});
  const QList<QVariantMap> entries = {{{"title", "First"}}, {{"title", "Second"}, {"phone", "555.010.0100"}}};
  QList<int> dismissed;
  int historyAsked = 0;
  DashboardMainColumn::Actions actions{
      .dismissThingToDo = [&](int index) { dismissed << index; },
      .viewAllAppointments = [&] { ++historyAsked; },
  };
  auto* column =
      shown(new DashboardMainColumn(patient, entries, brand, false, 2, pstAt("2025-03-05 10:00"), *colors, actions));

  const QList<QAbstractButton*> closes = column->findChildren<QAbstractButton*>("DismissThingToDo");
  ASSERT_EQ(closes.size(), 2);
  closes[1]->click();
  closes[0]->click();
  EXPECT_EQ(dismissed, (QList<int>{1, 0}));
  // The column itself stays as built: removing the entry is the dashboard's to do.
  EXPECT_EQ(column->findChildren<QWidget*>("ThingsToDoCard").size(), 2);

  named(column, "SectionHeader", "Appointments")->findChild<QAbstractButton*>("ViewAllButton")->click();
  EXPECT_EQ(historyAsked, 1);
  EXPECT_TRUE(column->findChildren<QWidget*>("QuickActionsRow").isEmpty());
}

// Appointment times as the back end writes them ("PST" wall clock with "Z"): the
// date box shows the written fields; which ones are shown follows now read in "PST".
TEST_F(DashboardSections, AppointmentCardsShowTheWrittenWallClock) {
  struct Case {
    const char* name;
    const char* now;  // "PST"
    QStringList cards;
  };
  const Json appointments = Json::array({
      appointmentJson("booked", "2025-03-05T09:30:00.000Z", "Booked Visit"),
      appointmentJson("midnight", "2025-03-06T00:15:00Z", "Late Visit"),
      appointmentJson("week-ago", "2025-02-26T09:30:00Z", "Old Visit"),
  });
  const Case cases[] = {
      {"1 a.m. on the booked day",
       "2025-03-05 01:00",
       {"Booked Visit, Mar 05, 9:30 AM", "Late Visit, Mar 06, 12:15 AM", "Old Visit, Feb 26, 9:30 AM"}},
      {"late evening", "2025-03-05 23:59", {"Booked Visit, Mar 05, 9:30 AM", "Late Visit, Mar 06, 12:15 AM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QDateTime now = pstAt(c.now);
    PatientAppointment::setClock([now] { return now; });
    const Patient patient = Patient::fromJson(samplePatientJson(appointments));
    auto* column = shown(new DashboardMainColumn(patient, {}, corvaneBrandWith([](Json&) {}), false, 2, now, *colors,
                                                 DashboardMainColumn::Actions{}));
    QStringList cards;
    for (QWidget* card : column->findChildren<QWidget*>("DashboardAppointmentCard")) cards << card->accessibleName();
    EXPECT_EQ(cards, c.cards);
    QStringList times;
    for (QLabel* label : column->findChildren<QLabel*>("AppointmentTime")) times << label->text();
    EXPECT_EQ(times.value(0), "9:30 AM");
    PatientAppointment::setClock(nullptr);
  }
}

TEST_F(DashboardSections, NavigationClosesTheDrawerBeforeItActs) {
  QStringList calls;
  DashboardNavigation navigation{.getCare = [&] { calls << "getCare"; }, .signOut = [&] { calls << "signOut"; }};
  auto* drawer = shown(new DashboardDrawer(nullptr, *colors, navigation, [&] { calls << "close"; }), 304);
  struct Case {
    const char* item;
    QStringList calls;
  };
  const Case cases[] = {
      {"Get Care", {"close", "getCare"}},
      {"Appointments", {"close"}},
      {"Account Settings", {"close"}},
      {"Sign Out", {"close", "signOut"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    calls.clear();
    tap(named(drawer, "DrawerItem", c.item));
    EXPECT_EQ(calls, c.calls);
  }
  // Without a brand the header still names the product.
  EXPECT_EQ(drawer->findChild<QLabel*>("DrawerProductName")->accessibleName(), "Corvane");
  EXPECT_FALSE(drawer->findChild<QWidget*>("DrawerLogo"));
}

TEST_F(DashboardSections, OnlyTheGetCareCardOfTheSideColumnActs) {
  const BrandPtr brand = corvaneBrandWith([](Json& b) {
    b["dashboard"]["quickActions"] = Json{{"primary", Json::array({"messages", "get-care", "medications"})}};
  });
  ASSERT_EQ(brand->primaryQuickActions(), (QStringList{"messages", "get-care", "medications"}));
  int getCare = 0;
  auto* column = shown(new DashboardSideColumn(*brand, std::nullopt, *colors, [&] { ++getCare; }), 350);
  tap(named(column, "QuickActionCard", "Messages"));
  tap(named(column, "QuickActionCard", "Medications"));
  EXPECT_EQ(getCare, 0);
  tap(named(column, "QuickActionCard", "Get Care"));
  EXPECT_EQ(getCare, 1);
  // No deductible data handed over: no tracker, whatever the brand's health plan says.
  EXPECT_FALSE(column->findChild<QWidget*>("DeductibleTracker"));
}
