#include "picture-bounds.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <vector>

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

const QSet<QByteArray>& rasterFormats() {
  static const QSet<QByteArray> formats = {"png", "jpeg", "gif", "bmp", "ico", "cur",
                                           "pbm", "pgm",  "ppm", "xbm", "xpm"};
  return formats;
}

QStringView localName(QStringView qualified) {
  const qsizetype colon = qualified.lastIndexOf(':');
  return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// The bytes of a data: URL; empty when it is not one.
std::optional<QByteArray> dataUrlBytes(QStringView url) {
  url = url.trimmed();
  if (!url.startsWith(u"data:", Qt::CaseInsensitive)) return std::nullopt;
  const qsizetype comma = url.indexOf(',');
  if (comma < 0) return QByteArray();
  const QStringView header = url.mid(5, comma - 5);
  const QByteArray payload = url.mid(comma + 1).toLatin1();
  if (header.endsWith(u";base64", Qt::CaseInsensitive)) return QByteArray::fromBase64(payload);
  return QByteArray::fromPercentEncoding(payload);
}

struct SvgNode {
  int parent = -1;
  QString useTarget;  // the id a <use> draws again
  std::vector<int> children;
};

// Elements drawn from `roots`, each <use> counting its target again; past `limit`
// the count stops at limit + 1. -1 when uses refer to each other in a circle.
qint64 drawnElements(std::vector<SvgNode>& nodes, const QHash<QString, int>& ids, qint64 limit) {
  enum class State : char { unvisited, open, done };
  const auto n = nodes.size();
  std::vector<State> state(n, State::unvisited);
  std::vector<qint64> cost(n, 0);
  std::vector<int> target(n, -1);
  for (size_t i = 0; i < n; ++i)
    if (!nodes[i].useTarget.isEmpty()) target[i] = ids.value(nodes[i].useTarget, -1);

  const auto dependencies = [&](int node, auto&& visit) {
    for (const int child : nodes[static_cast<size_t>(node)].children) visit(child);
    if (target[static_cast<size_t>(node)] >= 0) visit(target[static_cast<size_t>(node)]);
  };
  qint64 total = 0;
  // Depth-first without recursion: a chain of uses may be as long as the document.
  std::vector<std::pair<int, bool>> stack;  // node, finishing
  for (size_t root = 0; root < n; ++root) {
    if (nodes[root].parent >= 0) continue;
    stack.push_back({static_cast<int>(root), false});
    while (!stack.empty()) {
      const auto [node, finishing] = stack.back();
      stack.pop_back();
      const auto at = static_cast<size_t>(node);
      if (finishing) {
        qint64 sum = 1;
        dependencies(node,
                     [&](int dependency) { sum = std::min(limit + 1, sum + cost[static_cast<size_t>(dependency)]); });
        cost[at] = sum;
        state[at] = State::done;
        continue;
      }
      if (state[at] == State::done) continue;
      if (state[at] == State::open) return -1;  // an ancestor on the current path
      state[at] = State::open;
      stack.push_back({node, true});
      bool circle = false;
      dependencies(node, [&](int dependency) {
        const State s = state[static_cast<size_t>(dependency)];
        if (s == State::open) circle = true;
        if (s == State::unvisited) stack.push_back({dependency, false});
      });
      if (circle) return -1;
    }
    total = std::min(limit + 1, total + cost[root]);
  }
  return total;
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

std::optional<RasterCanvas> rasterCanvas(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  RasterCanvas result;
  result.format = reader.format();
  if (!rasterFormats().contains(result.format)) return std::nullopt;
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

bool isCompressed(const QByteArray& bytes) {
  return bytes.size() >= 2 && static_cast<quint8>(bytes[0]) == 0x1f && static_cast<quint8>(bytes[1]) == 0x8b;
}

SvgCost svgCost(const QByteArray& bytes, const SvgBounds& bounds, qint64 maxEmbeddedPixels) {
  SvgCost cost;
  if (isCompressed(bytes)) {
    cost.refusal = QStringLiteral("compressed SVG picture");
    return cost;
  }
  if (bytes.size() > bounds.maxBytes) {
    cost.refusal = QStringLiteral("SVG picture of %1 bytes").arg(bytes.size());
    return cost;
  }
  std::vector<SvgNode> nodes;
  QHash<QString, int> ids;
  std::vector<int> open;
  // Read as the SVG renderer reads it: prefixes are part of the names.
  QXmlStreamReader xml(bytes);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    if (static_cast<qint64>(nodes.size()) >= bounds.maxDrawnElements) {
      cost.refusal = QStringLiteral("SVG picture of more than %1 elements").arg(bounds.maxDrawnElements);
      return cost;
    }
    if (static_cast<int>(open.size()) >= bounds.maxDepth) {
      cost.refusal = QStringLiteral("SVG picture nested more than %1 deep").arg(bounds.maxDepth);
      return cost;
    }
    const QStringView name = localName(xml.qualifiedName());
    SvgNode node;
    node.parent = open.empty() ? -1 : open.back();
    QStringView href;
    QStringView id;
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
      const QStringView attributeName = localName(attribute.qualifiedName());
      if (attributeName == u"href")
        href = attribute.value();
      else if (attributeName == u"id" && attribute.qualifiedName() == u"id")
        id = attribute.value();
    }
    if (name == u"use" && href.trimmed().startsWith('#')) node.useTarget = href.trimmed().mid(1).toString();
    if (name == u"image" && !href.isEmpty()) {
      // The renderer reads what an <image> names: only pictures carried in the
      // document are allowed, and they are bounded like any other.
      const auto data = dataUrlBytes(href);
      if (!data) {
        cost.refusal = QStringLiteral("SVG picture that names another picture");
        return cost;
      }
      const auto embedded = rasterCanvas(*data);
      if (!data->isEmpty() && !embedded) {
        cost.refusal = QStringLiteral("SVG picture that embeds a picture of unknown kind");
        return cost;
      }
      if (embedded) {
        cost.embeddedPixels += static_cast<qint64>(embedded->canvas.width()) * embedded->canvas.height();
        if (cost.embeddedPixels > maxEmbeddedPixels) {
          cost.refusal = QStringLiteral("SVG picture embedding pictures of %1 pixels").arg(cost.embeddedPixels);
          return cost;
        }
      }
    }
    const int index = static_cast<int>(nodes.size());
    if (!id.isEmpty() && !ids.contains(id.toString())) ids.insert(id.toString(), index);
    if (node.parent >= 0) nodes[static_cast<size_t>(node.parent)].children.push_back(index);
    nodes.push_back(std::move(node));
    open.push_back(index);
  }
  if (xml.hasError() || nodes.empty()) {
    cost.unreadable = true;
    cost.refusal = QStringLiteral("unreadable SVG picture");
    return cost;
  }
  cost.drawnElements = drawnElements(nodes, ids, bounds.maxDrawnElements);
  if (cost.drawnElements < 0) {
    cost.refusal = QStringLiteral("SVG picture whose uses draw each other");
  } else if (cost.drawnElements > bounds.maxDrawnElements) {
    cost.refusal = QStringLiteral("SVG picture drawing more than %1 elements").arg(bounds.maxDrawnElements);
  }
  return cost;
}

}  // namespace corvane::picture_bounds
