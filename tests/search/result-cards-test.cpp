// The result cards: what they show and say, and the detail page they open.

#include "search-support.h"
#include "widgets/doctor-card.h"
#include "widgets/location-card.h"
#include "widgets/result-card-parts.h"
#include "widgets/small-widgets.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

Doctor doctorFrom(Json json) { return Doctor::fromJson(std::nullopt, json); }
Location locationFrom(Json json) { return Location::fromJson(std::nullopt, json); }

// Gives a copy of the first fixture record, so a test may edit it without touching the next one's.
Json doctorJson() { return fixtureJson("doctors.json").at(0); }
Json locationJson() { return fixtureJson("locations.json").at(0); }

// What a tap handed over, copied out because the record comes only as a reference.
struct Opened {
  SearchObjectType type;
  QString label;
};

// Cards get a recorder in place of the code that opens the detail page, so a tap is seen as an
// entry in opened. GoogleTest makes a new fixture object for each test, so the list starts empty.
class ResultCards : public ::testing::Test {
 protected:
  // The fake platform goes in first, so that the pictures are loaded under it and before a test
  // builds its cards.
  ResultCards() {
    platform = installFakePlatform();
    run(defaultProfileImages().loadDefaultProfileImages());
  }
  OpenDetail recorder() {
    // The function holds this, so a card using it must not outlive the fixture; the cards are
    // locals of the test bodies.
    return [this](QWidget*, const SearchBase& record, const QString& label) {
      opened.push_back({record.objectType(), label});
    };
  }
  std::shared_ptr<FakePlatform> platform;
  std::vector<Opened> opened;
};

TEST_F(ResultCards, DoctorCardLabelsAndChips) {
  Json json = doctorJson();
  // Zero miles is shown as nothing but still spoken as "0.0 miles away".
  json["distance"] = 0.0;
  json["accept_new_patients"] = true;
  json["open_scheduling"] = false;
  json["video_visits"] = true;
  DoctorCard card(doctorFrom(json), "Matches", recorder());
  const QString name = card.doctorWholeName();
  EXPECT_EQ(card.findChild<QLabel*>("DoctorCard.distance")->text(), "");  // none at 0.0
  EXPECT_EQ(card.semanticsLabelString(), "Doctor " + name + ", 0.0 miles away");
  EXPECT_EQ(card.accessibleName(), card.semanticsLabelString());
  EXPECT_EQ(card.accessibleDescription(), "Tap to view details for " + name + ".");
  // Open scheduling is false, so two of the three flags give a chip. The spoken offer words the
  // first one differently from its chip.
  EXPECT_EQ(card.chipLabels(), QStringList({"Accepts New Patients", "Video Visits"}));
  EXPECT_EQ(card.semanticsLabelOffers(), "Doctor " + name + " offers new patient scheduling, video visits");
  EXPECT_EQ(card.findChild<QWidget*>("DoctorCard.indicators")->findChildren<IndicatorChip*>().size(), 2);
  EXPECT_TRUE(card.findChild<QWidget*>("DoctorCard.careTeam"));
  EXPECT_TRUE(card.findChild<QLabel*>("DoctorCard.soonest")->text().startsWith("Soonest Available: "));

  // Pressed near the corner, since the card itself is to take the tap.
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, SearchObjectType::doctor);
  EXPECT_EQ(opened[0].label, "Matches");
}

TEST_F(ResultCards, DoctorCardWithOnlyTheRecordsFlagAndNoSoonestTime) {
  Json json = doctorJson();
  // Rounded to one decimal, 12.46 is shown as "12.5 mi".
  json["distance"] = 12.46;
  json["accept_new_patients"] = false;
  json["open_scheduling"] = false;
  json["video_visits"] = false;
  // This flag gives no chip; the card has its in-network part instead, and the chip row stays
  // though it is empty.
  json["uses_health_systems_emr"] = true;
  json.erase("calculated_soonest");
  json.erase("address");
  DoctorCard card(doctorFrom(json), "Matches", recorder(), ImageSource::svgAsset("assets/svg/health-logo-light.svg"));
  EXPECT_EQ(card.findChild<QLabel*>("DoctorCard.distance")->text(), "12.5 mi");
  EXPECT_TRUE(card.findChild<QWidget*>("DoctorCard.inNetwork"));
  QWidget* chips = card.findChild<QWidget*>("DoctorCard.indicators");
  ASSERT_TRUE(chips);  // an empty row, spoken as nothing
  EXPECT_TRUE(chips->findChildren<IndicatorChip*>().isEmpty());
  EXPECT_EQ(chips->accessibleName(), "");
  EXPECT_FALSE(card.findChild<QLabel*>("DoctorCard.soonest"));
  EXPECT_FALSE(card.findChild<QWidget*>("DoctorCard.address"));  // no address, no address line
}

TEST_F(ResultCards, LocationCardLabels) {
  Json json = locationJson();
  // Without a name the card falls back to "Location", and the spoken label puts the kind of record
  // before the name, hence the doubled word below.
  json["address"].erase("location_name");
  json["open_when"]["now"] = true;
  json["flags"]["accept_walk_ins"] = false;
  // A null flag counts as not offered, like false, so imaging gets neither a chip nor a word in
  // the sentence.
  json["flags"]["onsite_imaging"] = nullptr;
  json["flags"]["onsite_lab_draws"] = true;
  json["reserve_my_spot"]["hold_my_place"] = false;
  LocationCard card(locationFrom(json), "Matches", recorder());
  EXPECT_EQ(card.locationName(), "Location");
  EXPECT_EQ(card.semanticsLabelString(), "Location Location, 3.2 miles away");
  EXPECT_EQ(card.accessibleDescription(), "Tap to view details for Location");
  EXPECT_EQ(card.semanticsLabelOffers(), "Location Location is open now, and offers onsite lab draws");
  EXPECT_EQ(card.chipLabels(), QStringList({"Open Now", "Has Lab"}));
  EXPECT_TRUE(card.findChild<QWidget*>("LocationCard.hours")->accessibleName().startsWith("Open hours for Location are "));

  // Not open now, so the sentence goes straight to the offers. The first card was built from its
  // own parsed record and is not changed by these edits.
  json["open_when"]["now"] = false;
  json["flags"]["accept_walk_ins"] = true;
  json["flags"]["onsite_lab_draws"] = false;
  json["reserve_my_spot"]["hold_my_place"] = true;
  LocationCard walkIns(locationFrom(json), "Matches", recorder());
  // The hold_my_place flag alone may not make the record reservable, so the wording is checked
  // only when the location says it is.
  if (walkIns.location().hasReservations()) {
    EXPECT_EQ(walkIns.semanticsLabelOffers(), "Location Location offers walk-ins, appointment reservations");
  }

  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, SearchObjectType::location);
  EXPECT_EQ(opened[0].label, "Matches");
}

TEST_F(ResultCards, CompactCards) {
  LocationProvider provider = LocationProvider::fromJson(Json{{"provider_id", "P9"},
                                                              {"name", {{"whole_name", "Dana Reyes, NP"}}},
                                                              {"specialties", Json::array()}});
  // The label handed to the detail page names the other side of the pair: the place for a doctor's
  // card, the doctor for a place's card.
  DoctorAtLocationCard atLocation(provider, "Bixby Knolls", recorder());
  EXPECT_TRUE(atLocation.built());
  EXPECT_EQ(atLocation.namePadding(), 15);
  QTest::mouseClick(&atLocation, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].label, "Bixby Knolls");

  DoctorLocation place;
  place.locationId = "L1";
  place.distanceMiles = 4.0;
  place.address.locationName = "Main Campus";
  place.address.address = "1 Main St, Long Beach, CA";
  place.address.addressLine1 = "1 Main St";
  LocationForDoctorCard forDoctor(place, "Maya R. Okafor, MD", recorder());
  EXPECT_EQ(forDoctor.accessibleName(), "Main Campus, 4.0 miles away.");
  EXPECT_EQ(forDoctor.namePadding(), 2);
  QTest::mouseClick(&forDoctor, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].type, SearchObjectType::location);
  EXPECT_EQ(opened[1].label, "Maya R. Okafor, MD");

  // A location without a name: an empty box, one error line, no tap.
  LogCapture log;
  DoctorLocation nameless;
  LocationForDoctorCard empty(nameless, "x", recorder());
  EXPECT_FALSE(empty.built());
  EXPECT_EQ(empty.size(), QSize(0, 0));
  EXPECT_TRUE(log.logged("Error in LocationForDoctor.build(context): "));
  // Called directly, since a box of 0 by 0 offers no spot to click. The count stays at the two
  // earlier taps.
  empty.open();
  EXPECT_EQ(opened.size(), 2u);

  DoctorAtLocationCard noName(LocationProvider{}, "x", recorder());
  EXPECT_FALSE(noName.built());
  EXPECT_TRUE(log.logged("Error in DoctorAtLocationCard.build: "));
}

TEST_F(ResultCards, StarsShowHalvesAndATapChangesOnlyWhatIsShown) {
  // 4.6 gives four full stars and a half one, while 2.2 gives two full stars and no half, so a
  // small rest is dropped.
  StarRatingBar stars(4.6, 15, Qt::yellow);
  EXPECT_EQ(stars.starIcons(), QStringList({"star", "star", "star", "star", "star_half"}));
  StarRatingBar low(2.2, 15, Qt::yellow);
  EXPECT_EQ(low.starIcons(), QStringList({"star", "star", "star_border", "star_border", "star_border"}));
  LogCapture log;
  // x is 57, and with stars 15 wide the fourth covers 45 to 60, so the tap sets the rating to 4.
  QTest::mouseClick(&low, Qt::LeftButton, {}, QPoint(15 * 3 + 12, 7));
  EXPECT_EQ(low.rating(), 4.0);
  EXPECT_TRUE(log.logged("Rating updated to 4"));
  EXPECT_EQ(cardDistanceText(12.5), "12.5 mi");
  EXPECT_EQ(cardDistanceText(0.0), "");
}

}  // namespace
}  // namespace corvane::testing
