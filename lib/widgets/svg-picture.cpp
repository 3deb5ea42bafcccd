/*
 * Renders an SVG resource centred in the widget with its aspect ratio kept, directly or, when a
 * tint is set, through an off-screen image. An asset that fails to load paints nothing.
 */
#include "svg-picture.h"

#include "widgets/keyboard-access.h"

#include <QPainter>
#include <QSvgRenderer>

namespace corvane {

SvgPicture::SvgPicture(const QString& assetPath, QWidget* parent)
    : QWidget(parent), assetPath_(assetPath), renderer_(new QSvgRenderer(":/" + assetPath, this)) {
  // A picture is decorative unless its user names it.
  markDecorative(this);
  setAttribute(Qt::WA_TranslucentBackground);
}

bool SvgPicture::isValidPicture() const { return renderer_->isValid(); }

void SvgPicture::setHeightOnly(int height) {
  const QSize def = renderer_->isValid() ? renderer_->defaultSize() : QSize(height, height);
  // A default size of 24 by 12 at height 18 gives width 24 * 18 / 12 = 36; integer division drops
  // fractions.
  const int width = def.height() > 0 ? def.width() * height / def.height() : height;
  setFixedSize(width, height);
}

QSize SvgPicture::sizeHint() const { return renderer_->isValid() ? renderer_->defaultSize() : QSize(24, 24); }

void SvgPicture::paintEvent(QPaintEvent*) {
  if (!renderer_->isValid()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QSizeF picture = renderer_->defaultSize();
  picture.scale(size(), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - picture.width()) / 2, (height() - picture.height()) / 2), picture);
  if (!tint_.isValid()) {
    renderer_->render(&painter, target);
    return;
  }
  // The tint needs its own transparent image: composed on the widget, it would also colour the
  // background already there.
  QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatioF());
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    renderer_->render(&p, target);
    // SourceIn takes the tint's colour but scales it by the alpha already drawn, so antialiased
    // edges survive.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(), size()), tint_);
  }
  painter.drawImage(QPoint(0, 0), image);
}

}  // namespace corvane
