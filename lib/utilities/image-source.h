#pragma once

#include <QSize>
#include <QString>

namespace corvane {

// Where a picture comes from: a built-in SVG asset (path as the brand document and
// records name it, e.g. "assets/svg/tab-doctor.svg") or a network image URL.
struct ImageSource {
  enum class Kind { svgAsset, network };
  Kind kind = Kind::svgAsset;
  QString path;
  QSize size;  // the size an SVG is rendered at (empty: its own size)
  double scale = 1.0;

  static ImageSource svgAsset(QString assetPath, QSize size = {}) {
    return ImageSource{Kind::svgAsset, std::move(assetPath), size, 1.0};
  }
  static ImageSource network(QString url, double scale = 1.0) {
    return ImageSource{Kind::network, std::move(url), {}, scale};
  }
  // The Qt resource path of a built-in asset.
  QString resourcePath() const { return ":/" + path; }
  bool operator==(const ImageSource&) const = default;
};

}  // namespace corvane
