#include "picture-bounds.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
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

// Whether a link names an element of the document itself.
bool isLocalReference(QStringView url) { return url.trimmed().startsWith('#'); }

// The bytes of a data: URL; empty when it is not one. `readable` is cleared when the
// renderer would read other bytes from it: it decodes a picture from the first
// "base64," in the URL, wherever that stands.
std::optional<QByteArray> dataUrlBytes(QStringView url, bool* readable) {
  *readable = true;
  url = url.trimmed();
  if (!url.startsWith(u"data:", Qt::CaseInsensitive)) return std::nullopt;
  const qsizetype comma = url.indexOf(',');
  if (comma < 0) return QByteArray();
  const qsizetype rendererBase64 = url.indexOf(u"base64,");
  if (rendererBase64 >= 0 && rendererBase64 + 6 != comma) *readable = false;
  const QStringView header = url.mid(5, comma - 5);
  const QByteArray payload = url.mid(comma + 1).toLatin1();
  if (header.endsWith(u";base64", Qt::CaseInsensitive)) return QByteArray::fromBase64(payload);
  return QByteArray::fromPercentEncoding(payload);
}

struct SvgNode {
  int parent = -1;
  std::vector<QString> useTargets;  // the ids a <use> draws again (every link it has)
  std::vector<int> children;
};

// Characters of a style sheet that each start a selector or a declaration ("{" a
// rule, "," another selector of it, ";" another declaration), and those that join
// siblings in a selector ("+", "~"): counted as characters, they are an upper bound
// wherever they stand (in a comment, a string, a value).
struct StyleCount {
  qint64 bytes = 0;
  qint64 rulesAndDeclarations = 0;
  qint64 siblingSteps = 0;
  void add(QStringView text) {
    bytes += text.size();
    for (const QChar c : text) {
      if (c == '{' || c == ',' || c == ';') ++rulesAndDeclarations;
      if (c == '+' || c == '~') ++siblingSteps;
    }
  }
};

// Whether an entity's value names no other entity: any "&" in it starts a character
// reference, and none of them stands for "&" (which would name one once expanded).
bool namesNoEntity(QStringView value) {
  for (qsizetype at = value.indexOf('&'); at >= 0; at = value.indexOf('&', at + 1)) {
    if (at + 1 >= value.size() || value[at + 1] != '#') return false;
    const qsizetype end = value.indexOf(';', at);
    if (end < 0) return false;
    const QStringView code = value.mid(at + 2, end - at - 2);
    bool number = false;
    const uint character = code.startsWith('x') ? code.mid(1).toUInt(&number, 16) : code.toUInt(&number, 10);
    if (!number || character == '&') return false;
  }
  return true;
}

// How many characters the document reads once its entities are expanded, counted
// until it passes `limit`: each entity is read again wherever it is named. -1 when an
// entity names another or a parameter entity is declared: their expansion is not
// bounded by this count.
qint64 expandedSize(const QByteArray& bytes, const QXmlStreamReader& xml, qint64 limit) {
  static const QRegularExpression parameterEntity(QStringLiteral("<!ENTITY\\s+%"));
  if (xml.text().contains(parameterEntity)) return -1;
  QHash<QByteArray, qint64> lengths;
  qsizetype longestName = 0;
  const QXmlStreamEntityDeclarations entities = xml.entityDeclarations();
  for (const QXmlStreamEntityDeclaration& entity : entities) {
    if (!namesNoEntity(entity.value())) return -1;
    lengths.insert(entity.name().toUtf8(), entity.value().size());
    longestName = std::max(longestName, entity.name().toUtf8().size());
  }
  qint64 size = bytes.size();
  if (lengths.isEmpty()) return size;
  for (qsizetype at = bytes.indexOf('&'); at >= 0 && size <= limit; at = bytes.indexOf('&', at + 1)) {
    // A name no longer than the longest declared one, then ";".
    const QByteArray candidate = bytes.mid(at + 1, longestName + 1);
    const qsizetype end = candidate.indexOf(';');
    if (end > 0) size += lengths.value(candidate.left(end), 0);
  }
  return size;
}

// Elements drawn from `roots`, each <use> counting its targets again (every element
// that bears the id it names); past `limit` the count stops at limit + 1. -1 when uses
// refer to each other in a circle.
qint64 drawnElements(std::vector<SvgNode>& nodes, const QHash<QString, std::vector<int>>& ids, qint64 limit) {
  enum class State : char { unvisited, open, done };
  const auto n = nodes.size();
  std::vector<State> state(n, State::unvisited);
  std::vector<qint64> cost(n, 0);
  std::vector<std::vector<int>> targets(n);
  for (size_t i = 0; i < n; ++i) {
    for (const QString& id : nodes[i].useTargets) {
      const auto named = ids.find(id);
      if (named != ids.end()) targets[i].insert(targets[i].end(), named->begin(), named->end());
    }
  }

  const auto dependencies = [&](int node, auto&& visit) {
    for (const int child : nodes[static_cast<size_t>(node)].children) visit(child);
    for (const int target : targets[static_cast<size_t>(node)]) visit(target);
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
  QHash<QString, std::vector<int>> ids;
  std::vector<int> open;
  int openStyles = 0;  // <style> elements open around the text read
  StyleCount style;
  qint64 matchedWeight = 0;  // what matching one style rule against every element costs
  // Read as the SVG renderer reads it: prefixes are part of the names.
  QXmlStreamReader xml(bytes);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::DTD) {
      const qint64 expanded = expandedSize(bytes, xml, bounds.maxBytes);
      if (expanded < 0) {
        cost.refusal = QStringLiteral("SVG picture whose entities name other entities");
        return cost;
      }
      if (expanded > bounds.maxBytes) {
        cost.refusal =
            QStringLiteral("SVG picture of more than %1 bytes once its entities are read").arg(bounds.maxBytes);
        return cost;
      }
      continue;
    }
    if (token == QXmlStreamReader::ProcessingInstruction &&
        xml.processingInstructionTarget().compare(u"xml-stylesheet", Qt::CaseInsensitive) == 0) {
      cost.refusal = QStringLiteral("SVG picture that names a style sheet");
      return cost;
    }
    if (token == QXmlStreamReader::Characters && openStyles > 0) {
      style.add(xml.text());
      if (style.bytes > bounds.maxStyleBytes) {
        cost.refusal = QStringLiteral("SVG picture with more than %1 bytes of style sheets").arg(bounds.maxStyleBytes);
        return cost;
      }
      continue;
    }
    if (token == QXmlStreamReader::EndElement) {
      if (!open.empty()) open.pop_back();
      if (openStyles > 0 && localName(xml.qualifiedName()) == u"style") --openStyles;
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
    if (name == u"style") ++openStyles;
    SvgNode node;
    node.parent = open.empty() ? -1 : open.back();
    const int index = static_cast<int>(nodes.size());
    qint64 comparedCharacters = 0;  // of its class and id, compared with the rules'
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute& attribute : attributes) {
      const QStringView attributeName = localName(attribute.qualifiedName());
      const QStringView value = attribute.value();
      if (attributeName == u"class" || attributeName == u"id") comparedCharacters += value.size();
      // An element is known by its id, or its xml:id.
      if (attribute.qualifiedName() == u"id" || attribute.qualifiedName() == u"xml:id") {
        auto& named = ids[value.toString()];
        if (named.empty() || named.back() != index) named.push_back(index);
      }
      // Every link is checked: the renderer reads one of them, not always the last.
      if (attributeName != u"href" || value.isEmpty()) continue;
      if (name != u"image" && isLocalReference(value)) {
        if (name == u"use") node.useTargets.push_back(value.trimmed().mid(1).toString());
        continue;
      }
      // Only pictures carried in the document may be named, and they are bounded
      // like any other.
      bool readable = true;
      const auto data = dataUrlBytes(value, &readable);
      if (!data) {
        cost.refusal = QStringLiteral("SVG picture that names something outside it");
        return cost;
      }
      const auto embedded = rasterCanvas(*data);
      if (!readable || (!data->isEmpty() && !embedded)) {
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
    matchedWeight += 1 + comparedCharacters / 8;
    if (node.parent >= 0) nodes[static_cast<size_t>(node.parent)].children.push_back(index);
    nodes.push_back(std::move(node));
    open.push_back(index);
  }
  if (xml.hasError() || nodes.empty()) {
    cost.unreadable = true;
    cost.refusal = QStringLiteral("unreadable SVG picture");
    return cost;
  }
  // Every rule is matched against every element; each step of a sibling combinator
  // looks its element up among its siblings, about a nanosecond each.
  const qint64 siblingStep = 1 + static_cast<qint64>(nodes.size()) / 64;
  cost.styleWork = matchedWeight * (style.rulesAndDeclarations + style.siblingSteps * siblingStep);
  if (cost.styleWork > bounds.maxStyleWork) {
    cost.refusal = QStringLiteral("SVG picture whose style sheets cost %1 matches").arg(cost.styleWork);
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
