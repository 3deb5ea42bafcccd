#pragma once

// Profile pictures: the picture that covers an avatar's shape (AvatarPicture), in a
// square (SquareAvatar) or a circle (CircularAvatar).

#include "utilities/app-config.h"
#include "utilities/image-source.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <optional>

class QPainter;
class QPainterPath;
class QSvgRenderer;

namespace corvane {

// The picture of an avatar, drawn to cover its shape (keeping its aspect ratio and
// cropping what overflows). A built-in SVG asset is drawn at once; a network image
// comes from the app's PictureCache (http or https only, at most 10 MB, 15 s, a raster
// picture), asked for when the avatar is first shown and decoded for the pixels it is
// shown at: an avatar built only to be measured costs no request, one whose picture is
// held shows it as it appears, and one that goes before its picture arrives drops the
// download it alone waited for. While it loads the
// avatar shows its background; a failed image, any other kind of URL or a missing
// asset shows the fallback picture: the one given (a record passes its kind's default
// picture), else the default doctor picture of the avatar's shape.
class AvatarPicture : public QWidget {
  Q_OBJECT
 public:
  ~AvatarPicture() override;

  const ImageSource& image() const { return image_; }
  // A network image asked for and not arrived yet (never before the first show).
  bool isLoading() const { return loading_; }
  bool showsFallback() const { return usingFallback_; }
  // The largest side the avatar may be shown at where it stands (its card built anew
  // larger after a resize): a network picture is asked for at that side, so the
  // larger avatar finds it held. Set before the avatar is first shown.
  void setLargestShownSide(double side) { largestSide_ = std::max(0.0, side); }

 signals:
  // The network image arrived or the fallback took its place.
  void pictureChanged();

 protected:
  // `shownSide`: the side of the square the picture covers (a network picture is
  // decoded no larger than that needs).
  AvatarPicture(ImageSource image, QString fallbackAssetPath, QWidget* parent, double shownSide = 0);
  // Draws the picture to cover `target`, clipped to `clip`.
  void paintPicture(QPainter& painter, const QRectF& target, const QPainterPath& clip) const;
  void showEvent(QShowEvent* event) override;

 private:
  void startNetworkImage();
  static QCoro::Task<std::optional<QImage>> fetchPicture(QString url, QSize shownSize, QObject* asker);
  void useFallback();

  ImageSource image_;
  QString fallbackAssetPath_;
  double shownSide_ = 0;
  double largestSide_ = 0;
  QSvgRenderer* svg_ = nullptr;
  QImage bitmap_;
  bool loading_ = false;
  bool usingFallback_ = false;
  bool asked_ = false;  // the network image was asked for (once, at the first show)
};

// A square profile picture with corners rounded 5 on the palette's avatar background
// and a one-pixel grey shadow (offset 1 down, no blur). The widget leaves the shadow
// its room: it is size + 2 wide and size + 2 high, the square at (1, 0).
class SquareAvatar : public AvatarPicture {
  Q_OBJECT
 public:
  SquareAvatar(ImageSource image, double size, QWidget* parent = nullptr, QString fallbackAssetPath = {});

  static constexpr double cornerRadius = 5;
  // The side of the square (named so as not to hide QWidget::size()).
  const double avatarSize;
  // The square within the widget.
  QRectF boxRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BoxDecoration decoration_;
};

// A circular profile picture of the given radius (the widget is 2 * radius square).
class CircularAvatar : public AvatarPicture {
  Q_OBJECT
 public:
  CircularAvatar(ImageSource image, double radius, QWidget* parent = nullptr, QString fallbackAssetPath = {});

  const double radius;

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace corvane
