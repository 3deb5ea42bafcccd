// The small view components and the date views, in both colour themes.
#include "case-names.h"
#include "sample-server.h"
#include "test-helpers.h"
#include "utilities/app-config.h"
#include "utilities/extensions.h"
#include "widgets/avatars.h"
#include "widgets/date-views.h"
#include "widgets/indicator-chip.h"
#include "widgets/keyboard-access.h"
#include "widgets/loading-screen.h"
#include "widgets/tab-svg.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::grabToPng;
using testing::waitUntil;

// Draws the widget alone on a transparent image (no window background).
QImage render(QWidget* widget) {
  // A widget that was never shown has not had its style applied or its layout run. Both are done
  // here by hand, so tests can draw widgets without opening a window.
  widget->ensurePolished();
  if (widget->layout()) widget->layout()->activate();
  QImage image(widget->size(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be cleared before drawing.
  image.fill(Qt::transparent);
  // Leaving out DrawWindowBackground keeps undrawn pixels at alpha 0. The tests for rounded
  // corners, gaps and shadows depend on that.
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Encodes the image in memory, to serve as the body of a scripted reply. PNG is lossless, so the
// bands arrive with their exact colours.
QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// 200 x 100: red, green and blue bands of 50, 100 and 50 columns.
QImage bandedImage() {
  // No fill is needed: the three rectangles meet at columns 50 and 150 and together cover all 200.
  QImage image(200, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, 50, 100, Qt::red);
  painter.fillRect(50, 0, 100, 100, Qt::green);
  painter.fillRect(150, 0, 50, 100, Qt::blue);
  return image;
}

// Gives each parameterised test a readable ending, dark or light, in place of an index. GoogleTest
// accepts only letters, digits and underscores here, and the names must differ within a suite.
std::string themeName(const ::testing::TestParamInfo<ColorTheme>& info) {
  return info.param == ColorTheme::dark ? "dark" : "light";
}

// Base for the tests that run once per theme. activeColorTheme outlives a single test, so it is
// set before each one and reset afterwards; otherwise the last theme would leak into tests that
// set none. suffix() keeps the two themes' pictures from overwriting each other.
class ThemedTest : public ::testing::TestWithParam<ColorTheme> {
 protected:
  void SetUp() override { activeColorTheme = GetParam(); }
  void TearDown() override { activeColorTheme.reset(); }
  QString suffix() const { return GetParam() == ColorTheme::dark ? "dark" : "light"; }
};

// ---- LoadingScreen ----

class LoadingScreenTest : public ThemedTest {};

TEST_P(LoadingScreenTest, ShowsTitleSpinnerAndMessageInThePalette) {
  const auto colors = AppConfig::colors();
  // The message comes first and the title second, as the two text checks below confirm.
  LoadingScreen screen("Logging you in...", "Loading...");
  screen.resize(480, 360);
  screen.show();
  // Lets the layout settle, since the positions measured below are only final after it.
  QApplication::processEvents();

  auto* title = screen.findChild<QLabel*>("LoadingScreen.title");
  auto* message = screen.findChild<QLabel*>("LoadingScreen.message");
  auto* spinner = screen.findChild<QWidget*>("LoadingScreen.spinner");
  // Stops here if a part is not found, because the pointers are used right after.
  ASSERT_TRUE(title && message && spinner);
  EXPECT_EQ(title->text(), "Loading...");
  EXPECT_EQ(message->text(), "Logging you in...");
  EXPECT_EQ(title->palette().color(QPalette::WindowText), colors->textColor);
  EXPECT_EQ(message->palette().color(QPalette::WindowText), colors->textColor);
  // Spinner over the message with a gap of 20, both centred.
  const QRect spinnerRect(spinner->mapTo(&screen, QPoint()), spinner->size());
  const QRect messageRect(message->mapTo(&screen, QPoint()), message->size());
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a spinner on
  // rows 100 to 139 and a message starting at 160, this gives 160 - 139 - 1 = 20.
  EXPECT_EQ(messageRect.top() - spinnerRect.bottom() - 1, 20);
  // The tolerance covers integer rounding: a spinner on columns 220 to 259 has its centre at 239,
  // while half of 480 is 240.
  EXPECT_NEAR(spinnerRect.center().x(), screen.width() / 2, 1);
  EXPECT_NEAR(messageRect.center().x(), screen.width() / 2, 1);

  const QImage shot = screen.grab().toImage();
  // Both points are 5 pixels from the left edge, away from the centred contents. The app bar and
  // the page must have the same colour.
  EXPECT_EQ(shot.pixelColor(5, 5), colors->backgroundColor) << "app bar";
  EXPECT_EQ(shot.pixelColor(5, 300), colors->backgroundColor) << "page";
  // The spinner draws its arc in the text colour.
  const QImage ring = spinner->grab().toImage();
  // Only exact matches count. Smoothed edge pixels are blends with the background and are missed,
  // so the check is a lower bound and not an exact number.
  int arcPixels = 0;
  for (int y = 0; y < ring.height(); ++y)
    for (int x = 0; x < ring.width(); ++x)
      if (ring.pixelColor(x, y) == colors->textColor) ++arcPixels;
  EXPECT_GT(arcPixels, 40);
  grabToPng(&screen, "loading-screen-" + suffix());
}

// Runs each LoadingScreenTest once per theme. The suites below are instantiated in the same way.
INSTANTIATE_TEST_SUITE_P(Themes, LoadingScreenTest, ::testing::Values(ColorTheme::dark, ColorTheme::light), themeName);

// ---- SquareAvatar and CircularAvatar ----

class AvatarTest : public ThemedTest {};

TEST_P(AvatarTest, SquareAvatarDrawsAnSvgOnItsBoxWithShadowAndRoundedCorners) {
  const auto colors = AppConfig::colors();
  SquareAvatar avatar(ImageSource::svgAsset("assets/svg/profile-square-location.svg"), 50);
  // The box covers columns 1 to 50 and rows 0 to 49, which leaves columns 0 and 51 and rows 50 and
  // 51 for the shadow.
  EXPECT_EQ(avatar.size(), QSize(52, 52)) << "room for the shadow";
  EXPECT_EQ(avatar.boxRect(), QRectF(1, 0, 50, 50));
  EXPECT_FALSE(avatar.showsFallback());
  const QImage image = render(&avatar);
  EXPECT_EQ(qAlpha(image.pixel(26, 25)), 255) << "the picture";
  // This is the top left pixel of the box itself, not of the widget, so only the rounding can make
  // it transparent.
  EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0) << "rounded corner clipped";
  // The shadow: grey at 70 % one pixel left of, right of and below the box.
  const QColor shadow = colors->buttonPrimaryShadowColor();
  for (const QPoint p : {QPoint(0, 25), QPoint(51, 25), QPoint(26, 51)}) {
    // Alpha may shift by a step or two when it is blended and rounded, so it is not compared
    // exactly.
    EXPECT_NEAR(qAlpha(image.pixel(p)), shadow.alpha(), 2) << p.x() << "," << p.y();
  }
  grabToPng(&avatar, "square-avatar-svg-" + suffix());
}

TEST_P(AvatarTest, SquareAvatarCoversWithAWideNetworkImageCroppingTheSides) {
  sample::SampleServer server;
  // The server must be listening before its base URL is used to build the picture's address.
  ASSERT_TRUE(server.listen());
  sample::Reply reply;
  reply.body = png(bandedImage());
  reply.headers = {{"Content-Type", "image/png"}};
  server.script("GET", "/photos/wide.png", reply);

  // To cover a box of 60, the 200 x 100 picture is scaled by 0.6 to 120 x 60, and 30 columns are
  // cut from each side. The red and blue bands are each 50 x 0.6 = 30 wide, so exactly the green
  // one is left.
  SquareAvatar avatar(ImageSource::network(server.baseUrl() + "/photos/wide.png"), 60);
  avatar.show();  // a network picture is asked for when first shown
  EXPECT_TRUE(avatar.isLoading());
  ASSERT_TRUE(waitUntil([&] { return !avatar.isLoading(); }));
  EXPECT_FALSE(avatar.showsFallback());
  const QImage image = render(&avatar);
  // Only the middle (green) band shows: the sides are cropped.
  for (const QPoint p : {QPoint(3, 30), QPoint(31, 30), QPoint(58, 30), QPoint(31, 2), QPoint(31, 57)}) {
    // Scaling may mix colours slightly near the edges of the bands, so the test asks for clearly
    // green and not for pure green.
    const QColor c = image.pixelColor(p);
    EXPECT_TRUE(c.green() > 200 && c.red() < 30 && c.blue() < 30) << p.x() << "," << p.y();
  }
  grabToPng(&avatar, "square-avatar-network-" + suffix());
}

TEST_P(AvatarTest, CircularAvatarClipsToACircle) {
  CircularAvatar avatar(ImageSource::svgAsset("assets/svg/profile-circle-doctor.svg"), 30);
  // The circular avatar takes a radius, whereas the square one takes a side: 30 gives a widget of
  // 60 x 60.
  EXPECT_EQ(avatar.size(), QSize(60, 60));
  EXPECT_DOUBLE_EQ(avatar.radius, 30);
  const QImage image = render(&avatar);
  EXPECT_EQ(qAlpha(image.pixel(30, 30)), 255);
  // Seen from the centre at 30, this point is 28 away in both directions, about 39.6 in all, so it
  // lies outside the radius of 30.
  EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(image.pixel(57, 57)), 0);
  grabToPng(&avatar, "circular-avatar-svg-" + suffix());
}

INSTANTIATE_TEST_SUITE_P(Themes, AvatarTest, ::testing::Values(ColorTheme::dark, ColorTheme::light), themeName);

// One picture address that cannot be shown, with the server's answer to it. Where reachesServer is
// false, the status and body play no part, and the test expects that no request was made.
struct FallbackCase {
  const char* name;
  QString path;  // a path on the test server ("/...") or a whole URL
  int status;
  QByteArray body;
  bool reachesServer;
};
PRINTS_CASE_NAME(FallbackCase)

class AvatarFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(AvatarFallbackTest, ShowsTheDefaultPicture) {
  const FallbackCase& c = GetParam();
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  sample::Reply reply;
  reply.status = c.status;
  reply.body = c.body;
  server.script("GET", "/photos/p.png", reply);
  // Only addresses starting with /photos get the server's base URL. The relative path case starts
  // with /api and so reaches the avatar as it stands, without a host.
  const QString url = c.path.startsWith("/photos") ? server.baseUrl() + c.path : c.path;

  SquareAvatar square(ImageSource::network(url), 40);
  CircularAvatar circle(ImageSource::network(url), 20);
  square.show();
  circle.show();
  // Addresses that cause no request must also end in a state that is not loading, or this wait
  // fails.
  ASSERT_TRUE(waitUntil([&] { return !square.isLoading() && !circle.isLoading(); }));
  EXPECT_TRUE(square.showsFallback()) << c.name;
  EXPECT_TRUE(circle.showsFallback()) << c.name;
  // Looks at the middle of the picture. The square's box starts at column 1, so its middle is 1 +
  // 20 = 21, while the circle's is 20.
  EXPECT_EQ(qAlpha(render(&square).pixel(21, 20)), 255) << "the default picture is drawn";
  EXPECT_EQ(qAlpha(render(&circle).pixel(20, 20)), 255);
  // Compares whether the server saw a request at all with what the case expects, so a file or ftp
  // address must fall back without one.
  EXPECT_EQ(!server.journal().isEmpty(), c.reachesServer) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, AvatarFallbackTest,
                         ::testing::Values(FallbackCase{"not found", "/photos/p.png", 404, "missing", true},
                                           FallbackCase{"not an image", "/photos/p.png", 200, "<html>hello</html>",
                                                        true},
                                           FallbackCase{"empty body", "/photos/p.png", 200, "", true},
                                           FallbackCase{"file URL", "file:///etc/hostname", 200, "", false},
                                           FallbackCase{"ftp URL", "ftp://127.0.0.1/p.png", 200, "", false},
                                           FallbackCase{"relative path", "/api/v1/photo/1.png", 200, "", false},
                                           FallbackCase{"no host", "http:///p.png", 200, "", false},
                                           FallbackCase{"not a URL", "::::", 200, "", false}),
                         [](const auto& info) {
                           // Test names may not contain spaces, so "not found" becomes not_found.
                           // The cast is needed because isalnum is undefined for negative char
                           // values.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(AvatarLifetimeTest, AnAvatarRemovedWhileLoadingDropsItsImage) {
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  sample::Reply slow;
  slow.body = png(bandedImage());
  // The delay leaves time to delete the avatar between the request and its reply.
  slow.delayMs = 300;
  server.script("GET", "/photos/slow.png", slow);
  auto* avatar = new SquareAvatar(ImageSource::network(server.baseUrl() + "/photos/slow.png"), 40);
  avatar->show();
  // Waits until the request has reached the server. Deleting earlier could test an avatar whose
  // load had not begun.
  ASSERT_TRUE(waitUntil([&] { return !server.journal().isEmpty(); }));
  delete avatar;
  // Nothing may touch the deleted avatar when the reply would have arrived.
  waitUntil([] { return false; }, 500);
  // Getting here without a crash is the result. The condition above is never true, so the wait
  // lasts its full 500, well past the reply's delay of 300.
  SUCCEED();
}

TEST(AvatarLifetimeTest, ANetworkPictureIsAskedForWhenFirstShownAndOnceForAllItsAvatars) {
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  sample::Reply reply;
  reply.body = png(bandedImage());
  reply.headers = {{"Content-Type", "image/png"}};
  server.script("GET", "/photos/p.png", reply);
  const ImageSource source = ImageSource::network(server.baseUrl() + "/photos/p.png");

  // Built and measured but never shown (as a list measures its items): no request.
  {
    // The inner block destroys this avatar before the shown ones are made, so it cannot affect
    // their count of requests.
    SquareAvatar measured(source, 60);
    measured.ensurePolished();
    (void)measured.sizeHint();
    // A condition that is never true makes this a plain wait, giving an unwanted request time to
    // appear in the journal.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(server.journal().isEmpty());
    EXPECT_FALSE(measured.isLoading());
  }

  // Two shown at once, of two sizes: one request.
  SquareAvatar first(source, 60);
  CircularAvatar second(source, 20);
  first.show();
  second.show();
  ASSERT_TRUE(waitUntil([&] { return !first.isLoading() && !second.isLoading(); }));
  EXPECT_FALSE(first.showsFallback());
  EXPECT_FALSE(second.showsFallback());
  // The journal was empty before these two were shown, so the single entry is the request they
  // share.
  EXPECT_EQ(server.journal().size(), 1);

  // One built again later (a card after a scroll) shows the picture as it is shown.
  SquareAvatar again(source, 60);
  again.show();
  // Checked straight after show() with no wait between, so the picture must come from the earlier
  // load and not from a new request.
  EXPECT_FALSE(again.isLoading());
  EXPECT_FALSE(again.showsFallback());
  // Both avatars have size 60, so their drawings can be compared pixel by pixel.
  EXPECT_EQ(render(&again), render(&first));
  EXPECT_EQ(server.journal().size(), 1);
}

// ---- IndicatorChip ----

class IndicatorChipTest : public ThemedTest {};

TEST_P(IndicatorChipTest, UsesTheChipColoursAndTheSmallLabelSize) {
  const auto colors = AppConfig::colors();
  IndicatorChip chip("Accepts New Patients");
  EXPECT_EQ(chip.label, "Accepts New Patients");
  EXPECT_EQ(chip.backgroundColor, colors->chipBackgroundColor);
  EXPECT_EQ(chip.textColor, colors->chipTextColor);
  EXPECT_EQ(chip.borderColor, colors->chipBorderColor);
  EXPECT_EQ(chip.accessibleName(), "Accepts New Patients");
  EXPECT_EQ(chip.layout()->contentsMargins(), QMargins(0, 0, 6, 0)) << "a gap of 6 on the right";

  auto* text = chip.findChild<QLabel*>("IndicatorChip.label");
  ASSERT_TRUE(text);
  EXPECT_DOUBLE_EQ(text->font().pointSizeF(), pixelsToPoints(TextTheme::standard().labelSmall));

  // Only labelSmall differs from the default text theme, so the larger font and height of the
  // second chip come from that one value.
  TextTheme larger;
  larger.labelSmall = 15;
  IndicatorChip big("Open Now", larger);
  EXPECT_DOUBLE_EQ(big.findChild<QLabel*>("IndicatorChip.label")->font().pointSizeF(), pixelsToPoints(15));
  EXPECT_GT(big.sizeHint().height(), IndicatorChip("Open Now").sizeHint().height());

  // The chip is never shown, so it has to be given its preferred size before it is drawn.
  chip.adjustSize();
  const QImage image = render(&chip);
  // First column of the empty gap. For a chip 100 wide this is 94: column 96 is transparent, 93 is
  // border and 92 is already fill, so the border is one pixel wide.
  const int right = chip.width() - 6;
  EXPECT_EQ(qAlpha(image.pixel(right + 2, image.height() / 2)), 0) << "the gap is empty";
  EXPECT_EQ(image.pixelColor(right - 1, image.height() / 2), colors->chipBorderColor) << "border";
  EXPECT_EQ(image.pixelColor(right - 2, image.height() / 2), colors->chipBackgroundColor) << "fill";
  grabToPng(&chip, "indicator-chip-" + suffix());
}

INSTANTIATE_TEST_SUITE_P(Themes, IndicatorChipTest, ::testing::Values(ColorTheme::dark, ColorTheme::light), themeName);

// ---- TabSvg ----

class TabSvgTest : public ThemedTest {};

// Collects the colours of the pixels that are not fully transparent, without their alpha, and
// reports the highest alpha through maxAlpha. That value is cleared at the start, so callers can
// reuse one variable.
QSet<QRgb> drawnColours(const QImage& image, int* maxAlpha) {
  QSet<QRgb> colours;
  *maxAlpha = 0;
  const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb p = plain.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      *maxAlpha = std::max(*maxAlpha, qAlpha(p));
      // Strong pixels always count; fainter ones count only until an alpha of 200 or more has been
      // met. A picture drawn at 179 never gets that far, so all its visible pixels count, while in
      // an opaque one the faint edges are skipped after the first strong pixel.
      if (qAlpha(p) > 200 || *maxAlpha < 200) colours.insert(qRgb(qRed(p), qGreen(p), qBlue(p)));
    }
  return colours;
}

TEST_P(TabSvgTest, TintsEveryPixelAndKeepsItsAlpha) {
  TabSvg selected("assets/svg/tab-doctor.svg", true);
  TabSvg unselected("assets/svg/tab-doctor.svg", false);
  EXPECT_EQ(selected.height(), 18);
  EXPECT_EQ(selected.width(), 18) << "square picture";
  // Beside its tab's text: hidden from assistive technology, never read as its path.
  EXPECT_TRUE(isDecorative(&selected));
  EXPECT_EQ(selected.accessibleName(), "");
  EXPECT_EQ(selected.selectedColor.rgba(), 0xFFFFFFFFu);
  // The top byte is the alpha: 0xB3 is 179, about 70 % of 255. Both colours are white and differ
  // only in this byte.
  EXPECT_EQ(selected.unselectedColor.rgba(), 0xB3FFFFFFu);

  int alpha = 0;
  // A set with one entry proves that no pixel kept a colour of its own.
  EXPECT_EQ(drawnColours(render(&selected), &alpha), QSet<QRgb>{qRgb(255, 255, 255)});
  EXPECT_EQ(alpha, 255);
  // Only the alpha is of interest here, so the returned colours are dropped.
  drawnColours(render(&unselected), &alpha);
  EXPECT_NEAR(alpha, 0xB3, 2) << "white at 70 %";

  // A many-coloured picture becomes a one-colour silhouette.
  TabSvg silhouette("assets/svg/profile-square-doctor.svg", false);
  const QSet<QRgb> colours = drawnColours(render(&silhouette), &alpha);
  EXPECT_EQ(colours, QSet<QRgb>{qRgb(255, 255, 255)});
  EXPECT_NEAR(alpha, 0xB3, 2);

  // Switches an icon that has already been drawn, so the next drawing must use the new state and
  // not a stored picture.
  unselected.setSelected(true);
  drawnColours(render(&unselected), &alpha);
  EXPECT_EQ(alpha, 255);

  // On the app bar colour, as the search screen shows them.
  QWidget bar;
  bar.setAutoFillBackground(true);
  QPalette palette = bar.palette();
  palette.setColor(QPalette::Window, AppConfig::colors()->appBarColor);
  bar.setPalette(palette);
  auto* row = new QHBoxLayout(&bar);
  row->addWidget(new TabSvg("assets/svg/tab-doctor.svg", true));
  row->addWidget(new TabSvg("assets/svg/tab-location.svg", false));
  row->addWidget(new TabSvg("assets/svg/profile-square-doctor.svg", false));
  bar.adjustSize();
  grabToPng(&bar, "tab-svg-" + suffix());
}

INSTANTIATE_TEST_SUITE_P(Themes, TabSvgTest, ::testing::Values(ColorTheme::dark, ColorTheme::light), themeName);

// ---- The date tile and the date row ----

class DateViewsTest : public ThemedTest {};

TEST_P(DateViewsTest, DateTileShowsMonthAndDayOrTheYear) {
  // A fixed reference date decides which year counts as this one, so the expected texts do not
  // change with the day of the run.
  const QDateTime now = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime);
  // The tile is returned without a parent, so the test has to own and delete it.
  std::unique_ptr<QWidget> thisYear(DateTimeExtensions::squareAvatar(QDateTime(QDate(2025, 3, 5), QTime(9, 5)), now));
  std::unique_ptr<QWidget> lastYear(
      DateTimeExtensions::squareAvatar(QDateTime(QDate(2024, 11, 30), QTime(14, 0)), now));
  EXPECT_EQ(thisYear->size(), QSize(70, 70));

  // Reads both lines of a tile as a pair, so one comparison covers the upper and the lower text.
  auto texts = [](QWidget* tile) {
    return std::make_pair(tile->findChild<QLabel*>("DateTile.upper")->text(),
                          tile->findChild<QLabel*>("DateTile.lower")->text());
  };
  // March 2025 is in the reference year, so the tile shows month and day. November 2024 is not, so
  // the day moves up beside the month and the year takes the lower line.
  EXPECT_EQ(texts(thisYear.get()), std::make_pair(QString("Mar"), QString("5")));
  EXPECT_EQ(texts(lastYear.get()), std::make_pair(QString("Nov 30"), QString("2024")));
  auto* day = thisYear->findChild<QLabel*>("DateTile.lower");
  EXPECT_DOUBLE_EQ(day->font().pointSizeF(), pixelsToPoints(24));
  EXPECT_EQ(day->palette().color(QPalette::WindowText), QColor(Qt::white));
  // The year is set at 19.2 pixels, 0.8 of the 24 used for a day, as it has four digits to fit.
  EXPECT_DOUBLE_EQ(lastYear->findChild<QLabel*>("DateTile.lower")->font().pointSizeF(), pixelsToPoints(19.2));

  const QImage image = render(thisYear.get());
  // A point near the lower left corner, away from the centred texts, so it shows the plain fill.
  EXPECT_EQ(image.pixelColor(4, 60), AppConfig::colors()->buttonPrimaryColor);
  EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0) << "rounded corner";
  grabToPng(thisYear.get(), "date-tile-this-year-" + suffix());
  grabToPng(lastYear.get(), "date-tile-other-year-" + suffix());
}

TEST_P(DateViewsTest, DateRowShowsTheAppointmentFormat) {
  // Unlike the tile, this call is given no reference date. The value therefore uses the current
  // year, and the expected text has no year in it.
  const QDateTime value(QDate(QDate::currentDate().year(), 3, 5), QTime(9, 5), Qt::LocalTime);
  std::unique_ptr<QWidget> row(DateTimeExtensions::asAppointmentDateTime(value));
  auto* text = row->findChild<QLabel*>("AppointmentDateTime.text");
  ASSERT_TRUE(text);
  // The character before AM is a narrow no-break space (U+202F), which looks like a plain space
  // but does not compare equal to one. The text also begins with a space.
  EXPECT_EQ(text->text(), " Mar 5, 9:05" + QString(QChar(0x202F)) + "AM");
  EXPECT_EQ(text->palette().color(QPalette::WindowText), AppConfig::colors()->cardTextColor);
  // 14 x 0.9 = 12.6 pixels, converted to points.
  EXPECT_DOUBLE_EQ(text->font().pointSizeF(), pixelsToPoints(14 * 0.9));
  EXPECT_TRUE(row->findChild<QLabel*>() != nullptr);

  QWidget card;
  card.setAutoFillBackground(true);
  QPalette palette = card.palette();
  palette.setColor(QPalette::Window, AppConfig::colors()->cardBackgroundColor);
  card.setPalette(palette);
  auto* column = new QVBoxLayout(&card);
  // The layout makes the row a child of the card, which then deletes it. Without release() the
  // pointer would delete it a second time, as the card is destroyed first.
  column->addWidget(row.release());
  card.resize(260, 40);
  grabToPng(&card, "date-row-" + suffix());
}

INSTANTIATE_TEST_SUITE_P(Themes, DateViewsTest, ::testing::Values(ColorTheme::dark, ColorTheme::light), themeName);

// ---- Everything together, to look at ----

TEST(GalleryTest, AllComponentsInBothThemes) {
  // This is a plain TEST without the themed base class, so it sets the theme itself and resets it
  // after the loop.
  for (ColorTheme theme : {ColorTheme::dark, ColorTheme::light}) {
    activeColorTheme = theme;
    const auto colors = AppConfig::colors();
    // Made inside the loop, so the page and all its children are gone before the next theme is
    // set.
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, colors->backgroundColor);
    page.setPalette(palette);
    auto* column = new QVBoxLayout(&page);
    auto* avatars = new QHBoxLayout;
    avatars->addWidget(new SquareAvatar(ImageSource::svgAsset("assets/svg/profile-square-doctor.svg"), 60));
    avatars->addWidget(new SquareAvatar(ImageSource::svgAsset("assets/svg/profile-square-location.svg"), 60));
    avatars->addWidget(new CircularAvatar(ImageSource::svgAsset("assets/svg/profile-circle-doctor.svg"), 30));
    avatars->addWidget(new CircularAvatar(ImageSource::svgAsset("assets/svg/profile-circle-location.svg"), 30));
    avatars->addWidget(
        DateTimeExtensions::squareAvatar(QDateTime(QDate(QDate::currentDate().year(), 3, 5), QTime(9, 5))));
    avatars->addWidget(DateTimeExtensions::squareAvatar(QDateTime(QDate(2024, 11, 30), QTime(14, 0))));
    avatars->addStretch(1);
    column->addLayout(avatars);
    auto* chips = new QHBoxLayout;
    // Each chip carries its own gap of 6 on the right, so spacing from the layout would be added
    // to it.
    chips->setSpacing(0);
    for (const char* label : {"Open Now", "Reserve Spot", "Accepts New Patients", "Open Scheduling"})
      chips->addWidget(new IndicatorChip(label));
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(DateTimeExtensions::asAppointmentDateTime(QDateTime(QDate(2024, 11, 30), QTime(14, 0))));
    auto* loading = new LoadingScreen("Loading your appointment history");
    // A loading screen is meant to fill a window; the fixed size keeps it to its share of the
    // column.
    loading->setFixedSize(420, 220);
    column->addWidget(loading);
    page.resize(460, 420);
    page.show();
    QApplication::processEvents();
    const QString path = grabToPng(&page, QString("gallery-") + (theme == ColorTheme::dark ? "dark" : "light"));
    // Loading the file again shows that it was written and can be read as an image.
    EXPECT_FALSE(QImage(path).isNull());
  }
  activeColorTheme.reset();
}

TEST(AvatarFallback, ALocationFallsBackToTheLocationPicture) {
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  server.script("GET", "/photos/p.png", sample::Reply::text(404, "missing"));
  const QString location = "assets/svg/profile-square-location.svg";
  // The last argument names the picture to use when loading fails.
  SquareAvatar failed(ImageSource::network(server.baseUrl() + "/photos/p.png"), 40, nullptr, location);
  failed.show();
  ASSERT_TRUE(waitUntil([&] { return !failed.isLoading(); }));
  // Without this check, the comparisons below could run on an avatar that is not in its fallback
  // state.
  ASSERT_TRUE(failed.showsFallback());
  SquareAvatar expected(ImageSource::svgAsset(location), 40);
  SquareAvatar doctor(ImageSource::svgAsset("assets/svg/profile-square-doctor.svg"), 40);
  // Equality with the location picture shows that the given fallback was used. The check against
  // the doctor picture makes sure the two can be told apart, so the first result means something.
  EXPECT_EQ(render(&failed), render(&expected));
  EXPECT_NE(render(&failed), render(&doctor));
}

}  // namespace
}  // namespace corvane
