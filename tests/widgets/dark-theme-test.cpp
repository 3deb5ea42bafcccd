// The dark theme reaches what the style draws on its own: scroll bars of the page
// scroll areas, and the placeholder pictures of records without a photo.

#include "components-fixture.h"
#include "label-checks.h"

#include "widgets/avatars.h"
#include "widgets/page-parts.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvane;
using namespace corvane::testing;

namespace {

class DarkThemeTest : public ComponentsFixture {};

// The mean lightness of an image's opaque pixels (0 black .. 255 white).
int meanLightness(const QImage& image) {
  qint64 sum = 0;
  qint64 count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 200) continue;
      sum += c.lightness();
      ++count;
    }
  return count ? int(sum / count) : -1;
}

}  // namespace

TEST_F(DarkThemeTest, ScrollBarsFollowTheTheme) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    SCOPED_TRACE(themeName(theme).toStdString());
    activeColorTheme = theme;
    QScrollArea* area = pageScrollArea("Body", Qt::ScrollBarAsNeeded);
    auto* tall = new QWidget;
    tall->setMinimumHeight(2000);
    area->setWidget(tall);
    QWidget* host = window(area, 300, 300);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const int lightness = meanLightness(bar->grab().toImage());
    grabToPng(host, "scroll-bar-" + themeName(theme));
    if (theme == ColorTheme::dark)
      EXPECT_LT(lightness, 110) << "a dark scroll bar";
    else
      EXPECT_GT(lightness, 150) << "the light theme keeps the light bar";
  }
}

TEST_F(DarkThemeTest, PlaceholderPicturesAreDimmedOnTheDarkTheme) {
  int lightness[2] = {};
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    // A record without a photo: its kind's placeholder.
    auto* avatar = new SquareAvatar(ImageSource::network(""), 68);
    window(avatar, 100, 100);
    ASSERT_TRUE(waitUntil([&] { return avatar->showsFallback(); }));
    lightness[theme == ColorTheme::dark] = meanLightness(avatar->grab().toImage());
  }
  EXPECT_GT(lightness[0], 170) << "light placeholder on the light theme";
  EXPECT_LT(lightness[1], 110) << "dimmed on the dark theme";
}
