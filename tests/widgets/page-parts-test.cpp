// What pages share: the centred app-bar title, the swap of a page's content
// and the close that only takes the page on top off the navigator.

#include "components-fixture.h"

#include "widgets/navigator.h"
#include "widgets/page-parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace corvane::testing {
namespace {

class PageParts : public ::testing::Test {
 protected:
  void SetUp() override { platform = installFakePlatform(); }
  std::shared_ptr<FakePlatform> platform;
};

// Under the pointer the button only tints the bar: its white icon stays readable
// (a raised tool button used to fill with the style's light button colour).
TEST_F(PageParts, AHoveredAppBarButtonKeepsItsIconReadable) {
  const QColor bar(0, 128, 192);
  QWidget holder;
  holder.setAutoFillBackground(true);
  QPalette palette = holder.palette();
  palette.setColor(QPalette::Window, bar);
  holder.setPalette(palette);
  QToolButton* close = appBarIconButton("close", "Close", "CloseButton", 24, 40);
  close->setParent(&holder);
  holder.resize(40, 40);
  holder.show();
  for (bool hovered : {false, true}) {
    SCOPED_TRACE(hovered);
    close->setAttribute(Qt::WA_UnderMouse, hovered);
    close->update();
    QCoreApplication::processEvents();
    const QImage picture = holder.grab().toImage();
    // Beside the icon, inside the circle: the bar's blue, at most lightly tinted.
    const QColor beside = picture.pixelColor(20, 5);
    EXPECT_LT(beside.red(), 110) << beside.name().toStdString();
    EXPECT_GT(beside.blue(), beside.red() + 60) << beside.name().toStdString();
    // The icon itself is still drawn in white.
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, y).lightness() > 230) ++white;
    EXPECT_GT(white, 20);
  }
}

// The title is centred on the whole bar, whatever the trailing button's size.
TEST_F(PageParts, TheTitleStaysCentredBesideTheTrailingButton) {
  for (const auto& [side, width] : {std::pair{40, 800}, std::pair{28, 1400}, std::pair{36, 430}}) {
    SCOPED_TRACE(width);
    auto* title = new QLabel("Title");
    title->setAlignment(Qt::AlignCenter);
    QToolButton* close = appBarIconButton("close", "Close", "CloseButton", 24, side);
    std::unique_ptr<QWidget> bar(centredTitleBar("appBar", 56, title, close));
    bar->resize(width, 56);
    bar->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->height(), 56);
    EXPECT_NEAR(title->geometry().center().x(), bar->rect().center().x(), 1);
    EXPECT_EQ(close->geometry().right(), width - 1 - 8);
    EXPECT_NEAR(close->geometry().center().y(), bar->rect().center().y(), 1);
    EXPECT_EQ(close->toolTip(), "Close");
    EXPECT_EQ(close->accessibleName(), "Close");
  }
}

// A load that ends while the page is up shows its result at once; the loading
// content goes with the next turn of the event loop.
TEST_F(PageParts, ReplacingContentShowsTheNewAndDeletesTheOld) {
  QWidget page;
  columnLayoutOf(&page);
  QPointer<QWidget> current;
  auto* loading = new QLabel("Loading...");
  replaceContent(&page, current, loading);
  EXPECT_EQ(current, loading);
  page.resize(300, 200);
  page.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(loading->isVisible());

  QPointer<QWidget> old(loading);
  auto* loaded = new QLabel("Loaded");
  replaceContent(&page, current, loaded);
  EXPECT_EQ(current, loaded);
  EXPECT_TRUE(loaded->isVisible());
  EXPECT_FALSE(old->isVisible());
  EXPECT_EQ(page.layout()->count(), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(old);
}

TEST_F(PageParts, OnlyThePageOnTopIsTakenOff) {
  Navigator navigator;
  auto* below = new QWidget;
  auto* top = new QWidget;
  navigator.push(below, "Below");
  navigator.push(top, "Top");
  popIfOnTop(below);  // another page is above it: it stays
  EXPECT_EQ(navigator.depth(), 2);
  popIfOnTop(top);
  EXPECT_EQ(navigator.depth(), 1);
  EXPECT_EQ(navigator.top(), below);
  QWidget loose;
  popIfOnTop(&loose);  // not on a navigator: nothing happens
  EXPECT_EQ(navigator.depth(), 1);
}

}  // namespace
}  // namespace corvane::testing
