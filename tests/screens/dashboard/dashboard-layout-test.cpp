// The dashboard's frame and sections by window width, greeting, appointments and badges.

#include "dashboard-fixture.h"

#include "screens/dashboard/dashboard-side.h"
#include "screens/dashboard/dashboard-welcome.h"
#include "widgets/clamped-label.h"
#include "widgets/icons.h"
#include "widgets/svg-picture.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace corvane;
using namespace corvane::testing;

// Builds the dashboard from a chosen window width, clock, patient and brand document, then finds
// its widgets by object name and compares their presence, text and geometry with tables of cases.
// The inputs are set through setNow(), setPatient() and useBrands() before openDashboard(),
// because the page takes them in when it is built; a resize into another layout builds it again.
// Loops that open a dashboard per case pop it before the next one. The plain TEST cases check
// helper functions without a window.
TEST(DashboardLayoutClass, BoundariesOfTheThreeClasses) {
  struct Case {
    double width;
    DashboardLayout layout;
  };
  // The fractional widths show that nothing is rounded before the comparison: 899.9 would round to
  // 900 and become medium, but it has to stay compact. Each lower bound belongs to the wider
  // class, so exactly 1200 is wide.
  const Case cases[] = {
      {0, DashboardLayout::compact},  {599, DashboardLayout::compact},   {899.9, DashboardLayout::compact},
      {900, DashboardLayout::medium}, {1199.9, DashboardLayout::medium}, {1200, DashboardLayout::wide},
      {2560, DashboardLayout::wide},
  };
  for (const Case& c : cases) EXPECT_EQ(dashboardLayoutFor(c.width), c.layout) << c.width;
}

TEST_F(DashboardFixture, FrameAndSectionsFollowTheWindowWidth) {
  struct Case {
    int width;
    DashboardLayout layout;
    bool sidebar, menuButton, bottomBar, quickActionRow, weather, sideColumn;
    int whatsNewColumns;
    int sideMargin;
  };
  // The widths stand in pairs on both sides of 600, 900 and 1200. The step at 600 lies within the
  // compact layout and changes just the number of "What's new" columns, from 1 to 2; the other two
  // change the frame and sections.
  const Case cases[] = {
      {599, DashboardLayout::compact, false, true, true, false, false, false, 1, 16},
      {600, DashboardLayout::compact, false, true, true, false, false, false, 2, 16},
      {899, DashboardLayout::compact, false, true, true, false, false, false, 2, 16},
      {900, DashboardLayout::medium, false, true, true, true, true, false, 2, 24},
      {1199, DashboardLayout::medium, false, true, true, true, true, false, 2, 24},
      {1200, DashboardLayout::wide, true, false, false, false, true, true, 2, 24},
  };
  // One dashboard is opened and then resized through the cases, so the test covers sections being
  // added and removed in an open page and not just a first build at each width.
  openDashboard(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    resize(c.width);
    // If the window refused the requested width, the checks below would test another layout, so
    // the case stops here.
    ASSERT_EQ(dashboard->width(), c.width);
    EXPECT_EQ(dashboard->layoutKind(), c.layout);
    EXPECT_EQ(has("DashboardSidebar"), c.sidebar);
    EXPECT_EQ(has("DashboardMenuButton"), c.menuButton);
    EXPECT_EQ(has("DashboardDrawer"), c.menuButton);
    EXPECT_EQ(has("GetCareBar"), c.bottomBar);
    EXPECT_EQ(has("QuickActionsRow"), c.quickActionRow);
    EXPECT_EQ(has("WeatherPanel"), c.weather);
    EXPECT_EQ(has("SideColumn"), c.sideColumn);
    auto* grid = one<AspectRatioGrid>("WhatsNewGrid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns(), c.whatsNewColumns);
    // Cells are 1.5 times as wide as high and the grid holds all its rows.
    const QSize cell = grid->cellSize(grid->width());
    // Cell sides are whole pixels, so the ratio is seldom exact: 271 by 181 gives about 1.497,
    // which the tolerance of 0.02 accepts.
    EXPECT_NEAR(double(cell.width()) / cell.height(), 1.5, 0.02);
    EXPECT_EQ(grid->height(), grid->heightForWidth(grid->width()));
    // The page is as high as its sections need: nothing is squeezed.
    QWidget* content = one<QScrollArea>("DashboardPage")->widget();
    EXPECT_EQ(content->height(), content->heightForWidth(content->width()));
    // The banner's picture (1200 by 160) spans the banner, which follows the width.
    QWidget* banner = one("HealthPlanBanner");
    QWidget* picture = one("HealthPlanBannerImage");
    ASSERT_TRUE(banner && picture);
    EXPECT_EQ(picture->size(), banner->size());
    // 7.5 is the picture's 1200 / 160. A banner 900 wide is 120 high; one 600 wide would come to
    // 80 and is held at 96, and from a width of 1500 the height stays at 200.
    EXPECT_EQ(banner->height(), std::clamp(int(std::lround(banner->width() / 7.5)), 96, 200));
    // The welcome section starts at the page's side margin.
    QWidget* welcome = one("WelcomeSection");
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->x(), c.sideMargin);
    if (c.bottomBar) {
      QWidget* bar = one("GetCareBar");
      EXPECT_EQ(bar->width(), c.width);
      // QRect::bottom() is top + height - 1, so a bar touching the lower edge ends at the
      // content's height less one.
      EXPECT_EQ(bar->geometry().bottom(), dashboard->content()->height() - 1);
    }
  }
}

TEST_F(DashboardFixture, WideWindowWithoutSideSectionsShowsOneColumnAndNoQuickActions) {
  Json document = builtInBrands();
  // corvaneBrand() gives access to the entry inside document, so the edit has to come before
  // useBrands() takes the document.
  corvaneBrand(document).erase("dashboard");
  useBrands(document);
  openDashboard(1400);
  EXPECT_EQ(dashboard->layoutKind(), DashboardLayout::wide);
  EXPECT_TRUE(has("MainColumn"));
  EXPECT_FALSE(has("SideColumn"));
  // The wide layout leaves the row out in any case, and the grid is missing together with the side
  // column, so neither form of the quick actions remains.
  EXPECT_FALSE(has("QuickActionsRow"));
  EXPECT_FALSE(has("QuickActionGrid"));
  EXPECT_FALSE(has("HealthPlanBanner"));
  EXPECT_FALSE(has("WhatsNewTitle"));
  EXPECT_FALSE(has("WhatsNewGrid"));
  EXPECT_FALSE(dashboard->deductibleData.has_value());
  // The sidebar's "Get Care" is the way to the search.
  QWidget* getCare = named("SidebarItem", "Get Care");
  ASSERT_TRUE(getCare);
  EXPECT_TRUE(getCare->property("selected").toBool());
}

TEST_F(DashboardFixture, GreetingFollowsTheClockAtBuild) {
  struct Case {
    const char* now;
    const char* greeting;
  };
  // The pairs 11:59 / 12:00 and 16:59 / 17:00 fix the two changes of greeting, with the later
  // minute belonging to the new one. Midnight and 23:59 show that the evening ends with the day.
  const Case cases[] = {
      {"2025-03-05 00:00", "Good morning"},   {"2025-03-05 11:59", "Good morning"},
      {"2025-03-05 12:00", "Good afternoon"}, {"2025-03-05 16:59", "Good afternoon"},
      {"2025-03-05 17:00", "Good evening"},   {"2025-03-05 23:59", "Good evening"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    setNow(pstAt(c.now));
    openDashboard(1000);
    EXPECT_EQ(text("Greeting"), c.greeting);
    EXPECT_EQ(text("FirstName"), "Jordan");
    navigator->pop();
  }
  // The greeting changes only with a build: a dashboard left open keeps its text.
  setNow(pstAt("2025-03-05 11:59"));
  openDashboard(1000);
  setNow(pstAt("2025-03-05 12:00"));
  EXPECT_EQ(text("Greeting"), "Good morning");
  // Going from 1000 to 1300 crosses 1200, from medium to wide. That builds the page again, which
  // reads the clock now set to noon.
  resize(1300);
  EXPECT_EQ(text("Greeting"), "Good afternoon");
}

TEST_F(DashboardFixture, PatientWithoutFirstNameIsGreetedAsQuorin) {
  // Two forms of a missing name: no name object, and an object whose first name is null. In the
  // second, the whole name "X" and last name "X" must not be used instead.
  for (const Json& name : {Json(nullptr), Json{{"whole_name", "X"},
                                               {"first_name", nullptr},
                                               {"middle_name", nullptr},
                                               {"last_name", "X"},
                                               {"suffix", nullptr},
                                               {"credentials_abbr", nullptr}}}) {
    Json patient = samplePatientJson(Json::array());
    patient["name"] = name;
    setPatient(patient);
    openDashboard(1000);
    EXPECT_EQ(text("FirstName"), "Quorin") << name.dump();
    navigator->pop();
  }
}

TEST_F(DashboardFixture, AppointmentSelection) {
  struct Case {
    const char* name;
    Json appointments;
    QStringList types;  // the cards, in order; empty: the "No upcoming appointments" card
    QStringList days;
  };
  // In the first case the two visits of 5 March come first, sorted by time although the input has
  // them reversed, then the one of 8 March; those of 1 March and 20 March are left out. With
  // nothing but past visits, the newest three of four are shown, newest first, so June 2024 drops
  // out. A lone visit weeks ahead is still shown, and a null type reads "APPOINTMENT".
  const Case cases[] = {
      {"today first",
       Json::array({appointmentJson("up", "2025-03-08T10:30:00", "Upcoming visit"),
                    appointmentJson("late", "2025-03-05T15:00:00", "Afternoon visit"),
                    appointmentJson("early", "2025-03-05T09:00:00", "Morning visit"),
                    appointmentJson("recent", "2025-03-01T09:00:00", "Recent visit"),
                    appointmentJson("future", "2025-03-20T09:00:00", "Future visit")}),
       {"Morning visit", "Afternoon visit", "Upcoming visit"},
       {"05", "05", "08"}},
      {"none", Json::array(), {}, {}},
      {"only past",
       Json::array({appointmentJson("a", "2024-12-01T09:00:00", "Oldest"),
                    appointmentJson("b", "2025-02-01T09:00:00", "Newest"),
                    appointmentJson("c", "2025-01-15T09:00:00", "Middle"),
                    appointmentJson("d", "2024-06-01T09:00:00", "Older still")}),
       {"Newest", "Middle", "Oldest"},
       {"01", "15", "01"}},
      {"future only, one without a type",
       Json::array({appointmentJson("f", "2025-04-02T08:05:00", nullptr)}),
       {"APPOINTMENT"},
       {"02"}},
      {"undated ones are never shown", Json::array({appointmentJson("u", "", "Undated")}), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setPatient(samplePatientJson(c.appointments));
    openDashboard(1000);
    const QList<QWidget*> cards = all("DashboardAppointmentCard");
    QStringList types, days;
    for (QWidget* card : cards) {
      types << texts("AppointmentType", card);
      days << texts("AppointmentDay", card);
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(days, c.days);
    // The placeholder and the cards exclude each other: an empty selection shows the placeholder
    // even when the patient has appointments, as with the undated one.
    EXPECT_EQ(has("NoAppointmentsCard"), c.types.isEmpty());
    if (c.types.isEmpty()) {
      EXPECT_EQ(text("NoAppointmentsText"), "No upcoming appointments");
    }
    // The header reads "Appointments" without a count.
    QWidget* header = named("SectionHeader", "Appointments");
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->findChildren<CountBadge*>().isEmpty());
    navigator->pop();
  }
}

TEST_F(DashboardFixture, AppointmentTimesShowTheirWrittenWallClock) {
  // The back end writes "PST" wall-clock times with "Z": the date box shows the written
  // fields and converts nothing; a value without a zone is a wall-clock time too.
  setPatient(samplePatientJson(Json::array({appointmentJson("z", "2025-03-05T09:30:00.000Z", "Zoned"),
                                            appointmentJson("e", "2025-03-05T17:30:00Z", "Evening"),
                                            appointmentJson("w", "2025-03-05T13:05:00", "Wall clock")})));
  openDashboard(1000);
  const QList<QWidget*> cards = all("DashboardAppointmentCard");
  ASSERT_EQ(cards.size(), 3);
  // Keyed by type, so the checks do not depend on the order of the cards. A card without a type
  // label would land under an empty key and fail the lookups below instead of reading past the
  // list.
  QMap<QString, QStringList> shown;  // type: month, day, time
  for (QWidget* card : cards) {
    shown[texts("AppointmentType", card).value(0)] =
        texts("AppointmentMonth", card) + texts("AppointmentDay", card) + texts("AppointmentTime", card);
  }
  // Treating the "Z" as UTC and moving to Pacific standard time would show 1:30 AM here and 9:30
  // AM for the evening visit.
  EXPECT_EQ(shown.value("Zoned"), QStringList({"Mar", "05", "9:30 AM"}));
  EXPECT_EQ(shown.value("Evening"), QStringList({"Mar", "05", "5:30 PM"}));
  EXPECT_EQ(shown.value("Wall clock"), QStringList({"Mar", "05", "1:05 PM"}));
}

TEST(DashboardBadges, CountText) {
  // 99 is the last count written out; from 100 on the text stays "99+", so the badge's width is
  // bounded.
  const std::pair<int, const char*> cases[] = {{1, "1"},   {9, "9"},     {15, "15"},
                                               {99, "99"}, {100, "99+"}, {12345, "99+"}};
  for (const auto& [count, shown] : cases) EXPECT_EQ(countBadgeText(count), shown) << count;
}

TEST_F(DashboardFixture, QuickActionRowBadges) {
  openDashboard(1000);
  struct Case {
    const char* label;
    QString badge;  // empty: none
  };
  const Case cases[] = {{"Results", "15"}, {"Bill Pay", ""}, {"Messages", "99"}, {"Meds", ""}};
  const QList<QWidget*> buttons = all("QuickActionButton");
  ASSERT_EQ(buttons.size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(buttons[i]->accessibleName(), cases[i].label);
    const QList<CountBadge*> badges = buttons[i]->findChildren<CountBadge*>();
    // An action without a count must have no CountBadge object at all; a hidden or empty one would
    // fail too.
    EXPECT_EQ(badges.isEmpty(), cases[i].badge.isEmpty());
    if (!badges.isEmpty()) {
      EXPECT_EQ(badges.first()->text(), cases[i].badge);
    }
  }
  // Spread evenly over the row.
  EXPECT_LE(std::abs(buttons[0]->width() - buttons[3]->width()), 1);
}

TEST_F(DashboardFixture, ThingsToDoCardAndItsDismissal) {
  openDashboard(1000);
  QWidget* header = named("SectionHeader", "Things to do");
  ASSERT_TRUE(header);
  const QList<CountBadge*> count = header->findChildren<CountBadge*>();
  ASSERT_EQ(count.size(), 1);
  EXPECT_EQ(count.first()->text(), "1");
  EXPECT_EQ(text("ThingsToDoTitle"), "Referral: Colorectal Surgery");
  EXPECT_EQ(text("ThingsToDoProvider"), "To: Maren Quillby, MD");
  EXPECT_EQ(text("ThingsToDoPhone"), "555.010.0199");
  auto* decline = one<QAbstractButton>("DeclineReferralButton");
  auto* call = one<QAbstractButton>("CallToScheduleButton");
  ASSERT_TRUE(decline && call);
  EXPECT_EQ(decline->width(), call->width());
  EXPECT_TRUE(decline->isEnabled() && call->isEnabled());
  call->click();
  EXPECT_TRUE(has("ThingsToDoCard"));

  one<QAbstractButton>("DismissThingToDo")->click();
  // Gives changes queued by the click a turn of the event loop before the widgets are looked up
  // again.
  QCoreApplication::processEvents();
  EXPECT_FALSE(has("ThingsToDoCard"));
  EXPECT_FALSE(named("SectionHeader", "Things to do"));
  // Dismissal leaves a list that is present but empty, not an unset optional. That keeps
  // "dismissed" apart from "no value", and the rebuild below finds nothing to show.
  ASSERT_TRUE(dashboard->thingsToDo.has_value());
  EXPECT_TRUE(dashboard->thingsToDo->isEmpty());
  // It stays dismissed across builds.
  resize(1300);
  EXPECT_FALSE(has("ThingsToDoCard"));
}

TEST_F(DashboardFixture, WhatsNewCards) {
  Json document = builtInBrands();
  // The three cards cover a known icon name, an unknown one and a missing one; the last two fall
  // back to the same icon. The 400 letters have no space to break at, so the cut has to work
  // inside a word.
  corvaneBrand(document)["dashboard"]["whatsNewCards"] =
      Json::array({Json{{"icon", "family"}, {"title", "Family"}, {"description", std::string(400, 'w')}},
                   Json{{"icon", "unknown"}, {"title", "Other"}}, Json{{"description", "No icon, no title"}}});
  useBrands(document);
  openDashboard(1000);
  EXPECT_EQ(text("WhatsNewTitle"), "What's new for you");
  const QList<QWidget*> cards = all("WhatsNewCard");
  ASSERT_EQ(cards.size(), 3);
  const QStringList icons = {"family_restroom", "help_outline", "help_outline"};
  for (int i = 0; i < 3; ++i) {
    auto* icon = cards[i]->findChild<QLabel*>("WhatsNewIcon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(Icons::nameOf(icon), icons[i]) << i;
  }
  // A missing title still makes a label, with empty text: the expected list has one empty entry,
  // whereas a missing label would give an empty list.
  EXPECT_EQ(texts("WhatsNewCardTitle", cards[2]), QStringList{""});
  // The long description is cut to two lines ending in an ellipsis.
  auto* description = cards[0]->findChild<ClampedLabel*>("WhatsNewDescription");
  const QStringList lines = description->shownLines(description->width());
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
  EXPECT_LE(description->height(), description->heightForWidth(description->width()));

  // An empty list removes the heading along with the grid. The dashboard already open was built
  // from the earlier document, so it is popped and a new one opened.
  corvaneBrand(document)["dashboard"]["whatsNewCards"] = Json::array();
  useBrands(document);
  navigator->pop();
  openDashboard(1000);
  EXPECT_FALSE(has("WhatsNewTitle"));
  EXPECT_FALSE(has("WhatsNewGrid"));
}

TEST_F(DashboardFixture, HealthPlanBannerShowsThePictureOrTheTitle) {
  struct Case {
    const char* name;
    Json section;
    bool banner;
    bool picture;
    QString title;
  };
  // The title stands in for the picture when the file is missing or none is named, and "Health
  // Plan" stands in for a missing title. "enabled" has to be the boolean true; the string "yes"
  // does not count. An empty title in the table means that the banner's text is not checked.
  const Case cases[] = {
      {"built-in picture",
       Json{{"enabled", true}, {"title", "Plan"}, {"bannerImage", "assets/svg/corvane/health-plan-banner.svg"}}, true,
       true, ""},
      {"missing picture", Json{{"enabled", true}, {"title", "Plan"}, {"bannerImage", "assets/svg/none.svg"}}, true,
       false, "Plan"},
      {"no title", Json{{"enabled", true}}, true, false, "Health Plan"},
      {"not enabled", Json{{"enabled", "yes"}, {"title", "Plan"}}, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json document = builtInBrands();
    corvaneBrand(document)["dashboard"]["healthPlanSection"] = c.section;
    useBrands(document);
    openDashboard(1300);
    EXPECT_EQ(has("HealthPlanBanner"), c.banner);
    EXPECT_EQ(has("HealthPlanBannerImage"), c.picture);
    if (c.banner && !c.picture) {
      EXPECT_EQ(text("HealthPlanBannerTitle"), c.title);
    }
    // The same section of the brand feeds the banner and the card, so both appear or neither does.
    // Unlike the banner, the card shows its title even when there is a picture.
    EXPECT_EQ(has("HealthPlanCard"), c.banner);
    if (c.banner) {
      EXPECT_EQ(text("HealthPlanTitle"), c.section.value("title", "Health Plan").c_str());
    }
    navigator->pop();
  }
}

TEST_F(DashboardFixture, WithoutAnyBrandThePageKeepsItsFrame) {
  Json document = builtInBrands();
  // Just the brand with the id "corvane" is taken out; the other entries are copied over
  // unchanged. Without it the product name has to come from a default, while the logo and the
  // sections set by the brand are left out.
  Json others = Json::array();
  for (const Json& b : document.at("brands"))
    if (b.at("id") != "corvane") others.push_back(b);
  document["brands"] = others;
  useBrands(document);
  for (int width : {1000, 1400}) {
    SCOPED_TRACE(width);
    openDashboard(width);
    EXPECT_EQ(text("DashboardProductName"), "Corvane");
    EXPECT_FALSE(has("DashboardLogo"));
    EXPECT_FALSE(has("HealthPlanBanner"));
    EXPECT_FALSE(has("SideColumn"));
    EXPECT_FALSE(has("WhatsNewGrid"));
    EXPECT_FALSE(has("WeatherPanel"));
    EXPECT_TRUE(has("AppointmentsSection"));
    EXPECT_EQ(has("QuickActionsRow"), width < 1200);
    // Narrow windows keep the navigation in the drawer and wide ones in the sidebar; both must
    // hold eight entries even without the brand.
    EXPECT_EQ(all(width < 1200 ? "DrawerItem" : "SidebarItem").size(), 8);
    navigator->pop();
  }
}

TEST_F(DashboardFixture, AppBarShowsTheBrand) {
  openDashboard(1000);
  EXPECT_EQ(text("DashboardProductName"), "Corvane");
  auto* logo = one<SvgPicture>("DashboardLogo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->assetPath(), "assets/svg/corvane/logo.svg");
  EXPECT_TRUE(one("DashboardMailDot")) << "the mail button's dot is always shown";
  for (const char* name : {"DashboardPersonButton", "DashboardMailButton"}) {
    auto* button = one<QAbstractButton>(name);
    ASSERT_TRUE(button) << name;
    EXPECT_TRUE(button->isEnabled());
    button->click();  // nothing to open
  }
  // The page below and the dashboard itself make two, so an unchanged depth shows that neither
  // button opened a page.
  EXPECT_EQ(navigator->depth(), 2);
}

// Every icon the dashboard draws is one glyph of the icon font (a misspelt name would
// be drawn as its letters, overflowing its box).
TEST(DashboardIcons, NamesAreIconsOfTheFont) {
  // Without the font the widths below would be measured on a substitute and say nothing about the
  // icon names.
  ASSERT_TRUE(Icons::available()) << "the icon font is built into the resources";
  QStringList names = {"menu",           "person",        "mail_outline", "medical_services",
                       "calendar_today", "message",       "credit_card",  "feedback",
                       "settings",       "logout",        "close",        "phone",
                       "schedule",       "chevron_right", "assignment",   "email",
                       "search",         "wb_sunny",      "cloud",        "lightbulb",
                       "fingerprint"};
  // "other" is a name with no icon of its own, so the fallback icons of both mapping functions are
  // measured as well.
  for (const char* card : {"medication", "help", "research", "family", "other"}) names << whatsNewIconName(card);
  for (const char* entry : {"card", "medical", "pharmacy", "claims", "support", "other"})
    names << benefitIconName(entry);
  const QFontMetrics metrics(Icons::font(24));
  // At size 24 a single glyph fits within 30, while a name the font does not join into a glyph is
  // measured as the sum of its letters.
  for (const QString& name : names) EXPECT_LE(metrics.horizontalAdvance(name), 30) << name.toStdString();
}
