// Pictures from outside: a small file can announce a huge picture. Its size is read
// before anything is decoded, a picture past the pixel bound is refused, and a large
// one is decoded on a worker thread, no larger than the size it is shown at. A picture
// from the network is a raster picture: an SVG is refused before it is parsed.
#include "sample-server.h"
#include "test-helpers.h"

#include "net/picture-cache.h"
#include "net/picture-loader.h"
#include "widgets/avatars.h"

#include <QBuffer>
#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

using namespace corvane;
using namespace corvane::testing;

namespace {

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
  huge.show();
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
  EXPECT_LT(windowCpu, directCpu / 2 + 0.01)
      << "decoded on this thread? " << windowCpu << " s vs " << directCpu << " s";

  // An avatar asks for no more than it shows.
  const QImage shown = run(PictureLoader::load(server.baseUrl() + "/large.png", QSize(60, 60)));
  EXPECT_EQ(shown.size(), QSize(60, 60));
  SquareAvatar avatar(ImageSource::network(server.baseUrl() + "/large.png"), 60);
  avatar.show();
  ASSERT_TRUE(waitUntil([&] { return !avatar.isLoading(); }, 10000));
  EXPECT_FALSE(avatar.showsFallback());
}

namespace {

QByteArray le16(int value) {
  QByteArray bytes;
  bytes.append(static_cast<char>(value & 0xff));
  bytes.append(static_cast<char>((value >> 8) & 0xff));
  return bytes;
}

QByteArray le32(quint32 value) { return le16(static_cast<int>(value & 0xffff)) + le16(static_cast<int>(value >> 16)); }

// A complete GIF of one black-and-white frame on a logical screen: a few dozen bytes
// whatever the sides.
QByteArray gif(QSize screen, QSize frame) {
  QByteArray bytes("GIF89a");
  bytes += le16(screen.width()) + le16(screen.height());
  bytes += QByteArray("\x80\x00\x00", 3);  // a two-colour table follows
  bytes += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
  bytes += QByteArray("\x2c", 1) + le16(0) + le16(0) + le16(frame.width()) + le16(frame.height()) + QByteArray(1, '\0');
  bytes += QByteArray("\x02\x02\x44\x01\x00\x3b", 6);  // one pixel of image data, the end
  return bytes;
}

// An icon file whose directory names a 16 x 16 picture and carries `inside`.
QByteArray icon(const QByteArray& inside) {
  QByteArray bytes = le16(0) + le16(1) + le16(1);
  bytes +=
      QByteArray("\x10\x10\x00\x00", 4) + le16(1) + le16(32) + le32(static_cast<quint32>(inside.size())) + le32(22);
  return bytes + inside;
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A small JPEG whose frame header names other sides.
QByteArray jpegClaiming(QSize size) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::gray);
  QByteArray bytes = encoded(image, "JPEG");
  const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
  bytes[frame + 5] = static_cast<char>(size.height() >> 8);
  bytes[frame + 6] = static_cast<char>(size.height() & 0xff);
  bytes[frame + 7] = static_cast<char>(size.width() >> 8);
  bytes[frame + 8] = static_cast<char>(size.width() & 0xff);
  return bytes;
}

QByteArray bmpHeader(QSize size) {
  QByteArray info = le32(40) + le32(static_cast<quint32>(size.width())) + le32(static_cast<quint32>(size.height())) +
                    le16(1) + le16(1) + QByteArray(24, '\0');
  return QByteArray("BM") + le32(static_cast<quint32>(14 + 40 + 8)) + le32(0) + le32(14 + 40 + 8) + info +
         QByteArray(8, '\0');
}

QByteArray svg(const QByteArray& body, const QByteArray& attributes = "width=\"100\" height=\"100\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + attributes + ">" +
         body + "</svg>";
}

QByteArray repeated(const QByteArray& part, int times) {
  QByteArray out;
  out.reserve(part.size() * times);
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

enum class Outcome { decoded, tooLarge, notAPicture };

Outcome decodeOutcome(const QByteArray& bytes, QSize shownSize, QSize* decodedSize = nullptr) {
  try {
    const QImage image = PictureLoader::decode(bytes, shownSize, "test picture");
    if (decodedSize) *decodedSize = image.size();
    return Outcome::decoded;
  } catch (const PictureTooLarge&) {
    return Outcome::tooLarge;
  } catch (const NotAPicture&) {
    return Outcome::notAPicture;
  }
}

}  // namespace

// The bound holds for the size a decoder really allocates, in every format read: one
// pixel past it is refused before any decoder runs.
TEST(HostilePictures, EveryFormatIsBoundByTheSizeItsDecoderAllocates) {
  const QSize bound(4096, 4096);
  const QSize past(4097, 4096);
  struct Shape {
    const char* name;
    QByteArray bytes;
    Outcome outcome;
  };
  QImage tiny(16, 16, QImage::Format_RGB32);
  tiny.fill(Qt::white);
  const Shape shapes[] = {
      {"PNG past it", plainPng(past), Outcome::tooLarge},
      {"JPEG at the bound (its missing data decoded as grey)", jpegClaiming(bound), Outcome::decoded},
      {"JPEG past it", jpegClaiming(past), Outcome::tooLarge},
      {"BMP at the bound", bmpHeader(bound), Outcome::notAPicture},
      {"BMP past it", bmpHeader(past), Outcome::tooLarge},
      {"PBM past it", "P4 4097 4096\n", Outcome::tooLarge},
      {"PGM past it", "P5 4097 4096 255\n", Outcome::tooLarge},
      {"PPM past it", "P6 4097 4096 255\n", Outcome::tooLarge},
      {"XBM past it", "#define p_width 4097\n#define p_height 4096\nstatic char p_bits[] = {0x00};\n",
       Outcome::tooLarge},
      {"XPM past it", "/* XPM */\nstatic char *p[] = {\n\"4097 4096 1 1\",\n\"  c #ffffff\",\n};\n", Outcome::tooLarge},
      // Before: the first frame's 1 x 1 was checked and 5000 x 5000 pixels (100 MB)
      // were allocated for these 35 bytes.
      {"GIF: small frame on a huge logical screen", gif({5000, 5000}, {1, 1}), Outcome::tooLarge},
      {"GIF: huge frame on a small logical screen", gif({1, 1}, {5000, 5000}), Outcome::tooLarge},
      {"GIF: huge frame after an extension block",
       gif({1, 1}, {5000, 5000}).insert(19, QByteArray("\x21\xf9\x04\x00\x00\x00\x00\x00", 8)), Outcome::tooLarge},
      {"GIF: huge frame without a logical screen", gif({0, 0}, {5000, 5000}), Outcome::tooLarge},
      {"GIF: sides past the bound split between screen and frame", gif({4097, 1}, {1, 4096}), Outcome::tooLarge},
      {"GIF within the bound", gif({300, 200}, {1, 1}), Outcome::decoded},
      // The directory names 16 x 16; the decoder goes by the picture inside.
      {"icon carrying a huge PNG", icon(plainPng({5000, 5000})), Outcome::tooLarge},
      {"icon carrying a PNG past the bound", icon(plainPng(past)), Outcome::tooLarge},
      {"icon carrying a BMP past the bound", icon(bmpHeader(past).mid(14)), Outcome::tooLarge},
      {"icon pointing outside the file", icon(QByteArray()).left(22), Outcome::notAPicture},
      {"icon within the bound", encoded(tiny, "ICO"), Outcome::decoded},
      {"SVG, whatever its size", svg("<rect width=\"1\" height=\"1\"/>", "width=\"4097\" height=\"4096\""),
       Outcome::notAPicture},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const double before = threadSeconds();
    EXPECT_EQ(decodeOutcome(shape.bytes, {}), shape.outcome);
    EXPECT_LT(threadSeconds() - before, 1.0);
  }

  // At the bound a GIF's canvas is decoded whole; one pixel wider it is not.
  QSize decoded;
  EXPECT_EQ(decodeOutcome(gif(bound, {1, 1}), {60, 60}, &decoded), Outcome::decoded);
  EXPECT_EQ(decoded, QSize(60, 60));
  EXPECT_EQ(decodeOutcome(gif(past, {1, 1}), {60, 60}), Outcome::tooLarge);
}

namespace {

// `elements` rects and a style sheet of `rules`; each rect carries a class.
QByteArray styledRects(int elements, const QByteArray& styleSheet, const QByteArray& rectClass = "x") {
  return svg("<style>" + styleSheet + "</style>" +
             repeated("<rect class=\"" + rectClass + "\" width=\"1\" height=\"1\"/>", elements));
}

QByteArray classRules(int rules) {
  QByteArray sheet;
  for (int i = 0; i < rules; ++i) sheet += ".c" + QByteArray::number(i) + "{fill:red}";
  return sheet;
}

// An internal entity of `length` characters named `times` in a text.
QByteArray entitySvg(int length, int times) {
  return "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x \"" + QByteArray(length, 'a') + "\">]>" +
         svg("<desc>" + repeated("&x;", times) + "</desc><rect width=\"10\" height=\"10\"/>");
}

// `rules` copies of a rule whose selector walks up through every ancestor, over groups
// nested `depth` deep, each with a class list of `names` names.
QByteArray ancestorWalk(int rules, int depth, int names) {
  QByteArray classes;
  for (int i = 0; i < names; ++i) classes += "n" + QByteArray::number(i) + ' ';
  const QByteArray open = "<g class=\"" + classes + "\">";
  return svg("<style>" + repeated(".zz *{}", rules) + "</style>" + repeated(open, depth) +
             "<rect width=\"10\" height=\"10\"/>" + repeated("</g>", depth));
}

quint32 crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (const char c : bytes) {
    crc ^= static_cast<quint8>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A gzip file (an .svgz) of `bytes`, in stored deflate blocks.
QByteArray gzip(const QByteArray& bytes) {
  QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  for (qsizetype at = 0; at < bytes.size(); at += 65535) {
    const QByteArray block = bytes.mid(at, 65535);
    out += static_cast<char>(at + 65535 >= bytes.size() ? 1 : 0);
    out += le16(static_cast<int>(block.size())) + le16(static_cast<int>(~block.size() & 0xffff)) + block;
  }
  return out + le32(crc32(bytes)) + le32(static_cast<quint32>(bytes.size()));
}

QByteArray utf16(const QByteArray& utf8) {
  const QString text = QString::fromUtf8(utf8);
  return QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()),
                                                text.size() * static_cast<qsizetype>(sizeof(char16_t)));
}

// CPU time of the whole process (the network and decoding threads too), in seconds.
double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// A picture from the network is a raster picture: an SVG, known by what it holds
// whatever it is named or served as, is refused before anything parses it, with a
// line in the log, and costs no more than reading its first bytes. Each probe below
// was drawn, or cost seconds to minutes of CPU, when network SVGs were scanned and
// drawn.
TEST(HostilePictures, EverySvgFromTheNetworkIsRefusedBeforeAnyParse) {
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QByteArray smallPng = encoded(red, "PNG").toBase64();
  const QByteArray local = svg("<image width=\"100\" height=\"100\" xlink:href=\"file:///etc/hosts\"/>");
  const QByteArray hugePng = plainPng({5600, 5600}).toBase64();
  const QByteArray path = "<path d=\"M1 1L9 9L1 9Z\" fill=\"#123\"/>";
  QByteArray fanOut = "<defs><g id=\"l0\">" + path + "</g>";
  for (int level = 1; level <= 10; ++level) {
    fanOut += "<g id=\"l" + QByteArray::number(level) + "\">" +
              repeated("<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>", 10) + "</g>";
  }
  fanOut += "</defs><use xlink:href=\"#l10\"/>";
  const QByteArray plain = svg(path);
  struct Probe {
    const char* name;
    QByteArray bytes;
  };
  const Probe probes[] = {
      {"a data: URL with a second base64 segment hiding an SVG that names a file",
       svg("<image width=\"96\" height=\"96\" xlink:href=\"data:image/png;base64," + smallPng + "base64," +
           local.toBase64() + "\"/>")},
      {"a data: URL of three segments", svg("<image width=\"96\" height=\"96\" xlink:href=\"data:image/png;base64," +
                                            smallPng + "base64," + smallPng + "base64," + local.toBase64() + "\"/>")},
      {"five 5,600 x 5,600 PNGs hidden behind 8 x 8 ones",
       svg(repeated("<image width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64," + smallPng + "base64," +
                        hugePng + "\"/>",
                    5))},
      {"a rule walking up through 63 groups of 7,000 classes", ancestorWalk(1, 63, 7000)},
      {"eleven such rules", ancestorWalk(11, 63, 7000)},
      {"9,000 rects and 35,000 rules", styledRects(9000, classRules(35000))},
      {"a chain of 300 sibling combinators", styledRects(9000, "rect" + repeated("~rect", 300) + "{fill:red}")},
      {"an entity named 100,000 times", entitySvg(4000, 100000)},
      {"uses that fan out to 10^10 elements", svg(fanOut)},
      {"200,000 paths (6 MB)", svg(repeated(path, 200000))},
      {"a file named before an empty data: URL",
       svg("<image width=\"10\" height=\"10\" xlink:href=\"/etc/hosts\" href=\"data:,\"/>")},
      {"a style sheet named in the prolog", "<?xml-stylesheet type=\"text/css\" href=\"/dev/zero\"?>" + plain},
      {"an ordinary small SVG", plain},
      {"after a byte-order mark, blanks, a prolog, comments and a DOCTYPE",
       "\xef\xbb\xbf \r\n\t<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a <comment> -->\n"
       "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" "
       "[<!ENTITY e \"<g>\">]>\n<!---->" +
           plain},
      {"with a prefix",
       "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">" + path + "</s:svg>"},
      {"in UTF-16", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + plain)},
      {"compressed (.svgz)", gzip(local)},
      {"not well-formed", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><g></svg>"},
  };

  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  int index = 0;
  double mostCpu = 0;      // of a whole request, every thread
  double mostRefusal = 0;  // of the refusal alone
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    ASSERT_LT(probe.bytes.size(), 10 * 1024 * 1024);  // within the picture's size cap
    // Named and served as a PNG: the content alone tells.
    const QString url = server.baseUrl() + "/photo-" + QString::number(index++) + ".png";
    sample::Reply reply = pngReply(probe.bytes);
    server.script("GET", url.mid(server.baseUrl().size()), reply);

    LogCapture log;
    const double before = processSeconds();
    EXPECT_THROW(run(PictureCache::picture(url, QSize(96, 96))), NotAPicture);
    const double cpu = processSeconds() - before;
    EXPECT_TRUE(log.logged("SVG picture refused")) << log.entries.join('\n').toStdString();
    // The download, the refusal and the event loop around them, every thread counted.
    EXPECT_LT(cpu, 0.5) << cpu << " s";
    // The refusal alone, on this thread.
    const double decodeBefore = threadSeconds();
    EXPECT_THROW(PictureLoader::decode(probe.bytes, QSize(96, 96), "probe"), NotAPicture);
    const double refusal = threadSeconds() - decodeBefore;
    EXPECT_LT(refusal, 0.05);
    mostCpu = std::max(mostCpu, cpu);
    mostRefusal = std::max(mostRefusal, refusal);
  }
  std::printf("%zu SVG probes refused: at most %.1f ms of CPU a request, %.2f ms for the refusal alone\n",
              std::size(probes), mostCpu * 1000, mostRefusal * 1000);

  // An avatar of such a picture shows its default picture.
  SquareAvatar avatar(ImageSource::network(server.baseUrl() + "/photo-0.png"), 96);
  PictureCache::clear();
  avatar.show();
  ASSERT_TRUE(waitUntil([&] { return !avatar.isLoading(); }, 10000));
  EXPECT_TRUE(avatar.showsFallback());
}

// A photo is drawn as it always was, whatever it is named or served as: each raster
// format is read by its own reader, which its first bytes name.
TEST(HostilePictures, ARasterPhotoIsDrawnWhateverItIsNamedOrServedAs) {
  QImage photo(600, 400, QImage::Format_RGB32);
  photo.fill(QColor(30, 120, 200));
  // A PNG whose first text chunk holds markup an SVG reader would claim.
  QByteArray pngWithMarkup = encoded(photo, "PNG");
  const QByteArray text =
      QByteArray("tEXt") + "k" + QByteArray(1, '\0') + "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  QByteArray chunk;
  const auto length = static_cast<quint32>(text.size() - 4);
  chunk += static_cast<char>(length >> 24);
  chunk += static_cast<char>((length >> 16) & 0xff);
  chunk += static_cast<char>((length >> 8) & 0xff);
  chunk += static_cast<char>(length & 0xff);
  const quint32 crc = crc32(text);
  chunk += text;
  for (const int shift : {24, 16, 8, 0}) chunk += static_cast<char>((crc >> shift) & 0xff);
  pngWithMarkup.insert(33, chunk);  // after the signature and the header chunk
  struct Photo {
    const char* name;
    QByteArray bytes;
    const char* contentType;
    const char* path;
  };
  const Photo photos[] = {
      {"PNG", encoded(photo, "PNG"), "image/png", "/a.png"},
      {"JPEG named as an SVG", encoded(photo, "JPEG"), "image/svg+xml", "/b.svg"},
      {"GIF served as text", encoded(photo, "GIF").isEmpty() ? gif({600, 400}, {600, 400}) : encoded(photo, "GIF"),
       "text/plain", "/c"},
      {"PNG carrying markup in a text chunk", pngWithMarkup, "image/svg+xml", "/d.svg"},
  };
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  for (const Photo& p : photos) {
    SCOPED_TRACE(p.name);
    sample::Reply reply;
    reply.body = p.bytes;
    reply.headers = {{"Content-Type", p.contentType}};
    server.script("GET", p.path, reply);
    const QImage image = run(PictureCache::picture(server.baseUrl() + p.path, QSize(96, 96)));
    // Scaled to cover 96 x 96, its aspect kept.
    EXPECT_EQ(image.size(), QSize(144, 96));
    if (QByteArray(p.name).startsWith("PNG") || QByteArray(p.name).startsWith("JPEG")) {
      const QColor centre = image.pixelColor(72, 48);
      EXPECT_NEAR(centre.red(), 30, 6);
      EXPECT_NEAR(centre.green(), 120, 6);
      EXPECT_NEAR(centre.blue(), 200, 6);
    }
  }
}

// Pictures are decoded on threads of their own: however many costly ones arrive
// together, the worker pool the app's other jobs run on (reading a patient's record)
// stays free for them.
TEST(HostilePictures, PicturesAreDecodedOffTheWorkerPoolOtherJobsRunOn) {
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  // Some tens of milliseconds or more to decode.
  server.script("GET", "/costly.png", pngReply(plainPng({4000, 4000}, QImage::Format_RGB32)));

  // More pictures than the worker pool has threads.
  const int pictures = QThreadPool::globalInstance()->maxThreadCount() + 1;
  int decoded = 0;
  std::vector<QCoro::Task<void>> loads;
  for (int i = 0; i < pictures; ++i) {
    loads.push_back([](QString url, int* done) -> QCoro::Task<void> {
      auto load = PictureLoader::load(url, QSize(60, 60));
      const QImage image = co_await std::move(load);
      if (image.size() == QSize(60, 60)) ++*done;
    }(server.baseUrl() + "/costly.png", &decoded));
  }
  int busiest = 0;
  ASSERT_TRUE(waitUntil(
      [&] {
        busiest = std::max(busiest, QThreadPool::globalInstance()->activeThreadCount());
        return decoded == pictures;
      },
      60000));
  EXPECT_EQ(busiest, 0) << "pictures were decoded on the worker pool";
}
