#include "picture-bounds.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

#include <algorithm>
#include <climits>

namespace corvane::picture_bounds {

namespace {

quint32 readLe(const QByteArray& bytes, qsizetype at, int width) {
  quint32 value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<quint8>(bytes[at + i]);
  return value;
}

quint32 readBe32(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<quint8>(bytes[at + i]);
  return value;
}

int clampSide(qint64 side) { return static_cast<int>(std::clamp<qint64>(side, 0, INT_MAX)); }

QSize larger(QSize a, QSize b) { return {std::max(a.width(), b.width()), std::max(a.height(), b.height())}; }

// The side of one picture inside an icon file, from its own header.
std::optional<QSize> embeddedIconSize(const QByteArray& bytes, qsizetype offset) {
  static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
  if (offset < 0 || offset + 24 > bytes.size()) return std::nullopt;
  if (bytes.mid(offset, 8) == pngSignature) {
    // The IHDR chunk comes first: its length and name, then width and height.
    return QSize(clampSide(readBe32(bytes, offset + 16)), clampSide(readBe32(bytes, offset + 20)));
  }
  const quint32 headerSize = readLe(bytes, offset, 4);
  if (headerSize == 12) {  // the old core header: 16-bit sides
    return QSize(clampSide(readLe(bytes, offset + 4, 2)), clampSide(readLe(bytes, offset + 6, 2)));
  }
  if (headerSize < 16) return std::nullopt;
  // Signed sides; the height counts the picture and its mask, taken whole here.
  const auto width = static_cast<qint32>(readLe(bytes, offset + 4, 4));
  const auto height = static_cast<qint32>(readLe(bytes, offset + 8, 4));
  return QSize(clampSide(std::abs(static_cast<qint64>(width))), clampSide(std::abs(static_cast<qint64>(height))));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The markup's text as UTF-8: as it is, unless a byte-order mark or the markup's own
// first "<" says UTF-16 or UTF-32.
QByteArray markupUtf8(const QByteArray& bytes) {
  const auto encoding = QStringDecoder::encodingForData(bytes, u'<');
  if (!encoding || *encoding == QStringConverter::Utf8 || *encoding == QStringConverter::Latin1) return bytes;
  QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
  return QString(decoder.decode(bytes)).toUtf8();
}

bool startsWithCaseless(QByteArrayView text, QByteArrayView prefix) {
  return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// Past blanks, processing instructions (the XML declaration), comments and a DOCTYPE
// (with its internal subset) from `at`: where the first element starts, or -1 when
// something else comes first.
qsizetype firstElement(QByteArrayView text, qsizetype at) {
  for (;;) {
    while (at < text.size() && isBlank(text[at])) ++at;
    const QByteArrayView rest = text.sliced(at);
    qsizetype end = -1;
    if (rest.startsWith("<?")) {
      end = rest.indexOf("?>");
      if (end >= 0) end += 2;
    } else if (rest.startsWith("<!--")) {
      end = rest.indexOf("-->", 4);
      if (end >= 0) end += 3;
    } else if (startsWithCaseless(rest, "<!DOCTYPE")) {
      // Its internal subset may hold ">" in declarations: up to the "]" that ends it.
      const qsizetype open = rest.indexOf('[');
      const qsizetype close = rest.indexOf('>');
      if (open >= 0 && (close < 0 || open < close)) {
        const qsizetype subsetEnd = rest.indexOf(']', open);
        end = subsetEnd < 0 ? -1 : rest.indexOf('>', subsetEnd);
      } else {
        end = close;
      }
      if (end >= 0) end += 1;
    } else {
      return rest.startsWith('<') ? at : -1;
    }
    if (end < 0) return -1;
    at += end;
  }
}

// The format a raster reader reads `bytes` as, from their first bytes alone.
QByteArray sniffRasterFormat(const QByteArray& bytes) {
  static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
  if (bytes.startsWith(png)) return "png";
  if (bytes.startsWith("\xff\xd8\xff")) return "jpeg";
  if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return "gif";
  if (bytes.startsWith("BM")) return "bmp";
  if (bytes.startsWith(QByteArray("\0\0\1\0", 4))) return "ico";
  if (bytes.startsWith(QByteArray("\0\0\2\0", 4))) return "cur";
  if (bytes.size() >= 3 && bytes[0] == 'P' && isBlank(bytes[2])) {
    switch (bytes[1]) {
      case '1':
      case '4':
        return "pbm";
      case '2':
      case '5':
        return "pgm";
      case '3':
      case '6':
        return "ppm";
      default:
        break;
    }
  }
  if (bytes.startsWith("/* XPM */")) return "xpm";
  qsizetype at = 0;
  while (at < bytes.size() && isBlank(bytes[at])) ++at;
  if (bytes.mid(at, 7) == "#define") return "xbm";
  return {};
}

}  // namespace

std::optional<QSize> gifCanvas(const QByteArray& bytes, QSize firstFrame) {
  if (bytes.size() < 13 || !bytes.startsWith("GIF8")) return std::nullopt;
  const QSize screen(static_cast<int>(readLe(bytes, 6, 2)), static_cast<int>(readLe(bytes, 8, 2)));
  QSize canvas = larger(screen, firstFrame.isValid() ? firstFrame : QSize(0, 0));
  // The first frame's own sides, from its descriptor: past the colour table and
  // any extension blocks before it.
  const auto flags = static_cast<quint8>(bytes[10]);
  qsizetype at = 13 + ((flags & 0x80) ? 3 * (qsizetype(2) << (flags & 7)) : 0);
  while (at < bytes.size()) {
    const auto introducer = static_cast<quint8>(bytes[at]);
    if (introducer == 0x2c) {
      if (at + 9 > bytes.size()) return std::nullopt;
      return larger(canvas,
                    QSize(static_cast<int>(readLe(bytes, at + 5, 2)), static_cast<int>(readLe(bytes, at + 7, 2))));
    }
    if (introducer != 0x21) break;  // the trailer, or not a block at all
    at += 2;                        // the introducer and the extension's label
    while (at < bytes.size() && bytes[at] != 0) at += 1 + static_cast<quint8>(bytes[at]);
    ++at;  // the empty block that ends the extension
  }
  return canvas;
}

std::optional<QSize> largestIcon(const QByteArray& bytes) {
  if (bytes.size() < 6 || readLe(bytes, 0, 2) != 0) return std::nullopt;
  const quint32 type = readLe(bytes, 2, 2);
  if (type != 1 && type != 2) return std::nullopt;
  const quint32 count = readLe(bytes, 4, 2);
  if (count == 0 || 6 + 16 * static_cast<qsizetype>(count) > bytes.size()) return std::nullopt;
  QSize largest(0, 0);
  for (quint32 i = 0; i < count; ++i) {
    const qsizetype entry = 6 + 16 * static_cast<qsizetype>(i);
    // The directory's own sides (0 stands for 256)...
    const int width = static_cast<quint8>(bytes[entry]) == 0 ? 256 : static_cast<quint8>(bytes[entry]);
    const int height = static_cast<quint8>(bytes[entry + 1]) == 0 ? 256 : static_cast<quint8>(bytes[entry + 1]);
    largest = larger(largest, QSize(width, height));
    // ...and those of the picture it points at, which the decoder goes by.
    const auto inside = embeddedIconSize(bytes, static_cast<qsizetype>(readLe(bytes, entry + 12, 4)));
    if (!inside) return std::nullopt;
    largest = larger(largest, *inside);
  }
  return largest;
}

QByteArray rasterFormat(const QByteArray& bytes) { return sniffRasterFormat(bytes); }

std::optional<RasterCanvas> rasterCanvas(const QByteArray& bytes) {
  RasterCanvas result;
  result.format = sniffRasterFormat(bytes);
  if (result.format.isEmpty()) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, result.format);
  reader.setAutoDetectImageFormat(false);
  result.reported = reader.size();
  if (!result.reported.isValid()) return std::nullopt;
  result.canvas = result.reported;
  if (result.format == "gif") {
    const auto canvas = gifCanvas(bytes, result.reported);
    if (!canvas) return std::nullopt;
    result.canvas = *canvas;
  } else if (result.format == "ico" || result.format == "cur") {
    const auto largest = largestIcon(bytes);
    if (!largest) return std::nullopt;
    result.canvas = larger(result.reported, *largest);
  }
  return result;
}

bool isSvg(const QByteArray& bytes) {
  // Compressed (.svgz): the SVG reader inflates what it is given.
  if (bytes.size() >= 2 && static_cast<quint8>(bytes[0]) == 0x1f && static_cast<quint8>(bytes[1]) == 0x8b) return true;
  if (!sniffRasterFormat(bytes).isEmpty()) return false;
  const QByteArray text = markupUtf8(bytes);
  // A byte-order mark, then the prolog.
  const qsizetype start = firstElement(text, text.startsWith("\xef\xbb\xbf") ? 3 : 0);
  if (start < 0) return false;
  // The first element's name, with or without a prefix.
  qsizetype end = start + 1;
  while (end < text.size() && !isBlank(text[end]) && text[end] != '>' && text[end] != '/') ++end;
  QByteArrayView name = QByteArrayView(text).sliced(start + 1, end - start - 1);
  if (const qsizetype colon = name.lastIndexOf(':'); colon >= 0) name = name.sliced(colon + 1);
  return name.compare("svg", Qt::CaseInsensitive) == 0;
}

}  // namespace corvane::picture_bounds
