#pragma once

#include "utilities/image-source.h"
#include "utilities/webContext.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace corvane {

// The kinds of directory records.
enum class SearchObjectType { unknown, doctor, location };
QString toString(SearchObjectType type);
// The part after the dot ("doctor", "location").
QString memberName(SearchObjectType type);

// One built-in default picture of a record kind and shape.
class DefaultProfileImage {
 public:
  DefaultProfileImage(SearchObjectType objectType, ProfileImageType profileImageType)
      : objectType(objectType), profileImageType(profileImageType) {}

  SearchObjectType objectType;
  ProfileImageType profileImageType;
  std::optional<ImageSource> svgImage;

  // "assets/svg/profile-" + shape + "-" + kind + ".svg"
  QString assetPath() const;
  // Proves the asset is there and makes the picture; a failure is logged and swallowed.
  QCoro::Task<void> loadSvgContent();
};

// The four default pictures, loaded once at start-up.
class DefaultProfileImages {
 public:
  DefaultProfileImage squareDoctor{SearchObjectType::doctor, ProfileImageType::square};
  DefaultProfileImage squareLocation{SearchObjectType::location, ProfileImageType::square};
  DefaultProfileImage circularDoctor{SearchObjectType::doctor, ProfileImageType::circle};
  DefaultProfileImage circularLocation{SearchObjectType::location, ProfileImageType::circle};

  QCoro::Task<void> loadDefaultProfileImages();
  // The square picture of the kind; throws for a kind that has none.
  DefaultProfileImage& getDefaultProfileImage(SearchObjectType kind);
};

DefaultProfileImages& defaultProfileImages();

}  // namespace corvane
