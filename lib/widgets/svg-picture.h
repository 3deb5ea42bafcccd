#pragma once

#include "utilities/image-source.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QSvgRenderer;

namespace corvane {

// Draws a built-in SVG asset at a fixed height (its width follows the picture's
// aspect ratio) or at a fixed size. While (or when) the asset cannot be drawn it
// shows the placeholder widget given, if any.
class SvgPicture : public QWidget {
  Q_OBJECT
 public:
  explicit SvgPicture(const QString& assetPath, QWidget* parent = nullptr);
  void setHeightOnly(int height);
  void setTint(const QColor& color) {
    tint_ = color;
    update();
  }
  bool isValidPicture() const;
  const QString& assetPath() const { return assetPath_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString assetPath_;
  QSvgRenderer* renderer_;
  QColor tint_;
};

}  // namespace corvane
