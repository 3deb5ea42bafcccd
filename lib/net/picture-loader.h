#pragma once

#include "utilities/image-source.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <stdexcept>

namespace corvane {

// The one way pictures reach the app: network pictures come through HttpClient (https,
// or http on loopback; a transfer time-out; a size cap), built-in SVG assets are
// rendered from the resources.
// A reply that arrived but is not a readable picture.
class NotAPicture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PictureLoader {
 public:
  static constexpr qint64 maxPictureBytes = 10 * 1024 * 1024;
  static constexpr int timeoutMs = 15000;

  // Downloads and decodes a picture; throws when it cannot be fetched, is larger than
  // the cap or is not a readable image. The error never quotes the URL's query.
  static QCoro::Task<QImage> load(QString url);
  // Renders a built-in SVG asset at `size` (its own size when empty); a null image
  // when the asset is missing.
  static QImage renderSvg(const ImageSource& source, QSize size);
  // The URL without user, query and fragment, for log lines.
  static QString displayUrl(const QString& url);
};

// Loads `source` for drawing at `size`; when it cannot be loaded, `fallback` (an SVG
// asset) instead.
QCoro::Task<QImage> loadImageWithFallback(ImageSource source, ImageSource fallback, QSize size);

}  // namespace corvane
