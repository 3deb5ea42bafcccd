// The app-wide picture cache: one request per address however many ask, a held
// picture scaled to each size asked and held at the largest, a larger size downloaded
// once more, a failure not asked again at once (for a whole long list), a download
// dropped when its askers go or the cache is emptied, and a bound on what is held.
#include "net/picture-cache.h"

#include "sample-server.h"
#include "test-helpers.h"
#include "widgets/avatars.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

using testing::run;
using testing::waitUntil;

sample::Reply pngReply(QSize size, QColor color = Qt::darkCyan) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  sample::Reply reply;
  QBuffer buffer(&reply.body);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  reply.headers = {{"Content-Type", "image/png"}};
  return reply;
}

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listen()); }
  int requestsTo(const QString& path) const {
    int n = 0;
    for (const auto& entry : server.journal())
      if (entry.path == path) ++n;
    return n;
  }
  QString url(const QString& path) const { return server.baseUrl() + path; }

  sample::SampleServer server;
};

TEST_F(PictureCacheTest, AskersOfOneAddressShareOneDownloadAndLaterOnesNone) {
  server.script("GET", "/p.png", pngReply({1000, 500}));
  server.hold("GET", "/p.png");
  auto first = PictureCache::picture(url("/p.png"), QSize(60, 60));
  auto second = PictureCache::picture(url("/p.png"), QSize(60, 60));
  auto third = PictureCache::picture(url("/p.png"), QSize(40, 40));
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
  EXPECT_FALSE(PictureCache::cached(url("/p.png"), QSize(60, 60)));
  server.releaseHeld();
  // Each gets the picture scaled to cover its own size.
  EXPECT_EQ(run(std::move(first)).size(), QSize(120, 60));
  EXPECT_EQ(run(std::move(second)).size(), QSize(120, 60));
  EXPECT_EQ(run(std::move(third)).size(), QSize(80, 40));
  EXPECT_EQ(requestsTo("/p.png"), 1);

  // Held at the size it was shown at, no larger: a photo of 500,000 pixels is held at
  // 7,200. Any size up to that one comes without a request, at once.
  EXPECT_EQ(PictureCache::heldBytes(), 120 * 60 * 4);
  const auto held = PictureCache::cached(url("/p.png"), QSize(60, 60));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->size(), QSize(120, 60));
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize(30, 30))).size(), QSize(60, 30));
  EXPECT_EQ(requestsTo("/p.png"), 1);

  // Larger than what is held (a card's page): downloaded once more, at that size;
  // then held so, and every smaller size comes from it.
  EXPECT_FALSE(PictureCache::cached(url("/p.png"), QSize(180, 180)));
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize(180, 180))).size(), QSize(360, 180));
  EXPECT_EQ(requestsTo("/p.png"), 2);
  EXPECT_EQ(PictureCache::heldBytes(), 360 * 180 * 4);
  EXPECT_TRUE(PictureCache::cached(url("/p.png"), QSize(180, 180)));
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize(60, 60))).size(), QSize(120, 60));
  EXPECT_EQ(requestsTo("/p.png"), 2);
  // Full size: asked only by a caller that gives no size.
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize())).size(), QSize(1000, 500));
  EXPECT_EQ(requestsTo("/p.png"), 3);
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize(60, 60))).size(), QSize(120, 60));
  EXPECT_EQ(requestsTo("/p.png"), 3);

  // Askers of different sizes at once: the larger one fetches it once more.
  PictureCache::clear();
  server.clearJournal();
  auto small = PictureCache::picture(url("/p.png"), QSize(60, 60));
  auto large = PictureCache::picture(url("/p.png"), QSize(100, 100));
  EXPECT_EQ(run(std::move(small)).size(), QSize(120, 60));
  EXPECT_EQ(run(std::move(large)).size(), QSize(200, 100));
  EXPECT_EQ(requestsTo("/p.png"), 2);
}

TEST_F(PictureCacheTest, AFailureReachesEveryAskerAndIsNotAskedAgainAtOnce) {
  struct Case {
    const char* name;
    sample::Reply reply;
  };
  sample::Reply notFound;
  notFound.status = 404;
  sample::Reply notAPicture;
  notAPicture.body = "<html>hello</html>";
  for (const Case& c : {Case{"not found", notFound}, Case{"not a picture", notAPicture}}) {
    SCOPED_TRACE(c.name);
    PictureCache::clear();
    server.clearJournal();
    server.script("GET", "/bad.png", c.reply);
    server.hold("GET", "/bad.png");
    auto first = PictureCache::picture(url("/bad.png"), QSize(60, 60));
    auto second = PictureCache::picture(url("/bad.png"), QSize(60, 60));
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    server.releaseHeld();
    EXPECT_THROW(run(std::move(first)), std::exception);
    EXPECT_THROW(run(std::move(second)), std::exception);
    EXPECT_EQ(requestsTo("/bad.png"), 1);
    // Asked again at once (a card built again): the failure, without a request.
    EXPECT_THROW(run(PictureCache::picture(url("/bad.png"), QSize(60, 60))), std::runtime_error);
    EXPECT_EQ(requestsTo("/bad.png"), 1);
    // Not for ever: once the failure is forgotten, the address is asked again.
    PictureCache::clear();
    server.script("GET", "/bad.png", pngReply({50, 50}));
    EXPECT_EQ(run(PictureCache::picture(url("/bad.png"), QSize(60, 60))).size(), QSize(50, 50));
    EXPECT_EQ(requestsTo("/bad.png"), 2);
  }
}

// A list longer than any count of failures the cache kept: each address that fails is
// still remembered when the list is gone through again.
TEST_F(PictureCacheTest, FailuresOfTheLongestListAreAllRemembered) {
  sample::Reply notFound;
  notFound.status = 404;
  const int addresses = 300;
  for (int i = 0; i < addresses; ++i) server.script("GET", QStringLiteral("/gone-%1.png").arg(i), notFound);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < addresses; ++i) {
      EXPECT_THROW(run(PictureCache::picture(url(QStringLiteral("/gone-%1.png").arg(i)), QSize(60, 60))),
                   std::exception);
    }
    // The second round, within a minute of the first, sends none.
    EXPECT_EQ(server.journal().size(), addresses) << "round " << round;
  }
}

// Sign-out empties the cache: pictures held, failures remembered, and the downloads on
// their way, which are aborted and hold nothing when their reply comes.
TEST_F(PictureCacheTest, ClearingEmptiesItAndDropsTheDownloadsOnTheirWay) {
  server.script("GET", "/held.png", pngReply({200, 200}));
  sample::Reply notFound;
  notFound.status = 404;
  server.script("GET", "/failed.png", notFound);
  run(PictureCache::picture(url("/held.png"), QSize(60, 60)));
  EXPECT_THROW(run(PictureCache::picture(url("/failed.png"), QSize(60, 60))), std::exception);
  server.script("GET", "/running.png", pngReply({200, 200}));
  server.hold("GET", "/running.png");
  auto running = PictureCache::picture(url("/running.png"), QSize(60, 60));
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));

  PictureCache::clear();
  EXPECT_EQ(PictureCache::heldBytes(), 0);
  EXPECT_FALSE(PictureCache::cached(url("/held.png"), QSize(60, 60)));
  // The download on its way ends for its asker without a picture, its reply sent or not...
  server.releaseHeld();
  EXPECT_THROW(run(std::move(running)), std::exception);
  waitUntil([] { return false; }, 200);
  // ...and nothing of it is held.
  EXPECT_FALSE(PictureCache::cached(url("/running.png"), QSize(60, 60)));
  EXPECT_EQ(PictureCache::heldBytes(), 0);
  // The failure is forgotten: asked again.
  server.script("GET", "/failed.png", pngReply({50, 50}));
  EXPECT_EQ(run(PictureCache::picture(url("/failed.png"), QSize(60, 60))).size(), QSize(50, 50));
  EXPECT_EQ(requestsTo("/failed.png"), 2);
}

// A download belongs to the avatars that wait for it: when the last of them goes (its
// card scrolled away, its window closed), the download is dropped and nothing is held.
TEST_F(PictureCacheTest, ADownloadIsDroppedWhenEveryAvatarAskingForItHasGone) {
  struct Case {
    const char* name;
    int askers;
    int gone;
    bool held;
  };
  for (const Case& c : {Case{"its one asker goes", 1, 1, false}, Case{"both askers go", 2, 2, false},
                        Case{"one of two askers stays", 2, 1, true}}) {
    SCOPED_TRACE(c.name);
    PictureCache::clear();
    server.clearJournal();
    server.script("GET", "/p.png", pngReply({600, 600}));
    server.hold("GET", "/p.png");
    std::vector<std::unique_ptr<SquareAvatar>> avatars;
    for (int i = 0; i < c.askers; ++i) {
      avatars.push_back(std::make_unique<SquareAvatar>(ImageSource::network(url("/p.png")), 60));
      avatars.back()->show();
    }
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    for (int i = 0; i < c.gone; ++i) avatars[static_cast<size_t>(i)].reset();
    server.releaseHeld();
    if (c.held) {
      ASSERT_TRUE(waitUntil([&] { return !avatars.back()->isLoading(); }));
      EXPECT_FALSE(avatars.back()->showsFallback());
    } else {
      waitUntil([] { return false; }, 300);
    }
    EXPECT_EQ(PictureCache::cached(url("/p.png"), QSize(60, 60)).has_value(), c.held);
    // Not remembered as a failure: a new avatar asks again.
    if (!c.held) {
      SquareAvatar again(ImageSource::network(url("/p.png")), 60);
      again.show();
      ASSERT_TRUE(waitUntil([&] { return !again.isLoading(); }));
      EXPECT_FALSE(again.showsFallback());
      EXPECT_EQ(requestsTo("/p.png"), 2);
    }
  }
}

TEST_F(PictureCacheTest, WhatIsHeldStaysWithinTheBudget) {
  // Full size, 2048 x 2560 x 4 bytes (20 MB) each: the budget holds two of five.
  for (int i = 0; i < 5; ++i) {
    const QString path = QStringLiteral("/big-%1.png").arg(i);
    server.script("GET", path, pngReply({2048, 2560}));
    EXPECT_EQ(run(PictureCache::picture(url(path), QSize())).size(), QSize(2048, 2560));
    EXPECT_LE(PictureCache::heldBytes(), PictureCache::budgetBytes);
  }
  EXPECT_EQ(PictureCache::heldBytes(), 2 * 2048LL * 2560 * 4);
  // The latest are held; the first went and is downloaded again.
  EXPECT_TRUE(PictureCache::cached(url("/big-4.png"), QSize()));
  EXPECT_FALSE(PictureCache::cached(url("/big-0.png"), QSize()));
  run(PictureCache::picture(url("/big-0.png"), QSize(60, 60)));
  EXPECT_EQ(requestsTo("/big-0.png"), 2);
}

}  // namespace
}  // namespace corvane
