#pragma once

// What decoding a picture from outside will cost, read from its bytes before any
// decoder runs. The size a decoder reports is not always what it allocates: a GIF
// paints its first frame onto a canvas as large as its logical screen, an icon file
// names one size in its directory and carries a picture of another inside. An SVG
// costs what it draws, not what it weighs: every element is parsed into a node, a
// <use> draws its target again, every rule of its style sheets is matched against
// every element, and an entity it declares is read again wherever it is named.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace corvane {

struct SvgBounds {
  qint64 maxBytes = 1024 * 1024;  // the document as it came (compressed SVG is refused)
  int maxDepth = 64;              // elements within elements
  // Elements drawn, each <use> counting everything it draws again.
  qint64 maxDrawnElements = 10000;
  // Elements drawn times pixels drawn on: many shapes over a large canvas cost as
  // much as many more over a small one.
  qint64 maxDrawnWork = 2'000'000'000;
  // The text of its style sheets (<style> elements), all together.
  qint64 maxStyleBytes = 64 * 1024;
  // Style rules and declarations times the elements they are matched against (0.1 to
  // 0.2 us each): each element is matched against every rule, a rule's declarations
  // are applied to each element it matches, a long class or id is compared character
  // by character, and a sibling combinator walks the element's siblings.
  qint64 maxStyleWork = 1'500'000;
};

struct SvgCost {
  qint64 drawnElements = 0;
  qint64 styleWork = 0;       // as SvgBounds::maxStyleWork counts it
  qint64 embeddedPixels = 0;  // of the pictures embedded as data: URLs
  // Why the document is refused; empty when it may be drawn.
  QString refusal;
  bool unreadable = false;  // not a well-formed document at all
};

namespace picture_bounds {

// The canvas a GIF's first frame is painted on, as large as the decoder may make
// it: the logical screen and the frame, each side the larger of the two. Empty when
// the bytes are not a GIF.
std::optional<QSize> gifCanvas(const QByteArray& bytes, QSize firstFrame);

// The largest picture an icon (ICO or CUR) file carries, read from the headers of
// the pictures inside it (PNG or BMP), not from its directory. Empty when the
// directory or a picture header cannot be read.
std::optional<QSize> largestIcon(const QByteArray& bytes);

// The size a raster decoder allocates for `bytes` (a PNG, JPEG, GIF, BMP, icon,
// PBM/PGM/PPM, XBM or XPM picture), and the format it was read as. Empty when the
// bytes are none of these or their size cannot be read.
struct RasterCanvas {
  QByteArray format;
  QSize reported;  // the size the decoder reports
  QSize canvas;    // the size it allocates, at least `reported`
};
std::optional<RasterCanvas> rasterCanvas(const QByteArray& bytes);

// Reads an SVG document's elements without building it. `maxEmbeddedPixels` bounds
// the pictures it embeds as data: URLs, all together. The renderer reads what a
// document names outside itself (a file, a resource, a style sheet), so a document is
// refused when any link of any element (href, xlink:href or any other prefix) names
// something other than an element of its own or a picture it embeds, and when it
// names an external style sheet.
SvgCost svgCost(const QByteArray& bytes, const SvgBounds& bounds, qint64 maxEmbeddedPixels);

// Whether bytes are gzip-compressed (an .svgz document).
bool isCompressed(const QByteArray& bytes);

}  // namespace picture_bounds

}  // namespace corvane
