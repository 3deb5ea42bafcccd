#pragma once

#include "models/common-models.h"
#include "models/brands.h"
#include "models/json-reading.h"
#include "utilities/image-source.h"

#include <QCoroTask>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// The shape of the default profile pictures.
enum class ProfileImageType { square, circle };
QString toString(ProfileImageType type);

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
  // The shape the app shows (square).
  ProfileImageType profileImageType = ProfileImageType::square;

  QCoro::Task<void> loadDefaultProfileImages();
  // The square picture of the kind; throws for a kind that has none.
  DefaultProfileImage& getDefaultProfileImage(SearchObjectType kind);
};

DefaultProfileImages& defaultProfileImages();

// Walk-in reservation data of a location or a doctor's practising location.
class LocationReserveMySpot {
 public:
  std::optional<bool> holdMyPlace;
  std::optional<QString> clockwiseId;  // the location's ID in the walk-in queue service

  static LocationReserveMySpot fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationReserveMySpot&) const = default;
};

// Contact numbers of a location or a doctor's practising location.
class LocationContactInfo {
 public:
  std::optional<QString> phoneNumber;
  std::optional<QString> locationPhoneNumber;
  std::optional<QString> officePhoneNumber;
  std::optional<QString> apptPhoneNumber;
  std::optional<QString> faxNumber;
  std::optional<QString> emailAddress;

  static LocationContactInfo fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const LocationContactInfo&) const = default;
};

// The common base of the directory's records (Doctor, DoctorLocation, Location,
// LocationProvider): the keys every record kind has, its avatar and the
// health-system marker.
class SearchBase {
 public:
  virtual ~SearchBase() = default;

  std::optional<QString> npi;
  double distanceMiles = 0.0;  // from the search point; 0.0 when the back end sends none
  ProviderURLs urls;
  QStringList specialties;  // sorted by the keyword rule
  std::optional<StarRating> rating;
  QStringList languages;   // sorted
  QStringList insurances;  // sorted
  std::optional<QString> searchKeyword;

  SearchObjectType objectType() const { return objectType_; }

  bool hasSpecialties() const { return !specialties.isEmpty(); }
  bool hasInsurances() const { return !insurances.isEmpty(); }
  QString specialtiesString() const { return specialties.join(QStringLiteral(", ")); }

  // The avatar: a network image of the photo when the record's links hold an http(s)
  // photo URL, else the square default picture of the record kind. An empty or
  // non-web photo URL shows the default picture.
  ImageSource profileImage() const;
  // The default picture of the record kind; "assets/svg/tab-doctor.svg" when the
  // pictures were not loaded. Never fails.
  ImageSource defaultProfileSvg() const;
  // The current brand's logo (the default brand's when none is current).
  ImageSource healthSystemInNetworkSvg(const Brands& brands) const;

  // The common keys as a new JSON object; each record's writer starts from it.
  virtual Json toJson() const = 0;

  // Sorts texts by the keyword rule: ascending sort length, which is a text's length in
  // code units, less 100 when it contains the keyword (ignoring case). So texts with
  // the keyword come first, each group shortest first.
  static void sortByKeyword(QStringList& texts, const std::optional<QString>& keyword);
  // True for a URL the avatar may download: http or https with a host.
  static bool isFetchableImageUrl(const QString& url);

 protected:
  explicit SearchBase(SearchObjectType objectType) : objectType_(objectType) {}
  SearchBase(const SearchBase&) = default;
  SearchBase(SearchBase&&) = default;
  SearchBase& operator=(const SearchBase&) = default;
  SearchBase& operator=(SearchBase&&) = default;

  // Reads the common keys, then sorts the lists.
  void readCommonKeys(const JsonFields& fields, std::optional<QString> keyword);

 private:
  SearchObjectType objectType_;
};

}  // namespace corvane
