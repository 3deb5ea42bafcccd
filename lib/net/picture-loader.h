#pragma once

#include "net/network.h"

#include "utilities/image-source.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <stdexcept>

class QObject;

namespace corvane {

// A reply that arrived but is not a readable picture.
class NotAPicture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An SVG document from the network: a picture from outside is a raster picture.
class SvgPictureRefused : public NotAPicture {
 public:
  using NotAPicture::NotAPicture;
};

// A picture with more pixels than PictureLoader::maxPicturePixels: not decoded.
class PictureTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fetches and decodes pictures: a network picture comes through HttpClient over the
// app's network (https, or http on loopback; a transfer time-out; a size cap) and is
// decoded on the picture pool (two threads of its own, so costly pictures never hold the
// shared workers) by the raster reader of the format its first bytes name, after the
// size that reader allocates was checked. An SVG from the network, known by its
// content, is refused before anything parses it. Widgets do not call it for network
// pictures: they ask the app-wide PictureCache, which calls load() once per address.
// SVG is drawn from the app's own assets only (renderSvg, from the resources).
//
// Work queued for a picture whose owner has gone is dropped; as the application ends,
// the pictures queued are dropped and those being decoded are awaited for exitWaitMs
// at most.
class PictureLoader {
 public:
  static constexpr int timeoutMs = 15000;
  // The most pixels (width x height) a picture may have; read from its header before
  // anything is decoded. A few bytes of PNG can announce gigabytes of pixels.
  // The size checked is the one the decoder allocates (a GIF's canvas, the pictures
  // inside an icon file).
  static constexpr qint64 maxPicturePixels = 4096LL * 4096;
  // How long the application's end waits for the pictures being decoded.
  static constexpr int exitWaitMs = 2000;

  // The network pictures are downloaded through (the app's; set at start-up). While
  // there is none, load() fails.
  static void setNetwork(std::shared_ptr<Network> network);
  // Downloads a picture and decodes it on a worker thread, scaled down to cover
  // `shownSize` (in device pixels; full size when empty). Throws when it cannot be
  // fetched, is larger than the cap (bytes or pixels) or is not a readable raster
  // image (an SVG is logged as refused). The error never quotes the URL's query.
  // `owner`: the object the download belongs to (none: it always runs to its end);
  // when it goes, the download is aborted or its decoding dropped, and the task throws
  // HttpException of kind cancelled.
  static QCoro::Task<QImage> load(QString url, QSize shownSize = {}, QObject* owner = nullptr);
  // Decodes picture bytes as load() does, on the calling thread: reads the size first,
  // throws PictureTooLarge past maxPicturePixels, SvgPictureRefused for an SVG and
  // NotAPicture for anything else that is not a readable raster image of known size.
  // `what` names the picture in the error.
  static QImage decode(const QByteArray& bytes, QSize shownSize = {}, const QString& what = {});
  // Renders a built-in SVG asset at `size` (its own size when empty); a null image
  // when the asset is missing.
  static QImage renderSvg(const ImageSource& source, QSize size);
  // The URL without user, query and fragment, for log lines.
  static QString displayUrl(const QString& url);
};

// Loads `source` for drawing at `size` (a network picture through the app's
// PictureCache); when it cannot be loaded, `fallback` (an SVG asset) instead.
QCoro::Task<QImage> loadImageWithFallback(ImageSource source, ImageSource fallback, QSize size);

}  // namespace corvane
