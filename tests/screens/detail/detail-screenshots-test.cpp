// Grabs of the detail page (a doctor and a location) at three widths in both colour
// themes, at the top and scrolled halfway with a header pinned, and of the biography
// sheet; written to the build's screenshots folder.

#include "detail-fixture.h"
#include "label-checks.h"

#include "screens/detail/biography-sheet.h"

#include <QLabel>

using namespace corvane;
using namespace corvane::testing;

TEST_F(DetailFixture, PagesAtThreeWidthsInBothThemes) {
  Json doctor = doctorDetail("P2002");
  for (int i = 0; i < 12; ++i) doctor["insurances"].push_back("Regional Health Plan " + std::to_string(i + 1));
  const struct {
    const char* name;
    Json reply;
  } records[] = {{"doctor", detailReply(doctor)}, {"location", detailReply(locationDetail("L1001"))}};
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    for (const auto& record : records) {
      for (int width : {800, 1000, 1400}) {
        const QString name = QString("detail-%1-%2-%3").arg(record.name).arg(width).arg(themeName(theme));
        SCOPED_TRACE(name.toStdString());
        resize(width, 800);
        SearchDetail* page = open(record.reply);
        EXPECT_TRUE(page->findChildren<QWidget*>("RenderError").isEmpty());
        EXPECT_TRUE(cutLabels(page, iconLabel).isEmpty()) << cutLabels(page, iconLabel).join("\n").toStdString();
        grabToPng(host.get(), name);
        QScrollBar* scroll = page->body()->verticalScrollBar();
        scroll->setValue(scroll->maximum() / 2);
        QCoreApplication::processEvents();
        EXPECT_NE(page->body()->pinnedHeader(), nullptr);
        grabToPng(host.get(), name + "-scrolled");
        navigator->pop();
        QCoreApplication::processEvents();
      }
    }
    resize(1000, 800);
    SearchDetail* page = open(records[0].reply);
    page->openBiography();
    BiographySheet* sheet = page->biographySheet();
    ASSERT_NE(sheet, nullptr);
    waitUntil([&] { return sheet->panel()->x() == sheet->width() - sheet->sheetWidth(); }, 2000);
    grabToPng(host.get(), "detail-biography-" + themeName(theme));
    navigator->pop();
  }
}
