#include "picture-loader.h"

#include "net/http-client.h"
#include "net/reply-limits.h"
#include "utilities/app-log.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

namespace corvane {

QString PictureLoader::displayUrl(const QString& url) {
  return QUrl(url).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QCoro::Task<QImage> PictureLoader::load(QString url) {
  const QUrl parsed(url.trimmed(), QUrl::StrictMode);
  if (!parsed.isValid() || !HttpClient::isAllowedUrl(parsed)) {
    throw std::runtime_error(("Picture URL refused: " + displayUrl(url)).toStdString());
  }
  HttpClient client;
  applyReplyLimit(client, ReplyKind::picture);
  client.timeoutMs = timeoutMs;
  auto call = client.get(parsed.toString());
  const HttpResponse response = co_await std::move(call);
  if (response.body.size() > maxPictureBytes) {
    throw std::runtime_error(("Picture too large: " + displayUrl(url)).toStdString());
  }
  QImage image;
  if (!image.loadFromData(response.body) || image.isNull()) {
    throw NotAPicture(displayUrl(url).toStdString());
  }
  co_return image;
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
      auto call = PictureLoader::load(source.path);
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
