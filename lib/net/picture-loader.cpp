#include "picture-loader.h"

#include "net/http-client.h"
#include "net/picture-bounds.h"
#include "net/picture-cache.h"
#include "net/reply-limits.h"
#include "utilities/app-log.h"
#include "utilities/worker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace corvane {

QString PictureLoader::displayUrl(const QString& url) {
  return QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

namespace {

// The threads pictures are decoded on: a few of their own, so pictures that arrive
// together never hold the worker pool the app's other jobs (reading a reply) wait for.
QThreadPool& pictureDecoding() {
  static QThreadPool* pool = [] {
    auto* decoding = new QThreadPool();
    decoding->setObjectName(QStringLiteral("Picture decoding"));
    decoding->setMaxThreadCount(2);
    // As the application goes, the pictures queued are dropped and those being
    // decoded (each bounded by maxPicturePixels) get a short while to end.
    qAddPostRoutine([] {
      pictureDecoding().clear();
      pictureDecoding().waitForDone(PictureLoader::exitWaitMs);
    });
    return decoding;
  }();
  return *pool;
}

// Decodes on a worker thread: a large picture never holds up the window. A failure
// that is not one of the loader's own is a picture that does not read. When `dropped`
// is set before the work starts (its owner went), nothing is decoded.
QCoro::Task<QImage> decodeLater(QByteArray bytes, QSize shownSize, QString what,
                                std::shared_ptr<std::atomic<bool>> dropped) {
  return runOnWorker(
      pictureDecoding(),
      [bytes = std::move(bytes), shownSize, what = std::move(what), dropped = std::move(dropped)]() -> QImage {
        if (dropped->load()) throw HttpException::ownerGone();
        try {
          return PictureLoader::decode(bytes, shownSize, what);
        } catch (const PictureTooLarge&) {
          throw;
        } catch (const NotAPicture&) {
          throw;
        } catch (const std::exception& e) {
          throw NotAPicture(e.what());
        }
      });
}

}  // namespace

namespace {
std::weak_ptr<Network>& pictureNetwork() {
  static std::weak_ptr<Network> network;
  return network;
}
}  // namespace

void PictureLoader::setNetwork(std::shared_ptr<Network> network) { pictureNetwork() = network; }

QCoro::Task<QImage> PictureLoader::load(QString url, QSize shownSize, QObject* owner) {
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  if (!parsed.isValid() || !HttpClient::isAllowedUrl(parsed)) {
    throw std::runtime_error(("Picture URL refused: " + displayUrl(url)).toStdString());
  }
  const std::shared_ptr<Network> network = pictureNetwork().lock();
  if (!network) throw std::runtime_error(("No network for the picture " + displayUrl(url)).toStdString());
  const bool owned = owner != nullptr;
  const QPointer<QObject> alive(owner);
  HttpClient client(network, owner);
  // The picture's size cap: a larger body is aborted as soon as it shows.
  applyReplyLimit(client, ReplyKind::picture);
  client.timeoutMs = timeoutMs;
  auto call = client.get(parsed.toString());
  const HttpResponse response = co_await std::move(call);
  if (owned && !alive) throw HttpException::ownerGone();
  auto dropped = std::make_shared<std::atomic<bool>>(false);
  if (owned) QObject::connect(alive.data(), &QObject::destroyed, [dropped] { dropped->store(true); });
  auto decoding = decodeLater(response.body, shownSize, displayUrl(url), dropped);
  try {
    QImage image = co_await std::move(decoding);
    if (owned && !alive) throw HttpException::ownerGone();
    co_return image;
  } catch (const SvgPictureRefused& e) {
    clog.warning(QString::fromStdString(e.what()));
    throw;
  }
}

namespace {

[[noreturn]] void refuseSize(QSize size, const QString& what) {
  throw PictureTooLarge(QStringLiteral("Picture of %1 x %2 pixels refused: %3")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(what)
                            .toStdString());
}

qint64 pixelsOf(QSize size) { return static_cast<qint64>(size.width()) * size.height(); }

// Just large enough to cover the shown size (the picture is drawn to cover); the
// picture's own size when it is smaller or no size is given.
QSize coverSize(QSize size, QSize shownSize) {
  if (!shownSize.isValid() || shownSize.isEmpty()) return size;
  const double scale = std::max(static_cast<double>(shownSize.width()) / size.width(),
                                static_cast<double>(shownSize.height()) / size.height());
  if (scale >= 1.0) return size;
  return {std::max(1, static_cast<int>(std::ceil(size.width() * scale))),
          std::max(1, static_cast<int>(std::ceil(size.height() * scale)))};
}

}  // namespace

QImage PictureLoader::decode(const QByteArray& bytes, QSize shownSize, const QString& what) {
  // Known by what it holds, whatever its address or content type say; never parsed.
  if (picture_bounds::isSvg(bytes)) {
    throw SvgPictureRefused(
        ("SVG picture refused, a picture from the network is a raster picture: " + what).toStdString());
  }
  // Only formats whose allocation is known are read, each by its own reader alone:
  // the size a decoder reports is not always the size it allocates.
  const auto canvas = picture_bounds::rasterCanvas(bytes);
  if (!canvas || canvas->reported.isEmpty()) throw NotAPicture(what.toStdString());
  if (pixelsOf(canvas->canvas) > maxPicturePixels) refuseSize(canvas->canvas, what);
  // A GIF comes out as large as its canvas, whatever its first frame reports.
  const QSize target = coverSize(canvas->format == "gif" ? canvas->canvas : canvas->reported, shownSize);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, canvas->format);
  reader.setAutoDetectImageFormat(false);
  if (target != reader.size()) reader.setScaledSize(target);
  QImage image = reader.read();
  if (image.isNull()) throw NotAPicture(what.toStdString());
  return image;
}

QImage PictureLoader::renderSvg(const ImageSource& source, QSize size) {
  QSvgRenderer renderer(source.resourcePath());
  if (!renderer.isValid()) return {};
  if (size.isEmpty()) size = source.size;
  if (size.isEmpty()) size = renderer.defaultSize();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

QCoro::Task<QImage> loadImageWithFallback(ImageSource source, ImageSource fallback, QSize size) {
  if (source.kind == ImageSource::Kind::network) {
    try {
      const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
      // Through the app's picture cache: one download however many ask for it.
      auto call = PictureCache::picture(source.path, size.isEmpty() ? QSize() : size * ratio);
      co_return co_await std::move(call);
    } catch (const NotAPicture& e) {
      clog.warning("Profile image is not a picture: " + errorText(e));
    } catch (const std::exception& e) {
      clog.warning("Profile image not loaded: " + errorText(e));
    }
    source = std::move(fallback);
  }
  co_return PictureLoader::renderSvg(source, size);
}

}  // namespace corvane
