/*
 * Checks how the sign-in page arranges itself, what texts it shows, how its slideshow turns and
 * how its guest links wrap. Each test opens the page through the shared fixture, changes a size or
 * calls the page directly, and then reads back geometry or state. Screenshots are saved along the
 * way for the layouts and the links.
 */
#include "signin-fixture.h"

#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::testing;

TEST_F(SignInFixture, LayoutFollowsTheWindowSize) {
  struct Case {
    QSize size;
    AppLoginResponsive::Layout layout;
    int heroExtent;  // hero width (wide) or height (phone); -1: no hero
    const char* name;
  };
  // The sizes sit on both sides of each limit. Below a width of 600 the hero needs a height above
  // 750, and at 751 it gets 300 pixels. From 600 on it stands beside the form with two fifths of
  // the width, 480 at 1200, and above 1200 with half, 600 at 1201.
  const Case cases[] = {
      {{599, 751}, AppLoginResponsive::Layout::phoneWithHero, 751 * 2 / 5, "signin-599x751"},
      {{599, 750}, AppLoginResponsive::Layout::phoneFormOnly, -1, "signin-599x750"},
      {{600, 700}, AppLoginResponsive::Layout::wide, 600 * 2 / 5, "signin-600x700"},
      {{1200, 800}, AppLoginResponsive::Layout::wide, 1200 * 2 / 5, "signin-1200x800"},
      {{1201, 800}, AppLoginResponsive::Layout::wide, 1201 / 2, "signin-1201x800"},
  };
  openSignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(window->resize(c.size));
    EXPECT_EQ(login->layoutKind(), c.layout);
    if (c.heroExtent < 0) {
      EXPECT_TRUE(login->hero()->isHidden());
    } else if (c.layout == AppLoginResponsive::Layout::wide) {
      EXPECT_EQ(login->hero()->width(), c.heroExtent);
      EXPECT_EQ(login->form()->x(), c.heroExtent);
    } else {
      EXPECT_EQ(login->hero()->height(), c.heroExtent);
    }
    grabToPng(window.get(), c.name);
  }
}

TEST_F(SignInFixture, FormShowsTheBrandsTexts) {
  openSignIn();
  QStringList texts;
  for (QLabel* l : login->findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Welcome back! Log in to your account."));
  EXPECT_TRUE(texts.contains("New to Corvane?"));
  EXPECT_TRUE(texts.contains("By logging in, you agree to our Terms of Use and Digital Privacy Policy."));
  BrandPtr brand = webContext().brands().currentBrand();
  EXPECT_TRUE(texts.contains(brand->techSupportText()));
  auto* version = login->findChild<QLabel*>("VersionLine");
  // The version is filled in some time after the page opens, so it is waited for and not looked up
  // in the texts collected above.
  ASSERT_TRUE(waitUntil([&] { return version->text() == "Version 1.0.0-7 \u2022 DEV"; }));
  EXPECT_EQ(login->passwordField()->echoMode(), QLineEdit::Password);
  login->passwordField()->setText("abc");
  EXPECT_EQ(login->passwordField()->displayText(), QString(3, QChar(0x2022))) << "masked with \u2022";
  login->passwordField()->clear();
  // Return in a field does not sign in.
  login->usernameField()->setText("someone");
  QTest::keyClick(login->usernameField(), Qt::Key_Return);
  EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate").isEmpty());
  EXPECT_FALSE(login->isBusy());
}

TEST_F(SignInFixture, SlideshowAdvancesAndWraps) {
  openSignIn();
  ASSERT_TRUE(window->resize(1300, 800));
  ASSERT_EQ(login->hero()->slideCount(), 3);
  auto* timer = login->findChild<QTimer*>();
  ASSERT_TRUE(timer);
  EXPECT_EQ(timer->interval(), 5000);
  EXPECT_TRUE(timer->isActive());
  QList<int> seen;
  for (int i = 0; i < 4; ++i) {
    // Ticks are called directly to avoid waiting five seconds for each. From slide 0 of three, the
    // third tick wraps back to 0.
    login->slideshowTick();
    seen << login->currentSlide();
  }
  EXPECT_EQ(seen, QList<int>({1, 2, 0, 1}));
}

// "Pay bill as guest" and "How to access family health": one centred row where the
// form is wide enough, two centred lines where it is not.
TEST_F(SignInFixture, GuestLinksShareOneWrappingRow) {
  openSignIn();
  auto* row = login->findChild<QWidget*>("GuestLinks");
  ASSERT_NE(row, nullptr);
  const QList<QWidget*> links = row->findChildren<QWidget*>("GuestLink");
  ASSERT_EQ(links.size(), 2);
  // The least width that holds both links and the gap of 8 between them, so one pixel less must
  // wrap.
  const int both = links[0]->width() + 8 + links[1]->width();
  for (const int width : {both + 40, both - 1}) {
    SCOPED_TRACE(width);
    row->layout()->setGeometry(QRect(0, 0, width, row->layout()->heightForWidth(width)));
    const bool oneLine = width > both;
    EXPECT_EQ(links[0]->y() == links[1]->y(), oneLine);
    if (!oneLine) {
      // Compares the space left of the link with the space right of it; one pixel of difference is
      // allowed because an odd remainder cannot be halved evenly.
      for (QWidget* link : links) EXPECT_LE(std::abs(link->x() - (width - link->x() - link->width())), 1) << "centred";
    }
    if (oneLine) {
      EXPECT_EQ(links[1]->x() - (links[0]->x() + links[0]->width()), 8);
      EXPECT_LE(std::abs(links[0]->x() - (width - links[1]->x() - links[1]->width())), 1) << "centred";
    } else {
      EXPECT_EQ(links[1]->y(), links[0]->y() + links[0]->height() + 8);
    }
  }
  grabToPng(window.get(), "signin-guest-links");
}
