#include "avatars.h"

#include "net/http-client.h"
#include "net/picture-cache.h"
#include "utilities/app-config.h"
#include "utilities/app-log.h"
#include "utilities/color-theme.h"

#include <QCoroCore>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Where `source` of `sourceSize` lands to cover `target` (centred, cropped).
QRectF coverRect(const QSizeF& sourceSize, const QRectF& target) {
  if (sourceSize.isEmpty()) return target;
  const double scale = std::max(target.width() / sourceSize.width(), target.height() / sourceSize.height());
  const QSizeF drawn = sourceSize * scale;
  return QRectF(target.center().x() - drawn.width() / 2, target.center().y() - drawn.height() / 2, drawn.width(),
                drawn.height());
}

}  // namespace

AvatarPicture::AvatarPicture(ImageSource image, QString fallbackAssetPath, QWidget* parent, double shownSide)
    : QWidget(parent),
      image_(std::move(image)),
      fallbackAssetPath_(std::move(fallbackAssetPath)),
      shownSide_(std::max(0.0, shownSide)) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (image_.kind == ImageSource::Kind::svgAsset) {
    svg_ = new QSvgRenderer(image_.resourcePath(), this);
    if (!svg_->isValid()) useFallback();
  } else {
    // An address that may not be fetched shows the fallback at once; a good one is
    // asked for when the avatar is first shown.
    const QUrl url(image_.path.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !HttpClient::isAllowedUrl(url)) useFallback();
  }
}

AvatarPicture::~AvatarPicture() = default;

void AvatarPicture::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (image_.kind == ImageSource::Kind::network && !usingFallback_ && !asked_) {
    asked_ = true;
    startNetworkImage();
  }
}

void AvatarPicture::startNetworkImage() {
  // Decoded for the screen's pixels, not the picture's: a large photo shrinks as it is read.
  const double ratio = devicePixelRatioF();
  const int side = static_cast<int>(std::ceil(std::max(shownSide_, largestSide_) * ratio));
  const QSize shownSize = side > 0 ? QSize(side, side) : QSize();
  if (std::optional<QImage> held = PictureCache::cached(image_.path, shownSize)) {
    bitmap_ = std::move(*held);
    update();
    emit pictureChanged();
    return;
  }
  loading_ = true;
  // The picture arrives later; a callback for an avatar that has gone is dropped.
  // The avatar is the picture's asker: once it and the other askers have gone, the
  // download is dropped.
  QCoro::connect(fetchPicture(image_.path, shownSize, this), this, [this](std::optional<QImage> picture) {
    loading_ = false;
    if (!picture) {
      useFallback();
      return;
    }
    bitmap_ = std::move(*picture);
    update();
    emit pictureChanged();
  });
}

QCoro::Task<std::optional<QImage>> AvatarPicture::fetchPicture(QString url, QSize shownSize, QObject* asker) {
  try {
    auto load = PictureCache::picture(url, shownSize, asker);
    co_return co_await std::move(load);
  } catch (const std::exception& e) {
    // Dropped because nobody shows it any more: nothing to report.
    const auto* http = dynamic_cast<const HttpException*>(&e);
    if (http && http->kind() == HttpException::Kind::cancelled) co_return std::nullopt;
    // The host only: a picture URL may carry signed query parameters.
    clog.warning("Profile picture from " + QUrl(url).host() + " not loaded");
    co_return std::nullopt;
  }
}

void AvatarPicture::useFallback() {
  usingFallback_ = true;
  bitmap_ = QImage();
  if (svg_) svg_->deleteLater();
  svg_ = new QSvgRenderer(":/" + fallbackAssetPath_, this);
  update();
  emit pictureChanged();
}

void AvatarPicture::paintPicture(QPainter& painter, const QRectF& target, const QPainterPath& clip) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipPath(clip, Qt::IntersectClip);
  if (!bitmap_.isNull()) {
    painter.drawImage(coverRect(bitmap_.size(), target), bitmap_);
  } else if (svg_ && svg_->isValid()) {
    QSizeF source = (!usingFallback_ && image_.size.isValid() && !image_.size.isEmpty()) ? QSizeF(image_.size)
                                                                                         : QSizeF(svg_->defaultSize());
    svg_->render(&painter, coverRect(source, target));
    // The built-in pictures are light placeholders: dimmed on the dark theme's background.
    const bool placeholder = usingFallback_ || image_.kind == ImageSource::Kind::svgAsset;
    if (placeholder && currentColorTheme() == ColorTheme::dark) painter.fillRect(target, QColor(0, 0, 0, 150));
  }
  painter.restore();
}

// ---- SquareAvatar ----

SquareAvatar::SquareAvatar(ImageSource image, double size, QWidget* parent, QString fallbackAssetPath)
    : AvatarPicture(
          std::move(image),
          fallbackAssetPath.isEmpty() ? QStringLiteral("assets/svg/profile-square-doctor.svg") : fallbackAssetPath,
          parent, size),
      avatarSize(std::max(0.0, size)) {
  setObjectName("SquareAvatar");
  const auto colors = AppConfig::colors();
  decoration_.color = colors->avatarBackgroundColor;
  decoration_.borderRadius = cornerRadius;
  decoration_.shadows = {BoxShadow{colors->buttonPrimaryShadowColor(), QPointF(0, 1), 0, 1}};
  const QMarginsF m = decoration_.shadowMargins();
  setFixedSize(qCeil(avatarSize + m.left() + m.right()), qCeil(avatarSize + m.top() + m.bottom()));
}

QRectF SquareAvatar::boxRect() const {
  const QMarginsF m = decoration_.shadowMargins();
  return QRectF(m.left(), m.top(), avatarSize, avatarSize);
}

void SquareAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF box = boxRect();
  decoration_.paint(painter, box);
  paintPicture(painter, box, decoration_.clipPath(box));
}

// ---- CircularAvatar ----

CircularAvatar::CircularAvatar(ImageSource image, double radius, QWidget* parent, QString fallbackAssetPath)
    : AvatarPicture(
          std::move(image),
          fallbackAssetPath.isEmpty() ? QStringLiteral("assets/svg/profile-circle-doctor.svg") : fallbackAssetPath,
          parent, 2 * radius),
      radius(std::max(0.0, radius)) {
  setObjectName("CircularAvatar");
  setFixedSize(qCeil(2 * this->radius), qCeil(2 * this->radius));
}

void CircularAvatar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF circle(0, 0, 2 * radius, 2 * radius);
  QPainterPath clip;
  clip.addEllipse(circle);
  paintPicture(painter, circle, clip);
}

}  // namespace corvane
