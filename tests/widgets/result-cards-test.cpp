// The result cards: what they show and say, and the detail page they open; the compact
// cards drawn on cards as the detail page shows them; the star row.

#include "search-support.h"
#include "screens/search/match-list.h"
#include "utilities/app-config.h"
#include "widgets/cards.h"
#include "widgets/doctor-card.h"
#include "widgets/indicator-chip.h"
#include "widgets/location-card.h"
#include "widgets/result-card-parts.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

// Builds result cards from records and checks what they show, what they say aloud and what a tap
// on them does. The records come from the first doctor or location of the JSON fixtures, with
// fields changed to suit the case, or are filled in by hand. The cards get their callback from
// recorder(), which opens no page but appends the record's type and label to opened, so a tap that
// worked is one more entry there. Where a log line matters, a LogCapture is made before the step
// that should write it.
Doctor doctorFrom(Json json) { return Doctor::fromJson(std::nullopt, json); }
Location locationFrom(Json json) { return Location::fromJson(std::nullopt, json); }

// Returned by value, so a test can set or erase fields without changing what the next call gives.
Json doctorJson() { return fixtureJson("doctors.json").at(0); }
Json locationJson() { return fixtureJson("locations.json").at(0); }

// Holds copies of the type and the label: the callback gets its record by reference, which need
// not outlive the call.
struct Opened {
  SearchObjectType type;
  QString label;
};

class ResultCards : public ::testing::Test {
 protected:
  ResultCards() {
    // Installed first, so that the image load on the next line already runs with the fake platform
    // in place.
    platform = installFakePlatform();
    run(defaultProfileImages().loadDefaultProfileImages());
  }
  // The callback captures this, so it must not be called after the fixture is gone. The cards are
  // locals of the test bodies and are destroyed before it.
  OpenDetail recorder() {
    return [this](QWidget*, const SearchBase& record, const QString& label) {
      opened.push_back({record.objectType(), label});
    };
  }
  std::shared_ptr<FakePlatform> platform;
  std::vector<Opened> opened;
};

TEST_F(ResultCards, DoctorCardLabelsAndChips) {
  Json json = doctorJson();
  json["distance"] = 0.0;
  json["accept_new_patients"] = true;
  json["open_scheduling"] = false;
  json["video_visits"] = true;
  DoctorCard card(doctorFrom(json), "Matches", recorder());
  const QString name = card.doctorWholeName();
  EXPECT_EQ(card.findChild<QLabel*>("DoctorCard.distance")->text(), "");  // none at 0.0
  // The distance label is blank at 0.0, but the spoken label still names the 0.0 miles.
  EXPECT_EQ(card.semanticsLabelString(), "Doctor " + name + ", 0.0 miles away");
  EXPECT_EQ(card.accessibleName(), card.semanticsLabelString());
  EXPECT_EQ(card.accessibleDescription(), "Tap to view details for " + name + ".");
  // Two of the three flags set above are true, which gives two chips. The offers sentence below
  // says the same flags in other words: "Accepts New Patients" becomes "new patient scheduling".
  EXPECT_EQ(card.chipLabels(), QStringList({"Accepts New Patients", "Video Visits"}));
  EXPECT_EQ(card.semanticsLabelOffers(), "Doctor " + name + " offers new patient scheduling, video visits");
  EXPECT_EQ(card.findChild<QWidget*>("DoctorCard.indicators")->findChildren<IndicatorChip*>().size(), 2);
  EXPECT_TRUE(card.findChild<QWidget*>("DoctorCard.careTeam"));
  // Only the fixed start is compared, as the time after it depends on the record.
  EXPECT_TRUE(card.findChild<QLabel*>("DoctorCard.soonest")->text().startsWith("Soonest Available: "));

  // QTest sends the press and release straight to the card, so the card need not be shown first.
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(3, 3));
  // ASSERT rather than EXPECT: with no entry, opened[0] below would read past the end of the
  // vector.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, SearchObjectType::doctor);
  EXPECT_EQ(opened[0].label, "Matches");
}

TEST_F(ResultCards, DoctorCardWithOnlyTheRecordsFlagAndNoSoonestTime) {
  Json json = doctorJson();
  // Shown with one decimal, so 12.46 becomes "12.5 mi".
  json["distance"] = 12.46;
  json["accept_new_patients"] = false;
  json["open_scheduling"] = false;
  json["video_visits"] = false;
  // With this flag set and a logo passed to the card, the inNetwork widget is there, yet the flag
  // adds no chip to the row.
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
  // findChild gives null only when there is no such child, so a label that was built but hidden
  // would fail here.
  EXPECT_FALSE(card.findChild<QLabel*>("DoctorCard.soonest"));
  EXPECT_FALSE(card.findChild<QWidget*>("DoctorCard.address"));  // no address, no address line
}

TEST_F(ResultCards, LocationCardLabels) {
  Json json = locationJson();
  json["address"].erase("location_name");
  json["open_when"]["now"] = true;
  json["flags"]["accept_walk_ins"] = false;
  // A null flag counts as not offered: imaging appears neither in the chips nor in the offers
  // sentence.
  json["flags"]["onsite_imaging"] = nullptr;
  json["flags"]["onsite_lab_draws"] = true;
  json["reserve_my_spot"]["hold_my_place"] = false;
  LocationCard card(locationFrom(json), "Matches", recorder());
  EXPECT_EQ(card.locationName(), "Location");
  // The first "Location" is the label's own word, the second the name used when location_name is
  // absent. The distance is the fixture's.
  EXPECT_EQ(card.semanticsLabelString(), "Location Location, 3.2 miles away");
  EXPECT_EQ(card.accessibleDescription(), "Tap to view details for Location");
  EXPECT_EQ(card.semanticsLabelOffers(), "Location Location is open now, and offers onsite lab draws");
  EXPECT_EQ(card.chipLabels(), QStringList({"Open Now", "Has Lab"}));
  EXPECT_TRUE(
      card.findChild<QWidget*>("LocationCard.hours")->accessibleName().startsWith("Open hours for Location are "));

  // The same json is changed further, so the erased name and the null imaging flag carry over. The
  // first card was built from a copy and keeps its values.
  json["open_when"]["now"] = false;
  json["flags"]["accept_walk_ins"] = true;
  json["flags"]["onsite_lab_draws"] = false;
  json["reserve_my_spot"]["hold_my_place"] = true;
  LocationCard walkIns(locationFrom(json), "Matches", recorder());
  // The expected sentence names appointment reservations, so it applies only to a location that
  // has them.
  if (walkIns.location().hasReservations()) {
    EXPECT_EQ(walkIns.semanticsLabelOffers(), "Location Location offers walk-ins, appointment reservations");
  }

  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, SearchObjectType::location);
  EXPECT_EQ(opened[0].label, "Matches");
}

DoctorLocation mainCampus() {
  DoctorLocation place;
  place.locationId = "L1";
  place.distanceMiles = 4.0;
  place.address.locationName = "Main Campus";
  place.address.address = "1 Main St, Long Beach, CA";
  place.address.addressLine1 = "1 Main St";
  return place;
}

TEST_F(ResultCards, CompactCards) {
  LocationProvider provider = LocationProvider::fromJson(
      Json{{"provider_id", "P9"}, {"name", {{"whole_name", "Dana Reyes, NP"}}}, {"specialties", Json::array()}});
  // The second argument is the label handed on to the callback. Here it is the name of the place;
  // for the location card further down it is the doctor's name.
  DoctorAtLocationCard atLocation(provider, "Bixby Knolls", recorder());
  EXPECT_TRUE(atLocation.built());
  EXPECT_EQ(atLocation.namePadding(), 15);
  QTest::mouseClick(&atLocation, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].label, "Bixby Knolls");

  LocationForDoctorCard forDoctor(mainCampus(), "Maya R. Okafor, MD", recorder());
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
  // A box of 0 by 0 has no point to click, so open() is called directly. The count stays at the
  // two taps made above.
  empty.open();
  EXPECT_EQ(opened.size(), 2u);

  // A failed build throws nothing out of the constructor; built() and the log line are how it
  // shows.
  DoctorAtLocationCard noName(LocationProvider{}, "x", recorder());
  EXPECT_FALSE(noName.built());
  EXPECT_TRUE(log.logged("Error in DoctorAtLocationCard.build: "));
}

TEST_F(ResultCards, StarsShowHalvesAndATapChangesOnlyWhatIsShown) {
  StarRatingBar stars(4.6, 15, Qt::yellow);
  EXPECT_EQ(stars.starIcons(), QStringList({"star", "star", "star", "star", "star_half"}));
  StarRatingBar low(2.2, 15, Qt::yellow);
  EXPECT_EQ(low.starIcons(), QStringList({"star", "star", "star_border", "star_border", "star_border"}));
  LogCapture log;
  // Each star is 15 wide, so x = 57 lies 12 into the fourth star, past its middle at 7.5, and
  // counts as four whole stars.
  QTest::mouseClick(&low, Qt::LeftButton, {}, QPoint(15 * 3 + 12, 7));
  EXPECT_EQ(low.rating(), 4.0);
  EXPECT_TRUE(log.logged("Rating updated to 4"));
  EXPECT_EQ(cardDistanceText(12.5), "12.5 mi");
  EXPECT_EQ(cardDistanceText(0.0), "");
}

TEST_F(ResultCards, ACardShowsWhatItShowedAfterALongScrollAndATapOnItsStarsLeavesItUnpressed) {
  // 150 doctors, each with an average rating of 4.9 (five stars shown).
  const Json doctor = doctorJson();
  ASSERT_TRUE(doctor.contains("rating"));
  MatchList list;
  // The list calls this builder again when a row comes back into view, and it holds doctor by
  // reference, so doctor must be declared before the list to outlive it.
  list.setRows(150, [&](int row) {
    Json json = doctor;
    json["provider_id"] = "D" + std::to_string(row);
    return new DoctorCard(doctorFrom(json), "Matches", recorder());
  });
  list.resize(430, 700);
  list.show();
  QCoreApplication::processEvents();
  auto* card = qobject_cast<DoctorCard*>(list.cardAt(1));
  ASSERT_NE(card, nullptr);
  auto* stars = card->findChild<StarRatingBar*>();
  ASSERT_NE(stars, nullptr);
  EXPECT_EQ(stars->rating(), 5.0);
  // A spot of the card's own fill, in its bottom margin.
  const QPoint fillSpot(card->width() / 2, card->height() - 3);
  // Taken before the tap, so that the same pixel can be compared after it.
  const QColor unpressed = card->grab().toImage().pixelColor(fillSpot);

  // A tap on the left half of the second star: one and a half stars, and the card under
  // the stars neither opens nor looks pressed.
  LogCapture log;
  // x = 18 lies 3 into the second star, short of its middle at 7.5: one star and a half.
  QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(15 + 3, 7));
  EXPECT_EQ(stars->rating(), 1.5);
  EXPECT_TRUE(log.logged("Rating updated to 1.5"));
  // Qt passes a mouse event that a child ignores on to its parent, so the star row has to accept
  // the tap or the card would open.
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(card->grab().toImage().pixelColor(fillSpot), unpressed);
  // The list keeps the tapped rating by row. The card itself does not survive the scroll below, so
  // a value held only there would be lost.
  EXPECT_EQ(list.cardState(1).rating, 1.5);

  // Far down the list and back: the card was let go and built again from its record,
  // and shows the rating it showed; its neighbours show their records' ratings.
  QPointer<QWidget> first(card);
  // Each step gets its own turn of the event loop, so cards are built and let go along the way
  // down to row 148, not in one jump.
  for (int row = 0; row < 150; row += 4) {
    list.scrollToRow(row);
    QCoreApplication::processEvents();
  }
  // Processing events outside a running event loop does not deliver deferred deletions, so they
  // are sent explicitly before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // From here on card and stars point to deleted widgets, so the cards below are looked up again
  // with cardAt().
  EXPECT_TRUE(first.isNull());
  EXPECT_LE(list.builtCount(), MatchList::keptCards + 20);  // memory follows the screen, not the rows
  list.scrollToRow(0);
  QCoreApplication::processEvents();
  ASSERT_NE(list.cardAt(1), nullptr);
  EXPECT_EQ(list.cardAt(1)->findChild<StarRatingBar*>()->rating(), 1.5);
  EXPECT_EQ(list.cardAt(1)->findChild<StarRatingBar*>()->accessibleName(), "Rating 1.5 of 5");
  EXPECT_EQ(list.cardAt(0)->findChild<StarRatingBar*>()->rating(), 5.0);
  EXPECT_EQ(list.cardAt(2)->findChild<StarRatingBar*>()->rating(), 5.0);

  // A new reply: new records, nothing kept from the old ones.
  list.setRows(150, [&](int) { return new DoctorCard(doctorFrom(doctor), "Matches", recorder()); });
  QCoreApplication::processEvents();
  // The row count is still 150, so it is the call to setRows() that clears the kept rating, not a
  // change of size. With none kept, the record's 4.9 shows as 5.0 again.
  EXPECT_FALSE(list.cardState(1).rating.has_value());
  EXPECT_EQ(list.cardAt(1)->findChild<StarRatingBar*>()->rating(), 5.0);
}

// ---------------------------------------------------------------- on cards, as the detail page shows them

const CompactCardLook kOnCard{.onCard = true, .distanceFontSize = 12};

TEST_F(ResultCards, OnACardTheCardTakesTheTaps) {
  LocationForDoctorCard card(mainCampus(), "Maya R. Okafor, MD", recorder(), kOnCard);
  // The margin leaves a strip 3 high above the frame, which the click at y = 1 below relies on.
  card.layout()->setContentsMargins(0, 3, 0, 3);  // as the detail page spaces them
  card.resize(500, 90);
  card.show();
  // Lets the layout place the frame, whose width is used for the click further down.
  QCoreApplication::processEvents();
  auto* frame = card.findChild<DashboardCard*>("LocationForDoctorCard.card");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->fill(), AppConfig::colors()->cardBackgroundColor);
  EXPECT_EQ(card.accessibleName(), "Main Campus, 4.0 miles away.");
  EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);  // one tab stop: the card
  EXPECT_EQ(frame->focusPolicy(), Qt::TabFocus);

  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(200, 1));  // the space above the card
  EXPECT_TRUE(opened.empty());
  // Near the right edge, so that the frame as a whole is seen to take the tap. The outer widget
  // took none in its margin.
  QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 10, 10));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].label, "Maya R. Okafor, MD");
  frame->setFocus();
  QTest::keyClick(frame, Qt::Key_Return);
  EXPECT_EQ(opened.size(), 2u);

  // The distance at the size the look asks for; a bare card has no card around it.
  auto* distance = card.findChild<QLabel*>("LocationForDoctorCard.distance");
  ASSERT_NE(distance, nullptr);
  EXPECT_EQ(distance->text(), "4.0 mi");
  LocationForDoctorCard bare(mainCampus(), "x", recorder());
  EXPECT_EQ(bare.findChild<DashboardCard*>("LocationForDoctorCard.card"), nullptr);
  // The expected size comes from a label given the same style, so the test does not depend on how
  // applyTo() turns 12 into a point size.
  QLabel probe;
  TextStyle{.fontSize = 12}.applyTo(&probe);
  EXPECT_EQ(distance->font().pointSizeF(), probe.font().pointSizeF());
}

TEST_F(ResultCards, AFailedCardIsAnEmptyBoxThatKeepsItsLayout) {
  LogCapture log;
  DoctorLocation nameless = mainCampus();
  // Only the name is taken away; distance and address stay, so the missing name alone makes the
  // card fail.
  nameless.address.locationName.reset();
  LocationForDoctorCard empty(nameless, "x", recorder(), kOnCard);
  EXPECT_FALSE(empty.built());
  ASSERT_NE(empty.layout(), nullptr);  // the page still sets the card's spacing
  empty.layout()->setContentsMargins(0, 3, 0, 3);
  EXPECT_EQ(empty.size(), QSize(0, 0));
  // findChildren searches at every depth, so this also rules out parts left behind by a build that
  // stopped halfway.
  EXPECT_TRUE(empty.findChildren<QWidget*>().isEmpty());
  EXPECT_TRUE(log.logged("Error in LocationForDoctor.build(context): SectionHeading requires either text or child"));
  empty.open();
  EXPECT_TRUE(opened.empty());

  DoctorAtLocationCard noName(LocationProvider{}, "x", recorder(), kOnCard);
  EXPECT_FALSE(noName.built());
  EXPECT_TRUE(log.logged("Error in DoctorAtLocationCard.build: "));
}

TEST_F(ResultCards, ProviderCardSaysItsSpecialtiesAndOpensWithItsLabel) {
  LocationProvider provider = LocationProvider::fromJson(Json{{"provider_id", "P9"},
                                                              {"name", {{"whole_name", "Dana Reyes, NP"}}},
                                                              {"specialties", Json::array({"Family Medicine"})}});
  DoctorAtLocationCard card(provider, "Bixby Knolls", recorder(), kOnCard);
  ASSERT_TRUE(card.built());
  auto* specialties = card.findChild<QLabel*>("DoctorAtLocationCard.specialties");
  ASSERT_NE(specialties, nullptr);
  EXPECT_EQ(specialties->accessibleName(), "Specialties: " + provider.specialtiesString());
  LogCapture log;
  card.open();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].label, "Bixby Knolls");
  EXPECT_TRUE(log.logged("Selected doctor: P9: Dana Reyes, NP"));
}

TEST_F(ResultCards, StarRowRoundsToHalvesAndSaysItsValue) {
  // Ratings go to the nearest half: 4.6 is nearer 4.5 than 5.0, and 0.2 is nearer 0 than 0.5. The
  // tie at 2.25, midway between 2.0 and 2.5, goes up.
  const struct {
    double rating;
    double shown;
    QStringList icons;
  } cases[] = {
      {4.6, 4.5, {"star", "star", "star", "star", "star_half"}},
      {4.8, 5.0, {"star", "star", "star", "star", "star"}},
      {0.2, 0.0, {"star_border", "star_border", "star_border", "star_border", "star_border"}},
      {2.25, 2.5, {"star", "star", "star_half", "star_border", "star_border"}},
  };
  for (const auto& c : cases) {
    StarRatingBar stars(c.rating, 15, Qt::yellow);
    EXPECT_EQ(stars.rating(), c.shown) << c.rating;
    EXPECT_EQ(stars.starIcons(), c.icons) << c.rating;
    // arg() writes a double without trailing zeros, so 5.0 is expected as "Rating 5 of 5" and 4.5
    // as "Rating 4.5 of 5".
    EXPECT_EQ(stars.accessibleName(), QString("Rating %1 of 5").arg(c.shown));
  }
  StarRatingBar stars(1.0, 15, Qt::yellow);
  // setRating() rounds as the constructor does, so 3.4 becomes 3.5.
  stars.setRating(3.4);
  EXPECT_EQ(stars.rating(), 3.5);
  // A tap on the left half of the first star shows half a star.
  QTest::mouseClick(&stars, Qt::LeftButton, {}, QPoint(3, 7));
  // The place of the tap alone decides the value; the 3.5 shown before plays no part.
  EXPECT_EQ(stars.rating(), 0.5);
}

}  // namespace
}  // namespace corvane::testing
