/*
 * Locates the built-in default pictures, loads them into one shared set and hands out the square
 * one for a record kind. defaultProfileImages() gives access to the set, and
 * loadDefaultProfileImages() has to run before the pictures hold an image. A failed load leaves
 * svgImage as it was, so a lookup can return a picture without one.
 */
#include "searchBase-model.h"

#include "utilities/app-log.h"

#include <QFile>

#include <stdexcept>

namespace corvane {

QString toString(SearchObjectType type) { return "SearchObjectType." + memberName(type); }

QString memberName(SearchObjectType type) {
  switch (type) {
    case SearchObjectType::unknown: return "unknown";
    case SearchObjectType::doctor: return "doctor";
    case SearchObjectType::location: return "location";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // when a new kind is not handled.
  return "unknown";
}

QString DefaultProfileImage::assetPath() const {
  const QString shape = profileImageType == ProfileImageType::square ? "square" : "circle";
  return "assets/svg/profile-" + shape + "-" + memberName(objectType) + ".svg";
}

QCoro::Task<void> DefaultProfileImage::loadSvgContent() {
  try {
    // The ":/" prefix opens the path in Qt's resource system. The bytes read are only a check that
    // the asset exists and is not empty; the picture itself is made from the path.
    QFile file(":/" + assetPath());
    if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty()) {
      throw std::runtime_error(("Unable to load asset: \"" + assetPath() + "\"").toStdString());
    }
    svgImage = ImageSource::svgAsset(assetPath(), QSize(297, 297));
  } catch (const std::exception& e) {
    clog.error("Error loading SVG content for " + toString(objectType) + ": " + errorText(e), StackTrace::current());
  }
  // Makes this function a coroutine, as nothing in it is awaited.
  co_return;
}

QCoro::Task<void> DefaultProfileImages::loadDefaultProfileImages() {
  try {
    clog.info("Loading default profile images...");
    auto a = squareDoctor.loadSvgContent();
    auto b = squareLocation.loadSvgContent();
    auto c = circularDoctor.loadSvgContent();
    auto d = circularLocation.loadSvgContent();
    // loadSvgContent catches its own standard exceptions, so one picture that fails does not keep
    // the others from loading, and the success line below is logged even then.
    co_await a;
    co_await b;
    co_await c;
    co_await d;
    clog.info("Default profile images loaded successfully.");
  } catch (const std::exception& e) {
    clog.error("Error loading default profile images: " + errorText(e), StackTrace::current());
  }
}

DefaultProfileImage& DefaultProfileImages::getDefaultProfileImage(SearchObjectType kind) {
  try {
    if (kind == SearchObjectType::doctor) return squareDoctor;
    if (kind == SearchObjectType::location) return squareLocation;
    const QString message = "Unknown SearchObjectType: " + toString(kind);
    clog.error(message);
    // Caught just below and rethrown with more context, so callers see std::runtime_error, not
    // std::invalid_argument.
    throw std::invalid_argument(message.toStdString());
  } catch (const std::exception& e) {
    clog.error("Error in DefaultProfileImage.getDefaultProfileImage: " + errorText(e), StackTrace::current());
    throw std::runtime_error(("Error DefaultProfileImage.getDefaultProfileImage for " + toString(kind) + " with " +
                              toString(ProfileImageType::square) + " type: " + errorText(e))
                                 .toStdString());
  }
}

DefaultProfileImages& defaultProfileImages() {
  // Created on the first call and kept until the program ends, so references to the set and its
  // pictures stay valid.
  static DefaultProfileImages images;
  return images;
}

}  // namespace corvane
