// Pictures from outside: a small file can announce a huge picture. Its size is read
// before anything is decoded, a picture past the pixel bound is refused, and a large
// one is decoded on a worker thread, no larger than the size it is shown at.
#include "sample-server.h"
#include "test-helpers.h"

#include "net/picture-loader.h"
#include "widgets/small-widgets.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <ctime>

using namespace corvane;
using namespace corvane::testing;

namespace {

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A one-colour PNG: a few kilobytes, however many pixels it has.
QByteArray plainPng(QSize size, QImage::Format format = QImage::Format_Mono) {
  QImage image(size, format);
  image.fill(format == QImage::Format_Mono ? 1 : 0xFFFFFFFF);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

sample::Reply pngReply(const QByteArray& bytes) {
  sample::Reply reply;
  reply.body = bytes;
  reply.headers = {{"Content-Type", "image/png"}};
  return reply;
}

}  // namespace

TEST(HostilePictures, SizeIsReadBeforeDecodingAndTooManyPixelsAreRefused) {
  struct Shape {
    const char* name;
    QByteArray bytes;
    QSize shownSize;
    QSize expected;  // empty: refused
    bool tooLarge;
  };
  const Shape shapes[] = {
      {"5,600 x 5,600 pixels in a small PNG", plainPng({5600, 5600}), {}, {}, true},
      {"20,000 x 1,000 pixels", plainPng({20000, 1000}), {60, 60}, {}, true},
      {"at the bound, shown small", plainPng({4096, 4096}), {60, 60}, {60, 60}, false},
      {"wide picture covers its square", plainPng({3000, 1000}), {60, 60}, {180, 60}, false},
      {"smaller than shown: kept as it is", plainPng({40, 30}), {60, 60}, {40, 30}, false},
      {"full size when no size is given", plainPng({300, 200}), {}, {300, 200}, false},
      {"not a picture", QByteArray("<html>no</html>"), {60, 60}, {}, false},
      {"a PNG header alone", plainPng({10, 10}).left(24), {60, 60}, {}, false},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const double before = threadSeconds();
    try {
      const QImage image = PictureLoader::decode(shape.bytes, shape.shownSize, "test picture");
      EXPECT_EQ(image.size(), shape.expected);
    } catch (const PictureTooLarge& e) {
      EXPECT_TRUE(shape.tooLarge) << e.what();
      EXPECT_TRUE(shape.expected.isEmpty());
    } catch (const NotAPicture&) {
      EXPECT_FALSE(shape.tooLarge);
      EXPECT_TRUE(shape.expected.isEmpty());
    }
    // Refusing reads a header; decoding the largest allowed one scaled stays cheap too.
    EXPECT_LT(threadSeconds() - before, 1.0);
  }
}

TEST(HostilePictures, AnAvatarNeverDecodesAHugePictureAndDecodesLargeOnesOffTheWindowThread) {
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  server.script("GET", "/huge.png", pngReply(plainPng({5600, 5600})));
  const QByteArray large = plainPng({4000, 4000}, QImage::Format_Grayscale8);
  server.script("GET", "/large.png", pngReply(large));

  // Refused: the avatar shows its default picture.
  SquareAvatar huge(ImageSource::network(server.baseUrl() + "/huge.png"), 60);
  ASSERT_TRUE(waitUntil([&] { return !huge.isLoading(); }, 10000));
  EXPECT_TRUE(huge.showsFallback());
  EXPECT_THROW(run(PictureLoader::load(server.baseUrl() + "/huge.png")), PictureTooLarge);

  // A full decode of the large picture on this thread, for comparison.
  double before = threadSeconds();
  const QImage direct = PictureLoader::decode(large);
  const double directCpu = threadSeconds() - before;
  ASSERT_EQ(direct.size(), QSize(4000, 4000));

  // Loaded through the network at full size: this thread only waits.
  before = threadSeconds();
  const QImage loaded = run(PictureLoader::load(server.baseUrl() + "/large.png"));
  const double windowCpu = threadSeconds() - before;
  EXPECT_EQ(loaded.size(), QSize(4000, 4000));
  EXPECT_LT(windowCpu, directCpu / 2 + 0.01) << "decoded on this thread? " << windowCpu << " s vs " << directCpu << " s";

  // An avatar asks for no more than it shows.
  const QImage shown = run(PictureLoader::load(server.baseUrl() + "/large.png", QSize(60, 60)));
  EXPECT_EQ(shown.size(), QSize(60, 60));
  SquareAvatar avatar(ImageSource::network(server.baseUrl() + "/large.png"), 60);
  ASSERT_TRUE(waitUntil([&] { return !avatar.isLoading(); }, 10000));
  EXPECT_FALSE(avatar.showsFallback());
}
