#pragma once

// What a picture from outside is, and what decoding it will cost, read from its bytes
// before any decoder runs. A raster picture is known by its first bytes and read only
// as that format. The size a decoder reports is not always what it allocates: a GIF
// paints its first frame onto a canvas as large as its logical screen, an icon file
// names one size in its directory and carries a picture of another inside.

#include <QByteArray>
#include <QSize>

#include <optional>

namespace corvane {

namespace picture_bounds {

// The canvas a GIF's first frame is painted on, as large as the decoder may make
// it: the logical screen and the frame, each side the larger of the two. Empty when
// the bytes are not a GIF.
std::optional<QSize> gifCanvas(const QByteArray& bytes, QSize firstFrame);

// The largest picture an icon (ICO or CUR) file carries, read from the headers of
// the pictures inside it (PNG or BMP), not from its directory. Empty when the
// directory or a picture header cannot be read.
std::optional<QSize> largestIcon(const QByteArray& bytes);

// The raster format `bytes` are, from their first bytes ("png", "jpeg", "gif", "bmp",
// "ico", "cur", "pbm", "pgm", "ppm", "xbm" or "xpm"); empty for anything else. A reader
// given this format and no detection of its own reads them as nothing else.
QByteArray rasterFormat(const QByteArray& bytes);

// The size a raster decoder allocates for `bytes` (a PNG, JPEG, GIF, BMP, icon,
// PBM/PGM/PPM, XBM or XPM picture), read by the reader of the format rasterFormat()
// finds, and that format. Empty when the bytes are none of these or their size cannot
// be read.
struct RasterCanvas {
  QByteArray format;
  QSize reported;  // the size the decoder reports
  QSize canvas;    // the size it allocates, at least `reported`
};
std::optional<RasterCanvas> rasterCanvas(const QByteArray& bytes);

// Whether `bytes` are an SVG document, whatever they were named or served as: markup
// whose first element is <svg> (with or without a prefix), past a byte-order mark,
// blanks, the XML declaration, processing instructions, comments and a DOCTYPE, in
// UTF-8, UTF-16 or UTF-32; or gzip-compressed bytes (an .svgz document). Reads the
// text only, never builds the document.
bool isSvg(const QByteArray& bytes);

}  // namespace picture_bounds

}  // namespace corvane
