// The detail page with the keyboard alone and as a screen reader meets it: every
// focus stop named, the biography sheet opened, walked and closed by keys, and
// Escape back to the page the detail was opened from.

#include "accessibility-sweep.h"
#include "detail-fixture.h"

#include "screens/detail/biography-sheet.h"

#include <QApplication>
#include <QTest>

namespace corvane::testing {
namespace {

using DetailKeyboard = DetailFixture;

TEST_F(DetailKeyboard, DoctorAndLocationPagesHaveNoUnnamedStops) {
  for (const Json& reply : {detailReply(doctorDetail("P2001")), detailReply(locationDetail("L1011"))}) {
    SearchDetail* page = open(reply);
    sweepAccessibility(page, page->objectName() + " " + QString::fromStdString(reply.value("ID", std::string())));
    // The cards of the lists are stops of their own, read by name.
    int cards = 0;
    for (QWidget* w : page->findChildren<QWidget*>())
      if (w->objectName().endsWith("Card.card") && isFocusStop(w, page)) {
        ++cards;
        EXPECT_FALSE(accessibleNameOf(w).isEmpty()) << widgetPath(w).toStdString();
      }
    EXPECT_GT(cards, 0);
    navigator->pop();
  }
}

TEST_F(DetailKeyboard, BiographySheetIsOpenedWalkedAndClosedWithKeys) {
  Json d = doctorDetail("P2001");
  d["attributes"]["bio_html"] =
      "<p>See <a href=\"https://www.tallowmere.example/a\">one</a> and <a "
      "href=\"https://www.tallowmere.example/b\">two</a></p>";
  host->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
  SearchDetail* page = open(detailReply(d));
  // Opening the page leaves the app's window active (no stray window takes it).
  EXPECT_EQ(QApplication::activeWindow(), host.get());
  KeyWalk walk(host.get(), navigator);
  ASSERT_TRUE(walk.tabTo("ReadMore")) <<
      [&] {
        QStringList stops;
        for (QWidget* w : walk.tabCycle()) stops << widgetPath(w);
        return "focus " + widgetPath(QApplication::focusWidget()) + "; cycle " + stops.join("\n");
      }()
          .toStdString();
  walk.press(Qt::Key_Return);
  BiographySheet* sheet = page->biographySheet();
  ASSERT_NE(sheet, nullptr);
  sweepAccessibility(sheet, "biography sheet");
  EXPECT_EQ(QApplication::focusWidget(), sheet->view());
  EXPECT_EQ(accessibleNameOf(sheet->view()), "Biography");
  // Tab walks the biography's links and never leaves the sheet for the page behind it.
  for (int i = 0; i < 6; ++i) {
    walk.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sheet->view()) << "press " << i;
  }
  walk.press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), sheet->view());

  // Escape closes the sheet and gives the keyboard back to "Read more"; a second one
  // leaves the page.
  QPointer<BiographySheet> guard(sheet);
  walk.run({{"escape closes the sheet", Qt::Key_Escape, {}, {}, routes::searchDetail}});
  ASSERT_TRUE(waitUntil([&] { return guard.isNull(); }, 2000));
  EXPECT_TRUE(answersTo(QApplication::focusWidget(), "ReadMore"));
  walk.run({{"escape leaves the page", Qt::Key_Escape, {}, {}, "Matches"}});
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Pictures of the page with the focus shown on a location card and on the biography,
// in both themes (written to the build's screenshots folder).
TEST_F(DetailKeyboard, FocusGrabsInBothThemes) {
  host->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == host.get(); }));
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    const QString suffix = theme == ColorTheme::light ? "light" : "dark";
    SearchDetail* page = open(detailReply(doctorDetail("P2001")));
    KeyWalk walk(host.get(), navigator);
    ASSERT_TRUE(walk.tabTo("LocationForDoctorCard.card"));
    grabToPng(host.get(), "detail-focus-1-location-card-" + suffix);
    ASSERT_TRUE(walk.tabTo("ReadMore"));
    grabToPng(host.get(), "detail-focus-2-read-more-" + suffix);
    walk.press(Qt::Key_Return);
    ASSERT_NE(page->biographySheet(), nullptr);
    waitUntil(
        [&] {
          return page->biographySheet()->panel()->x() ==
                 page->biographySheet()->width() - page->biographySheet()->sheetWidth();
        },
        2000);
    grabToPng(host.get(), "detail-focus-3-biography-" + suffix);
    walk.press(Qt::Key_Escape);
    waitUntil([&] { return page->biographySheet() == nullptr; }, 2000);
    walk.press(Qt::Key_Escape);
  }
}

}  // namespace
}  // namespace corvane::testing
