// Pictures from outside: a small file can announce a huge picture. Its size is read
// before anything is decoded, a picture past the pixel bound is refused, and a large
// one is decoded on a worker thread, no larger than the size it is shown at.
#include "sample-server.h"
#include "test-helpers.h"

#include "net/picture-loader.h"
#include "widgets/avatars.h"

#include <QBuffer>
#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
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
      {"SVG drawn at its own size past the bound",
       svg("<rect width=\"1\" height=\"1\"/>", "width=\"4097\" height=\"4096\""), Outcome::tooLarge},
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
  // An SVG is drawn straight at the size it is shown at: a large page shown small is
  // no large allocation.
  EXPECT_EQ(
      decodeOutcome(svg("<rect width=\"10\" height=\"10\"/>", "width=\"5000\" height=\"5000\""), {60, 60}, &decoded),
      Outcome::decoded);
  EXPECT_EQ(decoded, QSize(60, 60));
}

// An SVG costs what it draws: each element is parsed into a node and drawn, and a
// <use> draws its target again. Past the bounds it is refused before the renderer
// reads it, and the avatar shows its default picture.
TEST(HostilePictures, AnSvgThatCostsTooMuchIsRefusedBeforeItIsRead) {
  const QByteArray path = "<path d=\"M1 1L9 9L1 9Z\" fill=\"#123\"/>";
  // Ten levels of ten uses each: 10^10 elements drawn from a hundred.
  QByteArray fanOut = "<defs><g id=\"l0\">" + path + "</g>";
  for (int level = 1; level <= 10; ++level) {
    fanOut += "<g id=\"l" + QByteArray::number(level) + "\">" +
              repeated("<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>", 10) + "</g>";
  }
  fanOut += "</defs><use xlink:href=\"#l10\"/>";
  QByteArray nested;
  for (int i = 0; i < 100; ++i) nested += "<g>";
  nested += path;
  for (int i = 0; i < 100; ++i) nested += "</g>";
  const QByteArray embeddedHuge = "<image width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64," +
                                  plainPng({5000, 5000}).toBase64() + "\"/>";
  const QByteArray embeddedSmall =
      "<image width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64," + plainPng({20, 20}).toBase64() + "\"/>";
  QByteArray compressed = "\x1f\x8b" + QByteArray(64, '\0');
  struct Shape {
    const char* name;
    QByteArray bytes;
    QSize shownSize;
    Outcome outcome;
  };
  const Shape shapes[] = {
      // Before: 5 s and 819 MB on a worker thread.
      {"200,000 paths (6 MB)", svg(repeated(path, 200000)), {60, 60}, Outcome::tooLarge},
      {"20,000 paths within the byte bound", svg(repeated("<path d=\"M1 1h1\"/>", 20000)), {60, 60}, Outcome::tooLarge},
      {"uses that fan out", svg(fanOut), {60, 60}, Outcome::tooLarge},
      {"uses that draw each other",
       svg("<g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use xlink:href=\"#a\"/></g>"),
       {60, 60},
       Outcome::tooLarge},
      {"groups nested 100 deep", svg(nested), {60, 60}, Outcome::tooLarge},
      {"a picture named by a file URL",
       svg("<image width=\"10\" height=\"10\" xlink:href=\"file:///etc/hosts\"/>"),
       {60, 60},
       Outcome::tooLarge},
      {"a picture named by a web address",
       svg("<image width=\"10\" height=\"10\" href=\"https://tracker.example/p.png\"/>"),
       {60, 60},
       Outcome::tooLarge},
      {"an embedded picture past the pixel bound", svg(embeddedHuge), {60, 60}, Outcome::tooLarge},
      {"a compressed SVG", compressed, {60, 60}, Outcome::tooLarge},
      {"many shapes drawn on a large canvas",
       svg(repeated(path, 5000), "width=\"4000\" height=\"4000\""),
       {},
       Outcome::tooLarge},
      {"not well-formed",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><g></svg>",
       {60, 60},
       Outcome::notAPicture},
      {"an ordinary picture", svg(repeated(path, 500)), {60, 60}, Outcome::decoded},
      {"a few uses",
       svg("<defs><g id=\"d\">" + path + "</g></defs>" + repeated("<use xlink:href=\"#d\"/>", 20)),
       {60, 60},
       Outcome::decoded},
      {"an embedded picture within the bound", svg(embeddedSmall), {60, 60}, Outcome::decoded},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const double before = threadSeconds();
    EXPECT_EQ(decodeOutcome(shape.bytes, shape.shownSize), shape.outcome);
    // Refused after one linear read of the document; the largest one read is 6 MB.
    EXPECT_LT(threadSeconds() - before, 1.0);
  }

  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  sample::Reply reply;
  reply.body = svg(repeated(path, 200000));
  reply.headers = {{"Content-Type", "image/svg+xml"}};
  server.script("GET", "/busy.svg", reply);
  SquareAvatar avatar(ImageSource::network(server.baseUrl() + "/busy.svg"), 60);
  avatar.show();
  ASSERT_TRUE(waitUntil([&] { return !avatar.isLoading(); }, 10000));
  EXPECT_TRUE(avatar.showsFallback());
  EXPECT_THROW(run(PictureLoader::load(server.baseUrl() + "/busy.svg", QSize(60, 60))), PictureTooLarge);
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

// An internal entity of `length` characters named `times` in the text of `element`.
QByteArray entitySvg(int length, int times, const QByteArray& where) {
  const QByteArray named = repeated("&x;", times);
  QByteArray body;
  if (where == "text") body = "<desc>" + named + "</desc>";
  if (where == "style") body = "<style>" + named + "</style>";
  if (where == "attribute") body = "<rect class=\"" + named + "\" width=\"1\" height=\"1\"/>";
  return "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY x \"" + QByteArray(length, 'a') + "\">]>" +
         svg(body + "<rect width=\"10\" height=\"10\"/>");
}

}  // namespace

// A style sheet costs what matching it costs: every rule against every element, the
// declarations of a rule on every element it matches, a long class compared character
// by character, a sibling combinator walking the siblings. An entity is read again
// wherever it is named. Past the bounds the picture is refused after one quick read.
TEST(HostilePictures, AnSvgsStyleSheetsAndEntitiesAreBoundByWhatReadingThemCosts) {
  struct Shape {
    const char* name;
    QByteArray bytes;
    Outcome outcome;
  };
  const Shape shapes[] = {
      // Before: 18 s of CPU on a worker, 0.6 MB.
      {"9,000 rects and 35,000 rules", styledRects(9000, classRules(35000)), Outcome::tooLarge},
      {"9,000 rects and 1,000 rules", styledRects(9000, classRules(1000)), Outcome::tooLarge},
      {"a rule of 20,000 declarations on 9,000 rects", styledRects(9000, "rect{" + repeated("fill:red;", 20000) + "}"),
       Outcome::tooLarge},
      {"one long class against 2,000 rules", styledRects(1, classRules(2000), repeated("b ", 100000)),
       Outcome::tooLarge},
      {"a chain of 300 sibling combinators on 9,000 rects",
       styledRects(9000, "rect" + repeated("~rect", 300) + "{fill:red}"), Outcome::tooLarge},
      {"a style sheet of 100 kB", styledRects(1, "/*" + QByteArray(100000, ' ') + "*/"), Outcome::tooLarge},
      // Before: 11 to 29 s and 0.8 to 2.4 GB for 300 kB.
      {"an entity named 100,000 times in a text", entitySvg(4000, 100000, "text"), Outcome::tooLarge},
      {"an entity named 100,000 times in a style sheet", entitySvg(4000, 100000, "style"), Outcome::tooLarge},
      {"an entity named 100,000 times in an attribute", entitySvg(4000, 100000, "attribute"), Outcome::tooLarge},
      {"an entity that names another",
       "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY y \"aaaa\"><!ENTITY x \"&y;&y;&#38;y;\">]>" +
           svg("<desc>&x;</desc><rect width=\"10\" height=\"10\"/>"),
       Outcome::tooLarge},
      {"an ordinary style sheet", styledRects(2000, classRules(40) + "rect+rect{stroke:blue}", "c7"), Outcome::decoded},
      {"entities naming namespaces",
       "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY ns_a \"http://ns.example.com/a/1.0/\">]>"
       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:a=\"&ns_a;\" width=\"10\" height=\"10\">"
       "<rect a:note=\"&ns_a;\" width=\"10\" height=\"10\"/></svg>",
       Outcome::decoded},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const double before = threadSeconds();
    EXPECT_EQ(decodeOutcome(shape.bytes, {60, 60}), shape.outcome);
    EXPECT_LT(threadSeconds() - before, 1.0);
  }
}

// The renderer reads what a document names outside itself: a picture file, an image
// named like an element, a style sheet. Every link of an element is read, whatever its
// prefix and wherever it stands, and a <use> counts every element it may draw.
TEST(HostilePictures, AnSvgThatNamesAnythingOutsideItselfIsRefused) {
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QByteArray redPng = encoded(red, "PNG");
  const QByteArray dataPng = "data:image/png;base64," + redPng.toBase64();
  const QByteArray path = "<path d=\"M1 1L9 9L1 9Z\" fill=\"#123\"/>";
  // Ten levels of ten uses each: 10^10 elements drawn; `target` names each level.
  const auto fanOut = [&](const std::function<QByteArray(int level)>& target, const QByteArray& extra = {}) {
    QByteArray body = "<defs>" + extra + "<g id=\"l0\">" + path + "</g>";
    for (int level = 1; level <= 10; ++level) {
      body += "<g " + target(level) + ">" +
              repeated("<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>", 10) + "</g>";
    }
    return svg(body + "</defs><use xlink:href=\"#l10\"/>");
  };
  struct Shape {
    const char* name;
    QByteArray bytes;
    Outcome outcome;
  };
  const Shape shapes[] = {
      // Before: passed, and the renderer drew the local file.
      {"a file named before an empty data: URL",
       svg("<image width=\"10\" height=\"10\" xlink:href=\"/etc/hosts\" href=\"data:,\"/>"), Outcome::tooLarge},
      {"a file named after a picture it embeds",
       svg("<image width=\"10\" height=\"10\" href=\"" + dataPng + "\" xlink:href=\"file:///etc/hosts\"/>"),
       Outcome::tooLarge},
      {"a file named under another prefix",
       svg("<image width=\"10\" height=\"10\" q:href=\"/etc/hosts\"/>",
           "xmlns:q=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"100\""),
       Outcome::tooLarge},
      {"an image named like an element (a file to the renderer)",
       svg("<image width=\"10\" height=\"10\" xlink:href=\"#hosts\"/>"), Outcome::tooLarge},
      {"a link to a web address", svg("<a href=\"https://tracker.example/\">" + path + "</a>"), Outcome::tooLarge},
      {"a use of another document", svg("<use xlink:href=\"other.svg#a\"/>"), Outcome::tooLarge},
      // Before: the renderer read /dev/zero until the memory ran out.
      {"a style sheet named in the prolog", "<?xml-stylesheet type=\"text/css\" href=\"/dev/zero\"?>" + svg(path),
       Outcome::tooLarge},
      // Before: the small picture was bounded, the renderer decoded the huge one.
      {"a huge picture behind a small one in a data: URL",
       svg("<image width=\"10\" height=\"10\" xlink:href=\"data:image/png," + redPng.toPercentEncoding() + "base64," +
           plainPng({5000, 5000}).toBase64() + "\"/>"),
       Outcome::tooLarge},
      // The renderer draws the first of two links, and knows an element by its xml:id
      // and the last of two with the same id.
      {"uses fanning out through the first of two links", fanOut([](int level) {
                                                            return "id=\"l" + QByteArray::number(level) + "\"";
                                                          }).replace("\"/>", "\" href=\"#none\"/>"),
       Outcome::tooLarge},
      {"uses fanning out through xml:ids",
       fanOut([](int level) { return "xml:id=\"l" + QByteArray::number(level) + "\""; }), Outcome::tooLarge},
      {"uses fanning out through the second element of an id",
       fanOut([](int level) { return "id=\"l" + QByteArray::number(level) + "\""; },
              [] {
                QByteArray first;
                for (int level = 1; level <= 10; ++level) first += "<g id=\"l" + QByteArray::number(level) + "\"/>";
                return first;
              }()),
       Outcome::tooLarge},
      {"links to its own elements and a picture it embeds",
       svg("<defs><linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient>"
           "<linearGradient id=\"h\" xlink:href=\"#g\"/><g id=\"d\">" +
           path + "</g></defs><use xlink:href=\"#d\"/><image width=\"10\" height=\"10\" xlink:href=\"" + dataPng +
           "\"/>"),
       Outcome::decoded},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(decodeOutcome(shape.bytes, {60, 60}), shape.outcome);
  }
}

// Pictures are decoded on threads of their own: however many costly ones arrive
// together, the worker pool the app's other jobs run on (reading a patient's record)
// stays free for them.
TEST(HostilePictures, PicturesAreDecodedOffTheWorkerPoolOtherJobsRunOn) {
  sample::SampleServer server;
  ASSERT_TRUE(server.listen());
  sample::Reply reply;
  // Close to what a style sheet may cost: a tenth of a second or more to decode.
  reply.body = styledRects(9000, classRules(160));
  reply.headers = {{"Content-Type", "image/svg+xml"}};
  server.script("GET", "/costly.svg", reply);
  ASSERT_EQ(decodeOutcome(reply.body, {60, 60}), Outcome::decoded);

  // More pictures than the worker pool has threads.
  const int pictures = QThreadPool::globalInstance()->maxThreadCount() + 1;
  int decoded = 0;
  std::vector<QCoro::Task<void>> loads;
  for (int i = 0; i < pictures; ++i) {
    loads.push_back([](QString url, int* done) -> QCoro::Task<void> {
      auto load = PictureLoader::load(url, QSize(60, 60));
      const QImage image = co_await std::move(load);
      if (image.size() == QSize(60, 60)) ++*done;
    }(server.baseUrl() + "/costly.svg", &decoded));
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
