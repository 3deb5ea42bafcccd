// Clickable addresses and contact rows: the links they build and open through the
// URL launcher plug-in, the refused links, and the rows' layout by window width.

#include "components-fixture.h"

#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "platform/link-launcher.h"
#include "platform/plugin-registry.h"
#include "widgets/clickable-address.h"
#include "widgets/clickable-contact-info.h"
#include "widgets/snackbar.h"

using namespace corvane;
using namespace corvane::testing;

// Turns raw phone numbers, e-mail and postal addresses into links, opens them, and checks both the
// views and what reached the platform. LinkLauncher builds tel and mailto links and decides which
// links may be opened at all; ClickableContactInfo and ClickableAddress make rows and lines from
// records and open their links through asynchronous tasks. The tests drive such a task to its end
// with run() and then compare platform->launchedUrls, the list of links that got through, in
// order. Failures show up as a false result together with a log line or a snack bar.
TEST(LinkLauncher, TelephoneLinksCarryTheCountryCodeOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"(562) 555-0142", "tel:+15625550142"},
      {"562.555.0178", "tel:+15625550178"},
      {"+1 (562) 555-0142", "tel:+15625550142"},  // already international
      {"1-800-555-0100", "tel:+18005550100"},     // eleven digits with the leading 1
      {"+44 20 7946 0958", "tel:+442079460958"},  // another country's code is kept
      {"555-0160", "tel:+15550160"},
      {"ext.", ""},  // no digit: no link
  };
  // Only a leading + keeps a foreign code. Other numbers get +1 unless they are eleven digits
  // starting with 1, so even the seven digits of 555-0160 become +15550160.
  for (const auto& [number, link] : cases) EXPECT_EQ(LinkLauncher::telLink(number), link) << number;
}

TEST(LinkLauncher, MailtoLinksCarryTheAddressAlone) {
  EXPECT_EQ(LinkLauncher::mailtoLink("dr@example.org"), "mailto:dr@example.org");
  EXPECT_EQ(LinkLauncher::mailtoLink("  dr@example.org "), "mailto:dr@example.org");
  // Nothing in a server's address can add a subject, body, or more recipients.
  const QUrl url(LinkLauncher::mailtoLink("dr@example.org?cc=x@evil.test&body=hi"));
  EXPECT_FALSE(url.hasQuery());
  // isAllowed refuses a mailto link that has a query, so a built link passes only if nothing after
  // the address survived as one.
  EXPECT_TRUE(LinkLauncher::isAllowed(url));
  EXPECT_EQ(LinkLauncher::mailtoLink(""), "");
}

TEST(LinkLauncher, OnlyWebMailAndTelephoneLinksAreAllowed) {
  // The scheme alone does not decide: a web link also needs a host, and a mailto link must have no
  // query. "not a link" parses as a relative URL without a scheme, so it is refused too.
  const std::pair<const char*, bool> cases[] = {
      {"https://maps.example.com/?daddr=3800+Atlantic+Ave", true},
      {"http://maps.example.com/", true},
      {"mailto:dr@example.org", true},
      {"tel:+15625550142", true},
      {"https:///no-host", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"smb://server/share", false},
      {"mailto:dr@example.org?subject=x", false},
      {"not a link", false},
  };
  for (const auto& [link, allowed] : cases) EXPECT_EQ(LinkLauncher::isAllowed(QUrl(link)), allowed) << link;
}

TEST_F(ComponentsFixture, ARefusedLinkNeverReachesThePlatformAndIsLogged) {
  LogCapture log;
  EXPECT_FALSE(run(LinkLauncher::open("file:///etc/passwd")));
  EXPECT_TRUE(platform->launchedUrls.isEmpty());
  EXPECT_TRUE(log.logged("Refused to open link: file links are not opened"));
  EXPECT_TRUE(run(LinkLauncher::open("tel:+15625550142")));
  // The list holds the telephone link alone, so the refused link was not merely delayed until the
  // next open.
  EXPECT_EQ(platform->launchedUrls, QStringList{"tel:+15625550142"});
}

namespace {

// No e-mail here, so a doctor from this helper adds exactly two rows. The two numbers are written
// differently on purpose: links and shown text must come out the same way from both.
DoctorContactInfo doctorContacts() {
  DoctorContactInfo info;
  info.phoneNumber = "+1 (562) 555-0142";
  info.faxNumber = "562-555-0104";
  return info;
}

// Phone and fax are always set; the flags add one entry each. So (false, false) gives two
// contacts, and (true, false) or (false, true) gives three.
LocationContactInfo locationContacts(bool withOffice, bool withEmail) {
  LocationContactInfo info;
  info.phoneNumber = "562.555.0160";
  info.faxNumber = "562-555-0199";
  if (withOffice) info.officePhoneNumber = "562-555-0161";
  if (withEmail) info.emailAddress = "clinic@example.org";
  return info;
}

}  // namespace

TEST_F(ComponentsFixture, EachContactRowOpensItsOwnLink) {
  const DoctorContactInfo doctor = doctorContacts();
  const LocationContactInfo location = locationContacts(false, true);
  // Two doctor entries and three location entries make five, below the limit of six, so no fax
  // number is dropped here.
  auto* info = new ClickableContactInfo(&doctor, &location, {.maxContacts = 6, .windowWidth = 800});
  window(info, 500, 300);
  const QList<ClickableContact*> rows = info->rows();
  // This has to be an ASSERT: the loop below indexes two five-entry lists by row, and a sixth row
  // would read past their ends.
  ASSERT_EQ(rows.size(), 5);  // Primary, Fax (doctor), Primary, Fax (location), e-mail

  const QStringList expected = {"tel:+15625550142", "tel:+15625550104", "tel:+15625550160", "tel:+15625550199",
                                "mailto:clinic@example.org"};
  const QStringList icons = {"phone", "print", "phone", "print", "email"};
  for (int i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->icon(), icons[i]);
    EXPECT_TRUE(run(rows[i]->activate()));
  }
  // Each activation is run to its end before the next starts, so the launched links stand in row
  // order.
  EXPECT_EQ(platform->launchedUrls, expected);
  // The shown number loses the country code and the brackets, while the link of the same row keeps
  // +1.
  EXPECT_EQ(rows[0]->displayValue(), "562-555-0142");
  EXPECT_EQ(rows[4]->displayValue(), "clinic@example.org");
  EXPECT_TRUE(info->findChildren<QLabel*>("ClickableContact.label").size() == 4);  // e-mail rows have no label
}

TEST_F(ComponentsFixture, TheListKeepsItsLimitByDroppingFaxNumbers) {
  // Primary, Fax and Office are three numbers against a limit of two. The fax is given up, so
  // Office takes the second place.
  LocationContactInfo location = locationContacts(true, false);
  ClickableContactInfo limited(nullptr, &location, {.maxContacts = 2, .windowWidth = 800});
  ASSERT_EQ(limited.displayContacts.size(), 2);
  EXPECT_EQ(limited.displayContacts[0].numberType, "Primary");
  EXPECT_EQ(limited.displayContacts[1].numberType, "Office");

  location = locationContacts(false, false);  // Primary and Fax only: both stay
  ClickableContactInfo both(nullptr, &location, {.maxContacts = 2, .windowWidth = 800});
  ASSERT_EQ(both.displayContacts.size(), 2);
  EXPECT_TRUE(both.displayContacts[1].isFax());

  // Having neither record is an error of the caller and throws. A record with nothing filled in is
  // valid: it gives no rows, and the heading is left out with them.
  EXPECT_THROW(ClickableContactInfo(nullptr, nullptr), std::invalid_argument);
  LocationContactInfo none;
  ClickableContactInfo empty(nullptr, &none);
  EXPECT_TRUE(empty.rows().isEmpty());
  EXPECT_TRUE(empty.findChildren<QWidget*>("SectionHeading").isEmpty());
}

TEST_F(ComponentsFixture, LabelsStandBesideTheNumbersInWindowsWiderThan410) {
  const LocationContactInfo location = locationContacts(false, false);
  for (const auto& [width, where] :
       {std::pair{410.0, PhoneNumberTypeLocation::top}, std::pair{411.0, PhoneNumberTypeLocation::right}}) {
    ClickableContactInfo info(nullptr, &location, {.windowWidth = width});
    // The limit itself still counts as narrow: 410 puts the label on top, 411 puts it to the
    // right.
    EXPECT_EQ(info.numberTypeLocation(), where) << width;
  }
  // Without a width given, the window the view is made in decides.
  auto* holder = window(nullptr, 400, 200);
  // The holder is 400 wide, not over 410, hence labels on top. It must outlive this view: a Qt
  // parent deletes its children, and this child lives on the stack.
  ClickableContactInfo inNarrowWindow(nullptr, &location, {}, holder);
  EXPECT_EQ(inNarrowWindow.numberTypeLocation(), PhoneNumberTypeLocation::top);
}

TEST_F(ComponentsFixture, TheContactSectionsAreRegisteredForMeasuring) {
  auto heights = std::make_shared<StandardHeightsCalculator>();
  const LocationContactInfo location = locationContacts(true, false);
  auto* info = new ClickableContactInfo(nullptr, &location, {.bodyHeights = heights, .windowWidth = 800});
  window(info, 400, 300);
  EXPECT_EQ(heights->section("contacts").widget(), info);
  EXPECT_GT(heights->section("contacts.header").height(), 0);
  // Comparing with the row's height less one lets the section be exactly as high as its row, which
  // a plain "greater than" would refuse.
  EXPECT_GT(heights->section("contact.0").height(), heights->section("contact.0.row").height() - 1);
  EXPECT_GT(heights->section("contact.2.row").height(), 0);
  // Sections are numbered from 0, so contact.3 would be a fourth row. Asking for a section that
  // has no row yields height 0 instead of failing.
  EXPECT_EQ(heights->section("contact.3").height(), 0);  // there are three rows
}

TEST_F(ComponentsFixture, AFailedCallOrEmailShowsASnackBarOnlyWhileTheRowIsShown) {
  // The launcher cannot open anything.
  PluginRegistry::instance().setHandler(channels::urlLauncher,
                                        [](QString, QVariantMap) -> QCoro::Task<QVariant> { co_return false; });
  DoctorContactInfo doctor;
  doctor.phoneNumber = "(562) 555-0142";
  doctor.emailAddress = "dr@example.org";
  LocationContactInfo location;
  location.emailAddress = "dr@example.org";
  auto* info = new ClickableContactInfo(&doctor, &location, {.windowWidth = 800});
  QWidget* host = window(info, 400, 300);
  const auto rows = info->rows();
  // Both records carry the same e-mail address and it is listed once, leaving the doctor's phone
  // and one e-mail row.
  ASSERT_EQ(rows.size(), 2);

  EXPECT_FALSE(run(rows[0]->activate()));
  ASSERT_NE(Snackbar::current(host), nullptr);
  EXPECT_EQ(Snackbar::current(host)->text(), "Unable to call (562) 555-0142");
  EXPECT_FALSE(run(rows[1]->activate()));
  // The second failure's message takes the place of the first as the host's current snack bar.
  EXPECT_EQ(Snackbar::current(host)->text(), "Unable to email dr@example.org");

  // Gone from the screen: nothing is shown.
  Snackbar::current(host)->deleteLater();
  // deleteLater() only posts an event. Delivering it here removes the old snack bar at once, so
  // the last check cannot find it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  info->hide();
  // Hiding the row silences the message only; the call is still tried and still reports false.
  EXPECT_FALSE(run(rows[0]->activate()));
  EXPECT_EQ(Snackbar::current(host), nullptr);
}

TEST_F(ComponentsFixture, AnAddressOpensItsDirectionsAndShowsNoBlankLines) {
  Address address;
  address.locationName = "Bixby Knolls";
  address.addressLine1 = "3800 Atlantic Ave";
  address.addressLine2 = "  ";
  address.city = "Long Beach";
  address.stateCode = "CA";
  address.zipCode = "90807";
  address.locationDirections = "https://maps.example.com/?daddr=3800+Atlantic+Ave";
  auto* view = new ClickableAddress(address, {.includeLocationName = false, .lineSpacing = 1.4, .multiLine = true},
                                    "Address for Bixby Knolls");
  window(view, 300, 200);
  // The location name is switched off, the line of blanks is dropped, and city, state and zip code
  // share one line.
  EXPECT_EQ(view->lines(), (QStringList{"3800 Atlantic Ave", "Long Beach, CA 90807"}));
  EXPECT_EQ(texts(view, "ClickableAddress.line"), view->lines());
  EXPECT_EQ(view->accessibleName(), "Address for Bixby Knolls");
  EXPECT_TRUE(run(view->openDirections()));
  EXPECT_EQ(platform->launchedUrls, QStringList{"https://maps.example.com/?daddr=3800+Atlantic+Ave"});

  // A city alone; the one-line form falls back to the parts when the back end sent no one-line text.
  Address cityOnly;
  cityOnly.city = "Long Beach";
  // With state and zip code missing, no comma is left hanging after the city.
  EXPECT_EQ(ClickableAddress(cityOnly, {.includeLocationName = false, .multiLine = true}).lines(),
            QStringList{"Long Beach"});
  // The default options give one line, without the location name, joined with commas from the
  // parts that are not blank.
  EXPECT_EQ(ClickableAddress(address).lines(), QStringList{"3800 Atlantic Ave, Long Beach, CA 90807"});
}

TEST_F(ComponentsFixture, ADirectionsLinkThatCannotBeOpenedEndsInTheLog) {
  Address address;
  address.address = "1 Main St";
  address.locationDirections = "javascript:alert(1)";
  ClickableAddress view(address);
  LogCapture log;
  EXPECT_FALSE(run(view.openDirections()));
  // The link is turned down before the platform is asked, so the list stays empty although an
  // opening was tried.
  EXPECT_TRUE(platform->launchedUrls.isEmpty());
  EXPECT_TRUE(log.logged("Could not launch javascript:alert(1)"));

  address.locationDirections.reset();  // no link: nothing happens
  ClickableAddress noLink(address);
  // A missing link gives false just as a refused one does, so the result alone does not tell the
  // two apart.
  EXPECT_FALSE(run(noLink.openDirections()));
  EXPECT_FALSE(log.logged("Could not launch \n"));
}
