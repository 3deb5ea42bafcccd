// The app-wide picture cache: one request per address however many ask, a held
// picture scaled to each size asked, a larger size downloaded once more, a failure
// not asked again at once, and a bound on what is held.
#include "net/picture-cache.h"

#include "sample-server.h"
#include "test-helpers.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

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
  auto second = PictureCache::picture(url("/p.png"), QSize(100, 100));
  auto third = PictureCache::picture(url("/p.png"), QSize(60, 60));
  ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
  EXPECT_FALSE(PictureCache::cached(url("/p.png"), QSize(60, 60)));
  server.releaseHeld();
  // Each gets the picture scaled to cover its own size.
  EXPECT_EQ(run(std::move(first)).size(), QSize(120, 60));
  EXPECT_EQ(run(std::move(second)).size(), QSize(200, 100));
  EXPECT_EQ(run(std::move(third)).size(), QSize(120, 60));
  EXPECT_EQ(requestsTo("/p.png"), 1);

  // Held: any size up to the decoded one comes without a request, at once.
  const auto held = PictureCache::cached(url("/p.png"), QSize(384, 384));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->size(), QSize(768, 384));
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize(40, 40))).size(), QSize(80, 40));
  EXPECT_EQ(requestsTo("/p.png"), 1);
  // A picture held is no larger than it is shown at, at least the decoding floor: a
  // photo of 500,000 pixels is held at about 300,000.
  EXPECT_EQ(PictureCache::heldBytes(), 768 * 384 * 4);

  // Larger than what is held: downloaded once more, at that size; then held so.
  EXPECT_FALSE(PictureCache::cached(url("/p.png"), QSize(450, 450)));
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize(450, 450))).size(), QSize(900, 450));
  EXPECT_EQ(requestsTo("/p.png"), 2);
  EXPECT_TRUE(PictureCache::cached(url("/p.png"), QSize(450, 450)));
  // Full size: asked only by a caller that gives no size.
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize())).size(), QSize(1000, 500));
  EXPECT_EQ(requestsTo("/p.png"), 3);
  EXPECT_EQ(run(PictureCache::picture(url("/p.png"), QSize(60, 60))).size(), QSize(120, 60));
  EXPECT_EQ(requestsTo("/p.png"), 3);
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
