// The detail page's heading and sections by record kind, from the directory fixtures
// and from records with parts missing; the ways back.

#include "detail-fixture.h"

#include "screens/detail/detail-cards.h"
#include "widgets/avatars.h"
#include "widgets/doctor-card.h"
#include "widgets/indicator-chip.h"
#include "widgets/location-card.h"
#include "widgets/clickable-contact-info.h"
#include "widgets/section-headings.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using namespace corvane::testing;

namespace {

QString labelText(QWidget* root, const QString& objectName) {
  auto* label = root->findChild<QLabel*>(objectName);
  return label ? label->text() : QStringLiteral("<none>");
}

// The search goes through the whole subtree and does not look at visibility, so an empty list
// means that no chip was built under the root, not merely that none is shown.
QStringList chipLabels(QWidget* root) {
  QStringList labels;
  for (IndicatorChip* chip : root->findChildren<IndicatorChip*>()) labels << chip->label;
  return labels;
}

// Sends a real press and release near the left edge, halfway down, so the click takes the same
// path through the widget's event handling as a user's. The widget must exist, because its height
// is read here.
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2)); }

}  // namespace

// The list comparisons are sensitive to order, so a section that is shown in the wrong place fails
// here as surely as one that is missing.
TEST_F(DetailFixture, DoctorShowsItsSectionsInOrder) {
  SearchDetail* page = open(detailReply(doctorDetail("P2001")));
  EXPECT_TRUE(page->isDoctor());
  EXPECT_EQ(page->id(), "P2001");
  EXPECT_EQ(page->itemTypeDisplayName(), "Doctor");
  EXPECT_EQ(shownSections(page),
            QStringList({"body.doctor.scheduling", "body.doctor.specialties", "body.doctor.locations",
                         "body.doctor.insurances", "body.doctor.agesTreated", "body.doctor.education"}));
  // Labels of sections 1, 4, 5 and 6 come from the doctors' search options.
  EXPECT_EQ(headerLabels(page), QStringList({"Scheduling", "2 specialties", "1 practicing location",
                                             "Insurance Accepted", "Ages Treated", "Education"}));
  EXPECT_EQ(labelText(page, "appBar.title"), "Maya R. Okafor, MD");
  EXPECT_EQ(labelText(page, "nameHeading.idText"), "P2001");
  EXPECT_EQ(labelText(page, "ReturnLabel"), "Return to Matches");
  EXPECT_EQ(labelText(page, "body.headingInfo.distance"), "3.2 mi");
  ASSERT_NE(find(page, "StarRatingBar"), nullptr);
  // The cast does no check of its own; the ASSERT before it keeps a missing rating bar from being
  // dereferenced.
  EXPECT_EQ(static_cast<StarRatingBar*>(find(page, "StarRatingBar"))->starIcons(),
            QStringList({"star", "star", "star", "star", "star"}));
  EXPECT_NE(find(page, "ClickToSchedule"), nullptr);
  EXPECT_NE(find(page, "body.headingInfo.data.bioLink"), nullptr);
  EXPECT_NE(page->findChild<ClickableContactInfo*>(), nullptr);
  EXPECT_EQ(chipLabels(page), QStringList());  // doctors have no chip row
  EXPECT_EQ(page->findChildren<LocationForDoctorCard*>().size(), 1);
  EXPECT_TRUE(page->findChildren<QWidget*>("RenderError").isEmpty());
  EXPECT_EQ(page->findChild<SectionHeading*>("body.headingInfo.primaryLocationName")->text,
            "Tallowmere Medical Group - Bixby Knolls");
}

TEST_F(DetailFixture, LocationShowsChipsHoursServicesAndProviders) {
  SearchDetail* page = open(detailReply(locationDetail("L1001")));
  EXPECT_TRUE(page->isLocation());
  EXPECT_EQ(page->itemTypeDisplayName(), "Location");
  EXPECT_EQ(shownSections(page),
            QStringList({"body.location.hours", "body.location.services", "body.location.providers"}));
  EXPECT_EQ(headerLabels(page),
            QStringList({"Open Hours", "Services at this location", "4 Providers at this location"}));
  // One card per provider, which has to agree with the "4 Providers" in the header label above.
  EXPECT_EQ(page->findChildren<DoctorAtLocationCard*>().size(), 4);
  EXPECT_EQ(page->findChild<SectionHeading*>("body.headingInfo.primaryLocationName")->text, "Address");
  EXPECT_EQ(find(page, "ClickToSchedule"), nullptr);
  EXPECT_EQ(find(page, "CallToSchedule"), nullptr);
  EXPECT_FALSE(chipLabels(page).isEmpty());
  EXPECT_EQ(page->findChildren<QWidget*>("OpenHoursItem").size(), 2);
  EXPECT_EQ(labelText(page, "OpenNowLegend"), "Open Now");
}

// Each case builds its reply only when its turn comes and looks for one label among all the
// headers shown. An empty semanticLabel means the spoken name is not checked, not that there is
// none.
TEST_F(DetailFixture, HeaderLabelsFollowTheCounts) {
  struct Case {
    const char* name;
    std::function<Json()> reply;
    QString header;
    QString semanticLabel;
  };
  auto doctorWith = [](Json specialties, int locations) {
    Json d = doctorDetail("P2002");
    d["specialties"] = specialties;
    // The first location is copied before the array is emptied, to serve as the pattern for the
    // new entries. Each copy gets an ID of its own, so two locations become L90 and L91 and are
    // not the same place twice.
    Json one = d["locations"][0];
    d["locations"] = Json::array();
    for (int i = 0; i < locations; ++i) {
      one["location_id"] = "L9" + std::to_string(i);
      d["locations"].push_back(one);
    }
    return detailReply(d);
  };
  auto locationWith = [](int providers) {
    Json l = locationDetail("L1001");
    Json one = l["providers"][0];
    l["providers"] = Json::array();
    // The same provider is repeated with its ID unchanged. "4 Providers" is still expected for
    // four such entries, so the header counts entries and not distinct providers.
    for (int i = 0; i < providers; ++i) l["providers"].push_back(one);
    return detailReply(l);
  };
  const Case cases[] = {
      {"one specialty", [&] { return doctorWith({"Cardiology"}, 1); }, "Specialty",
       "Specialties for Daniel Nguyen, MD, FACC"},
      {"three specialties",
       [&] {
         return doctorWith({"A", "B", "C"}, 1);
       },
       "3 specialties",
       {}},
      {"one location", [&] { return doctorWith({"A"}, 1); }, "1 practicing location",
       "Daniel Nguyen, MD, FACC, practices at 1 location"},
      {"two locations", [&] { return doctorWith({"A"}, 2); }, "2 practicing locations",
       "Daniel Nguyen, MD, FACC, practices at 2 locations"},
      {"one provider", [&] { return locationWith(1); }, "1 Provider at this location", {}},
      {"four providers", [&] { return locationWith(4); }, "4 Providers at this location", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchDetail* page = open(c.reply());
    EXPECT_TRUE(headerLabels(page).contains(c.header)) << headerLabels(page).join(" | ").toStdString();
    if (!c.semanticLabel.isEmpty()) {
      // The spoken label may sit on any heading of the page, so one match among them is enough.
      bool spoken = false;
      for (SectionHeading* heading : page->findChildren<SectionHeading*>())
        spoken = spoken || heading->accessibleName() == c.semanticLabel;
      EXPECT_TRUE(spoken) << c.semanticLabel.toStdString();
    }
    // Takes the page off again so that the next case starts from the same stack.
    navigator->pop();
  }
}

// Open scheduling decides first: with it set, the button is ClickToSchedule whether or not new
// patients are accepted. Only without it does accept_new_patients matter, giving CallToSchedule
// when true and no scheduling section at all when false.
TEST_F(DetailFixture, SchedulingButtonByFlags) {
  struct Case {
    bool openScheduling;
    bool acceptNewPatients;
    const char* button;  // nullptr: no scheduling section
  };
  const Case cases[] = {{true, true, "ClickToSchedule"},
                        {true, false, "ClickToSchedule"},
                        {false, true, "CallToSchedule"},
                        {false, false, nullptr}};
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so the case without a button is traced
    // as "none".
    SCOPED_TRACE(std::string(c.button ? c.button : "none"));
    Json d = doctorDetail("P2001");
    d["flags"]["open_scheduling"] = c.openScheduling;
    d["flags"]["accept_new_patients"] = c.acceptNewPatients;
    SearchDetail* page = open(detailReply(d));
    EXPECT_EQ(shownSections(page).contains("body.doctor.scheduling"), c.button != nullptr);
    if (c.button) {
      auto* button = page->findChild<QPushButton*>(c.button);
      ASSERT_NE(button, nullptr);
      // Turning one side into a QString makes this compare the text and not two pointers. The
      // other kind of button must be absent, so the two never show together.
      EXPECT_EQ(find(page, c.button == QString("ClickToSchedule") ? "CallToSchedule" : "ClickToSchedule"), nullptr);
      if (QString(c.button) == "CallToSchedule") {
        // The capture starts after the page was built, so the single entry expected is the one
        // from the press. Calling to schedule writes that line and opens no page, hence the
        // unchanged depth.
        LogCapture log;
        const int depth = navigator->depth();
        button->click();
        EXPECT_EQ(log.entries.size(), 1);
        EXPECT_TRUE(log.logged("pressed"));
        EXPECT_EQ(navigator->depth(), depth);
      }
    }
    navigator->pop();
  }
}

TEST_F(DetailFixture, HeadingRowsWithMissingData) {
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    bool addressBlock;
    QString addressHeading;
    bool contacts;
    bool bioLink;
    bool stars;
    QString distance;
  };
  // Some near neighbours differ on purpose. Null attributes remove the biography link, but an
  // empty biography string keeps it. A distance of 0 leaves its label empty, while 7 is written
  // with one decimal as "7.0 mi".
  const Case cases[] = {
      {"complete", [](Json&) {}, true, "Tallowmere Medical Group - Bixby Knolls", true, true, true, "3.2 mi"},
      {"no locations",
       [](Json& d) {
         // Contact details are cleared together with the locations, and both the address block and
         // the contact rows are expected to go. The rating, biography link and distance do not
         // depend on them.
         d["locations"] = Json::array();
         d["contact_info"] = nullptr;
       },
       false,
       {},
       false,
       true,
       true,
       "3.2 mi"},
      {"address without a location name", [](Json& d) { d["locations"][0]["address"]["location_name"] = nullptr; },
       true, "Address", true, true, true, "3.2 mi"},
      {"no attributes", [](Json& d) { d["attributes"] = nullptr; }, true, "Tallowmere Medical Group - Bixby Knolls",
       true, false, true, "3.2 mi"},
      {"empty biography", [](Json& d) { d["attributes"]["bio_html"] = ""; }, true,
       "Tallowmere Medical Group - Bixby Knolls", true, true, true, "3.2 mi"},
      {"rating without average",
       [](Json& d) {
         // A count of 3 without an average is not enough to draw stars.
         d["rating"] = Json{{"average", nullptr}, {"count", 3}};
       },
       true, "Tallowmere Medical Group - Bixby Knolls", true, true, false, "3.2 mi"},
      {"distance 0", [](Json& d) { d["distance"] = 0; }, true, "Tallowmere Medical Group - Bixby Knolls", true, true,
       true, ""},
      {"distance 7", [](Json& d) { d["distance"] = 7; }, true, "Tallowmere Medical Group - Bixby Knolls", true, true,
       true, "7.0 mi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json d = doctorDetail("P2001");
    c.edit(d);
    SearchDetail* page = open(detailReply(d));
    // Comparing presence with the expected flag checks both directions: a row that should be gone
    // fails just as a row that should be there.
    EXPECT_EQ(find(page, "body.headingInfo.data.address") != nullptr, c.addressBlock);
    if (c.addressBlock) {
      EXPECT_EQ(page->findChild<SectionHeading*>("body.headingInfo.primaryLocationName")->text, c.addressHeading);
    }
    EXPECT_EQ(find(page, "body.headingInfo.data.contactInfo") != nullptr, c.contacts);
    EXPECT_EQ(find(page, "body.headingInfo.data.bioLink") != nullptr, c.bioLink);
    EXPECT_EQ(find(page, "StarRatingBar") != nullptr, c.stars);
    EXPECT_EQ(labelText(page, "body.headingInfo.distance"), c.distance);
    EXPECT_TRUE(page->findChildren<QWidget*>("RenderError").isEmpty());
    navigator->pop();
  }
}

TEST_F(DetailFixture, RecordsWithPartsMissingShowWhatTheyHave) {
  Json bare = doctorDetail("P2004");
  bare["locations"] = Json::array();
  bare["education"] = Json::array();
  bare["insurances"] = Json::array({"", "  "});  // nothing to show is no section
  // Null stands here where the lines above use empty arrays; both must lead to no section and no
  // render error.
  bare["specialties"] = nullptr;
  bare["urls"] = nullptr;
  bare["flags"] = nullptr;
  bare["unknown_key"] = Json{{"nested", Json::array({1, 2})}};
  SearchDetail* doctor = open(detailReply(bare));
  EXPECT_TRUE(shownSections(doctor).isEmpty()) << shownSections(doctor).join(",").toStdString();
  EXPECT_TRUE(headerLabels(doctor).isEmpty());
  EXPECT_TRUE(doctor->findChildren<QWidget*>("RenderError").isEmpty());
  EXPECT_NE(doctor->findChild<SquareAvatar*>(), nullptr);

  Json location = locationDetail("L1003");
  // An hours entry that has a service name but a null description is not enough to show the hours
  // section.
  location["provider_location_hours"] = Json::array({Json{{"service_type_name", "Clinic"}, {"description", nullptr}}});
  location["providers"] = Json::array();
  location["services"] = Json::array();
  location["open_when"]["now"] = false;
  location["flags"] = Json{{"accept_walk_ins", nullptr}};
  location["reserve_my_spot"] = Json{{"hold_my_place", false}, {"clockwise_id", nullptr}};
  SearchDetail* page = open(detailReply(location));
  EXPECT_TRUE(shownSections(page).isEmpty()) << shownSections(page).join(",").toStdString();
  EXPECT_EQ(find(page, "body.location.chips"), nullptr);  // no chip condition holds
  EXPECT_TRUE(page->findChildren<QWidget*>("RenderError").isEmpty());
}

// The opener sits at depth 2, so the two pages make 4, going back leaves 3 and the third page
// makes 4 again. Closing then drops the whole stack down to the dashboard at depth 1, where the
// return bar takes off just one page.
TEST_F(DetailFixture, ReturnBarGoesBackAndCloseGoesToTheDashboard) {
  SearchDetail* first = open(detailReply(doctorDetail("P2001")));
  SearchDetail* second = open(detailReply(locationDetail("L1001")), "Maya R. Okafor, MD");
  EXPECT_EQ(labelText(second, "ReturnLabel"), "Return to Maya R. Okafor, MD");
  click(find(second, "appBar.bottom"));
  QCoreApplication::processEvents();
  EXPECT_EQ(navigator->top(), first);

  open(detailReply(locationDetail("L1002")));
  EXPECT_EQ(navigator->depth(), 4);
  find<QToolButton>(topDetail(), "CloseButton")->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(navigator->topName(), routes::patientDashboard);
  EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(DetailFixture, SearchOptionsMissingFailsTheWholePage) {
  // Forgetting the patient also drops the search options that the section labels are read from. It
  // has to happen before the page is opened, and the log capture must start before then too, since
  // the error is logged while the page is built.
  webContext().forgetPatient();
  LogCapture log;
  SearchDetail* page = open(detailReply(doctorDetail("P2001")));
  auto* error = page->findChild<QLabel*>("RenderError");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), "Render error for searchDetail, message Search options not loaded");
  EXPECT_TRUE(log.logged("Error building SearchDetail: Search options not loaded"));
}
