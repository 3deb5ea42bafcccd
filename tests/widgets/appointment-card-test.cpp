// The appointment card: width classes and picture sizes at their boundaries, the
// layout each class builds, the follow-up buttons, the taps that open detail pages,
// and cards for appointments that lack parts.

#include "components-fixture.h"

#include "models/search-base-model.h"
#include "widgets/appointment-card.h"
#include "widgets/avatars.h"
#include "widgets/clickable-contact-info.h"
#include "widgets/cards.h"

#include <QPushButton>
#include <QTest>

using namespace corvane;
using namespace corvane::testing;

// The upper bound of a class belongs to it: 480 is still narrow and 481 is the next class, and the
// same holds at 560, 700 and 850. The cases take both sides of each bound, so a bound moved by
// one, or a "less than" swapped for a "less or equal", shows up here.
TEST(CardSize, WidthClassesAtTheirBoundaries) {
  const std::pair<double, AppointmentCardSize> cases[] = {
      {320, AppointmentCardSize::narrow},
      {480, AppointmentCardSize::narrow},
      {481, AppointmentCardSize::normalCondensed},
      {560, AppointmentCardSize::normalCondensed},
      {561, AppointmentCardSize::normal},
      {700, AppointmentCardSize::normal},
      {701, AppointmentCardSize::wide},
      {850, AppointmentCardSize::wide},
      {851, AppointmentCardSize::ultraWide},
      {2400, AppointmentCardSize::ultraWide},
  };
  for (const auto& [width, size] : cases) EXPECT_EQ(CardSize(width).size, size) << width;
  EXPECT_EQ(toString(CardSize(720).size), "AppointmentCardSize.wide");
  // Compared by its start alone, so the list after maxSizes can change without touching this test.
  EXPECT_TRUE(CardSize(720).toString().startsWith("CardSize: AppointmentCardSize.wide, width: 720, maxSizes: {"));
}

// The side does not simply grow with the width: 800 gives 120, while 975, already in the ultra
// wide class, falls back to 84 before 1100 reaches 112 again. Code that places pictures must ask
// for the side and not assume that a wider card has a larger one. The narrow class answers 0,
// which means no picture.
TEST(CardSize, PictureSides) {
  const std::pair<double, double> cases[] = {
      {400, 0}, {520, 84}, {560, 112}, {600, 112}, {700, 112}, {800, 120}, {975, 84}, {1100, 112}, {1600, 112},
  };
  for (const auto& [width, side] : cases) EXPECT_DOUBLE_EQ(CardSize(width).pictureSide(), side) << width;
  EXPECT_DOUBLE_EQ(CardSize(481).avatarSize(), 70.875);
}

namespace {

// Builds a card from JSON, puts it in a window of the wanted width and keeps a record of the
// detail pages its taps ask for. A test reads that record instead of navigating anywhere.
class CardFixture : public ComponentsFixture {
 protected:
  AppointmentCard* card(const Json& json, double width, OpenDetail open = nullptr) {
    // Without a handler of its own the card gets the recorder, so a tap in a test ends up in the
    // opened list.
    auto* c = new AppointmentCard(appointmentFrom(json), width, open ? open : recorder());
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(c);
    // The stretch takes the spare height of the 700 pixel window, so the card is not pulled taller
    // than its content needs.
    layout->addStretch(1);
    window(holder, static_cast<int>(width), 700);
    return c;
  }

  // The handler receives the base type, so the casts find out which kind of record was opened. A
  // doctor P-a opened with the label Appointments becomes "doctor P-a Appointments"; a record of
  // neither kind adds no line. The lambda holds the fixture by pointer and must not outlive it.
  OpenDetail recorder() {
    return [this](QWidget*, const SearchBase& record, const QString& label) {
      if (const auto* doctor = dynamic_cast<const Doctor*>(&record))
        opened << "doctor " + doctor->providerId + " " + label;
      if (const auto* location = dynamic_cast<const Location*>(&record))
        opened << "location " + location->locationId + " " + label;
    };
  }

  // The assertion returns from this helper alone: a missing widget fails the test, but the calling
  // test goes on with its next line.
  static void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // The point is given because QTest clicks the centre by default, where a child widget may lie.
    // Near the corner the click is meant for the part itself.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2));
  }

  // Filled in the order of the taps, across all cards of one test; clear it before checking a
  // later group of taps.
  QStringList opened;
};

}  // namespace

TEST_F(CardFixture, EachWidthClassBuildsItsLayout) {
  const std::pair<double, const char*> cases[] = {
      {480, "AppointmentCard.detail.narrow"},    {481, "AppointmentCard.detail.normalCondensed"},
      {561, "AppointmentCard.detail.normal"},    {701, "AppointmentCard.detail.wide"},
      {851, "AppointmentCard.detail.ultraWide"},
  };
  // Narrow is built at its last width and the other classes at their first, so the step from 480
  // to 481 is where pictures, headings, contacts and distance must all appear together.
  for (const auto& [width, detail] : cases) {
    SCOPED_TRACE(width);
    AppointmentCard* c = card(fullAppointmentJson("a", "2025-03-07T10:30:00"), width);
    EXPECT_NE(c->findChild<QWidget*>(detail), nullptr);
    const bool pictures = width > 480;
    EXPECT_EQ(c->findChildren<SquareAvatar*>().size(), pictures ? 2 : 0);
    if (pictures) {
      // The avatar must take its side from the card's own size object. At 561 that is the normal
      // class's side, and a size worked out a second time elsewhere could drift from it.
      EXPECT_DOUBLE_EQ(c->findChildren<SquareAvatar*>().first()->avatarSize, c->cardSize.pictureSide());
    }
    // The narrow class shows no headings, contacts or distance.
    EXPECT_EQ(c->findChildren<QLabel*>("AppointmentCard.providerHeading").size(), pictures ? 1 : 0);
    EXPECT_EQ(c->findChildren<ClickableContactInfo*>().size(), pictures ? 1 : 0);
    EXPECT_EQ(texts(c, "AppointmentCard.distance"), pictures ? QStringList{"3.2 mi"} : QStringList{});
  }
}

TEST_F(CardFixture, TitleDateAndAccessibility) {
  AppointmentCard* c = card(fullAppointmentJson("a", "2025-03-07T10:30:00", "Annual Physical"), 900);
  EXPECT_EQ(c->titleText(), "Upcoming - Annual Physical");
  const QStringList dateRow = texts(c, "AppointmentDateTime.text");
  ASSERT_EQ(dateRow.size(), 1);
  // Announced with the date and time the card shows, not a raw timestamp.
  EXPECT_EQ(c->findChild<QWidget*>("DateTile")->accessibleName(),
            "Appointment with Maya R. Okafor, MD at " + dateRow.first().trimmed());
  // The start and the end are checked apart because the row may or may not carry the year between
  // them, depending on the machine's clock. The space before AM is the narrow no-break one, which
  // a plain space would not match.
  EXPECT_TRUE(dateRow.first().startsWith(" Mar 7, ")) << dateRow.first().toStdString();
  EXPECT_TRUE(dateRow.first().endsWith("10:30\u202FAM")) << dateRow.first().toStdString();
  auto* body = c->findChild<QWidget*>("AppointmentCard.card");
  EXPECT_EQ(body->accessibleDescription(), "Tap to view details for Tallowmere Medical Group - Bixby Knolls");

  // A tap outside the provider and location parts only writes a line.
  LogCapture log;
  tap(body);
  EXPECT_TRUE(log.logged("Selected location: L-a: Tallowmere Medical Group - Bixby Knolls"));
  EXPECT_TRUE(opened.isEmpty());
}

// The label handed to the handler depends on the layout: the card at 900 passes "Appointments",
// the one at 400 "Appointment History". Both cards write to the same list, so the expected order
// is the order of the four taps.
TEST_F(CardFixture, TapsOnTheProviderAndLocationOpenTheirDetailPages) {
  AppointmentCard* wide = card(fullAppointmentJson("a", "2025-03-07T10:30:00"), 900);
  tap(wide->findChild<QWidget*>("AppointmentCard.providerTap"));
  tap(wide->findChild<QWidget*>("AppointmentCard.locationTap"));
  AppointmentCard* narrow = card(fullAppointmentJson("b", "2025-03-07T10:30:00"), 400);
  tap(narrow->findChild<QWidget*>("AppointmentCard.providerTap"));
  tap(narrow->findChild<QWidget*>("AppointmentCard.locationTap"));
  EXPECT_EQ(opened, (QStringList{"doctor P-a Appointments", "location L-a Appointments",
                                 "doctor P-b Appointment History", "location L-b Appointment History"}));

  // A contact row inside the provider part dials; the part itself does not open.
  opened.clear();
  // The wide card is used again after the narrow one got its own window, so both have to stay
  // alive until the test ends.
  const auto rows = wide->findChildren<ClickableContact*>();
  ASSERT_FALSE(rows.isEmpty());
  tap(rows.first()->findChild<QWidget*>("ClickableContact.tap"));
  ASSERT_TRUE(waitUntil([&] { return !platform->launchedUrls.isEmpty(); }));
  EXPECT_EQ(platform->launchedUrls.first(), "tel:+15625550142");
  EXPECT_TRUE(opened.isEmpty());
}

// Emptying the ids leaves the tap widgets in place, since the helper fails on a missing one; what
// changes is that a tap opens nothing. Calling openProvider directly is refused as well, so the
// guard does not rest on the mouse handling alone.
TEST_F(CardFixture, PartsWithoutAnIdAreNotTappable) {
  Json json = fullAppointmentJson("a", "2025-03-07T10:30:00");
  json["doctor"]["provider_id"] = "";
  json["location"]["location_id"] = "";
  AppointmentCard* c = card(json, 900);
  EXPECT_FALSE(c->providerTappable());
  EXPECT_FALSE(c->locationTappable());
  tap(c->findChild<QWidget*>("AppointmentCard.providerTap"));
  tap(c->findChild<QWidget*>("AppointmentCard.locationTap"));
  EXPECT_FALSE(c->openProvider("Appointments"));
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(CardFixture, FollowUpButtonsByTimeAndWindowWidth) {
  struct Case {
    const char* when;
    double width;
    QStringList labels;
    bool stacked;
  };
  // 524 and 525 are the two sides of the width at which the buttons go from stacked to side by
  // side. The first two cases fall on the same day, so their labels depend on the time of day and
  // not just on the date.
  const Case cases[] = {
      {"2025-03-05T09:00:00", 524, {"View After Visit Summary", "View Notes"}, true},  // earlier today: passed
      {"2025-03-05T16:00:00", 525, {"Manage Appointment", "Add to Calendar"}, false},
      {"2025-01-05T16:00:00", 900, {"View After Visit Summary", "View Notes"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    AppointmentCard* built = card(fullAppointmentJson("a", c.when), c.width);
    QStringList labels;
    const auto buttons = built->findChildren<QPushButton*>("FollowupButton");
    for (QPushButton* b : buttons) labels << b->text();
    EXPECT_EQ(labels, c.labels);
    // Stops the test before the indexing below if a button is missing. Stacked buttons differ in
    // their y position, while side by side they share it.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->width(), 240);
    EXPECT_EQ(buttons[0]->y() != buttons[1]->y(), c.stacked);
  }
  LogCapture log;
  AppointmentCard* c = card(fullAppointmentJson("a", "2025-03-07T10:30:00"), 900);
  // The appointment lies ahead, so the first button is "Manage Appointment"; its click writes the
  // id, the provider and the full date to the log.
  c->findChildren<QPushButton*>("FollowupButton").first()->click();
  EXPECT_TRUE(log.logged("Manage Appointment clicked for a with Maya R. Okafor, MD on 2025-03-07 10:30:00.000"));
}

TEST_F(CardFixture, AnAppointmentLackingPartsStillShowsACard) {
  // No provider, no location, no date, an unknown status, a type that is not text.
  Json bare = appointmentJson("x", "");
  bare["status"] = "Teleported";
  bare.erase("provider_name");  // the reader stops here: every later field stays unset
  // One width from each of the five classes, because each builds its own layout and has to cope
  // with the missing parts itself.
  for (double width : {400.0, 520.0, 650.0, 800.0, 1000.0}) {
    SCOPED_TRACE(width);
    LogCapture log;
    AppointmentCard* c = card(bare, width);
    EXPECT_EQ(c->titleText(), "Appointment");
    EXPECT_NE(c->findChild<QWidget*>("DateTile.none"), nullptr);
    EXPECT_TRUE(c->findChildren<QPushButton*>("FollowupButton").isEmpty());
    // A part whose build throws is replaced by a label of this name, so finding none means the
    // missing data was handled and not merely caught.
    EXPECT_TRUE(c->findChildren<QWidget*>("RenderError").isEmpty());
    EXPECT_FALSE(c->providerTappable());
    EXPECT_FALSE(c->locationTappable());
    EXPECT_TRUE(texts(c, "AppointmentCard.distance").isEmpty());
    grabToPng(c, QString("card-bare-%1").arg(width));
  }

  // Without a type the title is the time bucket alone.
  AppointmentCard* untyped = card(appointmentJson("y", "2025-03-05T16:00:00", nullptr), 900);
  EXPECT_EQ(untyped->titleText(), "Today");
}

TEST_F(CardFixture, ServerTextIsShownAsPlainText) {
  Json json = fullAppointmentJson("a", "2025-03-07T10:30:00", "<b>Bold</b> <img src=x>");
  json["provider_name"] = "<i>Dr</i> Who";
  json["doctor"]["specialties"] = Json::array({"<a href='x'>Link</a>"});
  AppointmentCard* c = card(json, 900);
  // A QLabel left on its default format guesses from the text whether it is rich text, and would
  // render these tags. Every label that shows a "<" must therefore be set to plain text
  // explicitly.
  for (QLabel* label : c->findChildren<QLabel*>()) {
    if (label->text().contains('<')) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
  }
  // These two checks also prove that the tags reach the card unchanged; had they been stripped,
  // the loop above would have had nothing to test.
  EXPECT_EQ(c->titleText(), "Upcoming - <b>Bold</b> <img src=x>");
  EXPECT_EQ(texts(c, "AppointmentCard.providerName"), QStringList{"<i>Dr</i> Who"});
}

// Appointment times as the back end writes them ("PST" wall clock with "Z"): the card
// shows the written fields and places them against now read in "PST".
TEST_F(CardFixture, BackEndTimesShowTheirWallClockAgainstNowInPst) {
  struct Case {
    const char* name;
    const char* when;
    const char* now;  // "PST"
    const char* dateRow;
    const char* tileDay;
    const char* title;
    const char* firstButton;
  };
  // Read as real UTC, 2025-03-06T00:15Z would be 16:15 on March 5 in "PST": at 22:00 that day the
  // card would say Today and treat the visit as passed. Read as written it is 00:15 on March 6, so
  // it is Upcoming and can still be managed.
  const Case cases[] = {
      // The 17:30 UTC slot, booked as 09:30 "Z".
      {"booked slot, 1 a.m. the same day", "2025-03-05T09:30:00.000Z", "2025-03-05 01:00", " Mar 5, 9:30 AM", "5",
       "Today - Office Visit", "Manage Appointment"},
      {"booked slot, 1:30 a.m. the same day", "2025-03-05T09:30:00.000Z", "2025-03-05 01:30", " Mar 5, 9:30 AM", "5",
       "Today - Office Visit", "Manage Appointment"},
      {"booked slot, after it", "2025-03-05T09:30:00.000Z", "2025-03-05 10:00", " Mar 5, 9:30 AM", "5",
       "Today - Office Visit", "View After Visit Summary"},
      {"near midnight, late evening", "2025-03-05T23:45:00Z", "2025-03-05 22:00", " Mar 5, 11:45 PM", "5",
       "Today - Office Visit", "Manage Appointment"},
      {"just after midnight, late evening", "2025-03-06T00:15:00Z", "2025-03-05 22:00", " Mar 6, 12:15 AM", "6",
       "Upcoming - Office Visit", "Manage Appointment"},
      {"yesterday before midnight, 1 a.m.", "2025-03-04T23:30:00Z", "2025-03-05 01:00", " Mar 4, 11:30 PM", "4",
       "Recent - Office Visit", "View After Visit Summary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the card is built, so that its title and buttons are placed against this case's
    // time.
    now = pstAt(c.now);
    AppointmentCard* built = card(fullAppointmentJson("a", c.when), 900);
    // Not const, because the comparison below edits the text in place: the narrow space becomes a
    // plain one and a year is dropped, so " Mar 5, 2025, 9:30 AM" and " Mar 5, 9:30 AM" both
    // match.
    QStringList row = texts(built, "AppointmentDateTime.text");
    ASSERT_EQ(row.size(), 1);
    // (The row reads the machine's clock for the year part; the appointments' clock is
    // set to 2025.)
    EXPECT_EQ(row.first().replace(QChar(0x202F), ' ').replace(", 2025,", ","), c.dateRow);
    EXPECT_EQ(texts(built, "DateTile.upper"), QStringList{"Mar"});
    EXPECT_EQ(texts(built, "DateTile.lower"), QStringList{c.tileDay});
    EXPECT_EQ(built->titleText(), c.title);
    const auto buttons = built->findChildren<QPushButton*>("FollowupButton");
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_EQ(buttons.first()->text(), c.firstButton);
  }
}

// An embedded doctor or location that cannot be read leaves that part empty and not
// tappable; the appointment itself is shown.
TEST_F(CardFixture, AnUnreadableDoctorOrLocationLeavesThatPartEmpty) {
  struct Case {
    const char* name;
    const char* key;
    Json value;
    bool providerTappable;
    bool locationTappable;
  };
  // Two ways to fail for each part: a value that is no object at all, and an object whose id is
  // absent or a number instead of text. The part left intact must stay tappable, so one failure
  // does not spread to the other.
  const Case cases[] = {
      {"doctor not an object", "doctor", Json(5), false, true},
      {"doctor without its id", "doctor", Json{{"name", "x"}}, false, true},
      {"location not an object", "location", Json("L-a"), true, false},
      {"location of the wrong form", "location", Json{{"location_id", 7}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json json = fullAppointmentJson("a", "2025-03-07T10:30:00Z");
    json[c.key] = c.value;
    // Has to exist before the card is made, as the appointment is read from its JSON inside that
    // call.
    LogCapture log;
    AppointmentCard* built = card(json, 900);
    EXPECT_TRUE(log.logged("Error parsing PatientAppointment"));
    EXPECT_EQ(built->titleText(), "Upcoming - Office Visit");
    // The name comes from the appointment's own provider_name field, so it is shown even when the
    // embedded doctor is lost.
    EXPECT_EQ(texts(built, "AppointmentCard.providerName"), QStringList{"Maya R. Okafor, MD"});
    EXPECT_EQ(built->providerTappable(), c.providerTappable);
    EXPECT_EQ(built->locationTappable(), c.locationTappable);
    EXPECT_TRUE(built->findChildren<QWidget*>("RenderError").isEmpty());
  }
}
