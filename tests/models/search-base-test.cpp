/*
 * Checks what doctor and location records of the directory have in common: defaults for absent
 * keys, errors for wrong types, the sorting of their lists, the order of written keys and the
 * choice of an avatar. Most tests build a record from a small JSON document and look at its
 * fields. The avatar is followed further, from the photo URL to an image source and then through
 * the loader against a local server. Default pictures are loaded once and shared by the tests, and
 * the brands set in the shared web context stay there, so the brand test must find none set when
 * it starts.
 */
#include "directory-support.h"

#include "models/brands.h"
#include "models/search-base-model.h"
#include "models/search-doctors-model.h"
#include "models/search-locations-model.h"
#include "net/picture-loader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// A record's avatar as the screens load it: the photo, else the kind's default picture.
QCoro::Task<QImage> loadProfile(const SearchBase& record) {
  // The size is for the default picture. A photo that loads keeps its own size, as the 40 by 30
  // one in the last test does.
  return loadImageWithFallback(record.profileImage(), record.defaultProfileSvg(), QSize(64, 64));
}

// A practising location with only the keys it requires: every common key absent.
Json bareLocation() { return Json::parse(R"({"coordinates": {"longitude": -118.2, "latitude": 33.8}})"); }

// Tests that use an avatar depend on this fixture, since the default pictures must be in memory
// before a record can name one.
class DirectoryRecordBase : public ::testing::Test {
 protected:
  // Runs once before the first test and waits for the loading task to finish.
  static void SetUpTestSuite() { run(defaultProfileImages().loadDefaultProfileImages()); }
  // Each test gets a platform of its own, so nothing done to it carries over to the next.
  void SetUp() override { platform = installFakePlatform(); }
  std::shared_ptr<FakePlatform> platform;
};

}  // namespace

TEST_F(DirectoryRecordBase, RecordWithoutCommonKeysHasDefaults) {
  const DoctorLocation l = DoctorLocation::fromJson(bareLocation());
  EXPECT_FALSE(l.npi);
  EXPECT_EQ(l.distanceMiles, 0.0);
  EXPECT_EQ(l.urls, ProviderURLs{});
  // A location without a rating gets an empty one, not none. A plain doctor differs: its rating is
  // written as null in the last of the record tests.
  ASSERT_TRUE(l.rating);
  EXPECT_EQ(*l.rating, StarRating{});
  EXPECT_TRUE(l.specialties.isEmpty());
  EXPECT_TRUE(l.languages.isEmpty());
  EXPECT_TRUE(l.insurances.isEmpty());
  EXPECT_FALSE(l.searchKeyword);
  EXPECT_EQ(l.objectType(), SearchObjectType::location);
}

TEST_F(DirectoryRecordBase, DistanceAcceptsWholeNumbers) {
  struct Case {
    const char* distance;  // JSON text, or nullptr for no key
    double expected;
    // An empty text means the value must be read without error.
    std::string error;
  };
  const Case cases[] = {
      {"2.5", 2.5, ""},
      {"2", 2.0, ""},  // a whole number is read as a real
      {"0", 0.0, ""},
      {"null", 0.0, ""},
      {nullptr, 0.0, ""},
      {"\"2.5\"", 0, "DoctorLocation.distance: type must be number, but is string"},
      {"true", 0, "DoctorLocation.distance: type must be number, but is boolean"},
      {"[2.5]", 0, "DoctorLocation.distance: type must be number, but is array"},
  };
  for (const Case& c : cases) {
    Json json = bareLocation();
    // A null pointer leaves the key out, while the text "null" writes a JSON null. Both must give
    // a distance of 0.
    if (c.distance) json["distance"] = Json::parse(c.distance);
    if (c.error.empty()) {
      EXPECT_DOUBLE_EQ(DoctorLocation::fromJson(json).distanceMiles, c.expected) << json.dump();
    } else {
      EXPECT_EQ(readError([&] { DoctorLocation::fromJson(json); }), c.error);
    }
  }
}

// One key is set wrongly at a time and the others stay absent, so the message can only come from
// that key.
TEST_F(DirectoryRecordBase, CommonKeysOfTheWrongTypeFail) {
  struct Case {
    const char* key;
    const char* value;
    std::string error;
  };
  const Case cases[] = {
      {"npi", "1679512345", "DoctorLocation.npi: type must be string, but is number"},
      {"urls", "\"https://x\"", "DoctorLocation.urls: type must be object, but is string"},
      {"rating", "4.5", "DoctorLocation.rating: type must be object, but is number"},
      {"languages", "\"English\"", "DoctorLocation.languages: type must be array, but is string"},
      {"languages", "[\"English\", 2]", "DoctorLocation.languages[1]: type must be string, but is number"},
      {"insurances", "{}", "DoctorLocation.insurances: type must be array, but is object"},
      {"specialties", "[null]", "DoctorLocation.specialties[0]: type must be string, but is null"},
  };
  for (const Case& c : cases) {
    Json json = bareLocation();
    json[c.key] = Json::parse(c.value);
    // The message names the record, the key and, inside a list, the position counted from 0: in
    // ["English", 2] the number is at [1].
    EXPECT_EQ(readError([&] { DoctorLocation::fromJson(json); }), c.error);
  }
}

// Without a keyword the list is alphabetical. With one, the expected orders fit a rank by length,
// less 100 for a text containing the keyword in any letter case. For "cardio", Cardiology ranks at
// 10 - 100 = -90, Pediatric Cardiology at -80 and Internal Medicine at 17. The padded text ranks
// at 126 - 100 = 26, behind ENT at 3. With "oncology" nothing matches, so Psychiatry (10) precedes
// Dermatology (11).
TEST_F(DirectoryRecordBase, SpecialtiesSortByKeyword) {
  struct Case {
    QStringList specialties;
    std::optional<QString> keyword;
    QStringList expected;
  };
  const Case cases[] = {
      {{"Internal Medicine", "Cardiology", "Pediatric Cardiology"},
       "cardio",
       {"Cardiology", "Pediatric Cardiology", "Internal Medicine"}},
      {{"Internal Medicine", "Cardiology", "Pediatric Cardiology"},
       std::nullopt,
       {"Cardiology", "Internal Medicine", "Pediatric Cardiology"}},
      {{"Pediatrics", "Pediatric Cardiology", "Family Medicine"},
       "PEDIATRIC",
       {"Pediatrics", "Pediatric Cardiology", "Family Medicine"}},
      {{"Dermatology", "Psychiatry"}, "oncology", {"Psychiatry", "Dermatology"}},
      // A keyword text more than 100 code units longer than a plain one sorts after it.
      {{QString(120, 'x') + "cardio", "ENT"}, "cardio", {"ENT", QString(120, 'x') + "cardio"}},
      {{}, "cardio", {}},
  };
  for (const Case& c : cases) {
    // Only a minimal set of keys; the specialties are filled in for each row.
    Json json = Json::parse(R"({"provider_id": "P1", "name": "A", "accept_new_patients": true, "open_scheduling": true,
                                "video_visits": false, "is_pcp": false, "is_specialist": true})");
    json["specialties"] = toJsonValue(c.specialties);
    // The keyword belongs to the search, not to the document, so it is passed separately. The
    // record keeps it unchanged, including its letter case.
    const Doctor d = Doctor::fromJson(c.keyword, json);
    EXPECT_EQ(d.specialties, c.expected) << c.keyword.value_or("(none)").toStdString();
    EXPECT_EQ(d.searchKeyword, c.keyword);
    EXPECT_EQ(d.specialtiesString(), c.expected.join(", "));
    EXPECT_EQ(d.hasSpecialties(), !c.expected.isEmpty());
  }
}

// Capitals come before small letters in this order, so "Khmer" precedes "english" and "aetna" is
// last. "Medi-Cal" comes before "Medicare" because the hyphen has a lower code than the letter c.
TEST_F(DirectoryRecordBase, LanguagesAndInsurancesSortByCodeUnit) {
  Json json = bareLocation();
  json["languages"] = {"spanish", "English", "Khmer", "english"};
  json["insurances"] = {"Medicare", "Medi-Cal", "Aetna PPO", "aetna"};
  const DoctorLocation l = DoctorLocation::fromJson(json);
  EXPECT_EQ(l.languages, (QStringList{"English", "Khmer", "english", "spanish"}));
  EXPECT_EQ(l.insurances, (QStringList{"Aetna PPO", "Medi-Cal", "Medicare", "aetna"}));
  EXPECT_TRUE(l.hasInsurances());
}

// Only an http or https address with a host is fetched. The scheme may be in capitals and spaces
// around the address are cut off, but the address itself keeps its letter case.
TEST_F(DirectoryRecordBase, AvatarIsThePhotoOnlyForWebUrls) {
  const ImageSource doctorPicture = ImageSource::svgAsset("assets/svg/profile-square-doctor.svg", QSize(297, 297));
  const ImageSource locationPicture = ImageSource::svgAsset("assets/svg/profile-square-location.svg", QSize(297, 297));
  struct Case {
    const char* photo;               // JSON text of "photo_profile_url", or nullptr for no key
    std::optional<QString> network;  // the URL fetched, or none for the default picture
  };
  const Case cases[] = {
      {"\"https://photos.corvane.example/providers/P2001.jpg\"", "https://photos.corvane.example/providers/P2001.jpg"},
      {"\"http://127.0.0.1:8765/photo.png\"", "http://127.0.0.1:8765/photo.png"},
      {"\"HTTPS://PHOTOS.CORVANE.EXAMPLE/A.JPG\"", "HTTPS://PHOTOS.CORVANE.EXAMPLE/A.JPG"},
      {"\"  https://photos.corvane.example/a.jpg \"", "https://photos.corvane.example/a.jpg"},
      {"\"\"", std::nullopt},  // an empty URL shows the default picture
      {"\"   \"", std::nullopt},
      {"null", std::nullopt},
      {nullptr, std::nullopt},
      {"\"ftp://photos.corvane.example/a.jpg\"", std::nullopt},
      {"\"file:///etc/passwd\"", std::nullopt},
      {"\"data:image/png;base64,iVBORw0KGgo=\"", std::nullopt},
      {"\"javascript:alert(1)\"", std::nullopt},
      {"\"photos/a.jpg\"", std::nullopt},
      {"\"https://\"", std::nullopt},
  };
  for (const Case& c : cases) {
    Json json = bareLocation();
    json["urls"] = Json::object();
    if (c.photo) json["urls"]["photo_profile_url"] = Json::parse(c.photo);
    const DoctorLocation location = DoctorLocation::fromJson(json);
    // The same document without its coordinates serves for the provider, so both kinds of record
    // are tested with an identical photo entry.
    const LocationProvider provider = LocationProvider::fromJson(withoutKey(json, "/coordinates"));
    if (c.network) {
      EXPECT_EQ(location.profileImage(), ImageSource::network(*c.network)) << json.dump();
      EXPECT_EQ(provider.profileImage(), ImageSource::network(*c.network)) << json.dump();
    } else {
      // A DoctorLocation is a location; a LocationProvider is a doctor.
      EXPECT_EQ(location.profileImage(), locationPicture) << json.dump();
      EXPECT_EQ(provider.profileImage(), doctorPicture) << json.dump();
    }
  }
  // Records made by the plain constructors show their kind's picture.
  EXPECT_EQ(Doctor().profileImage(), doctorPicture);
  EXPECT_EQ(Location().profileImage(), locationPicture);
}

TEST_F(DirectoryRecordBase, MissingDefaultPictureFallsBackToTheTabIcon) {
  LogCapture capture;
  // A reference into the shared pictures, so the reset below is felt by every record until the
  // picture is put back.
  auto& picture = defaultProfileImages().squareLocation;
  const auto kept = picture.svgImage;
  picture.svgImage.reset();
  const ImageSource shown = Location().defaultProfileSvg();
  // Put back before anything is checked, because later tests read the same picture.
  picture.svgImage = kept;
  // The replacement is an asset without a size, unlike the square pictures.
  EXPECT_EQ(shown, ImageSource::svgAsset("assets/svg/tab-doctor.svg"));
  EXPECT_TRUE(capture.logged("Error SearchBase.defaultProfileSvg - shape: ProfileImageType.square  error: "));
  // The doctor's picture is still there.
  EXPECT_EQ(Doctor().defaultProfileSvg().path, "assets/svg/profile-square-doctor.svg");
}

TEST_F(DirectoryRecordBase, HealthSystemMarkerIsTheBrandLogo) {
  // The inner catch checks the text and throws again. Without the second throw the macro would see
  // no exception and fail.
  EXPECT_THROW(
      {
        try {
          (void)Doctor().healthSystemInNetworkSvg(webContext().brands());
        } catch (const std::exception& e) {
          EXPECT_STREQ(e.what(), "Brands not loaded - call loadBrands() first");
          throw;
        }
      },
      std::exception);

  // The path starting with ":/" points into the resources built into the program, so no file on
  // disk is needed.
  QFile file(":/assets/config/brands.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto brands = std::make_shared<Brands>();
  brands->loadFromJsonBytes(file.readAll());
  // The brands remain set for the rest of the run, so the check for missing brands has to come
  // before this line.
  webContext().setBrands(brands);
  const BrandPtr brand = brands->currentBrand();
  // Stops here if there is no current brand, since the next line reads its logo path.
  ASSERT_TRUE(brand);
  EXPECT_EQ(Doctor().healthSystemInNetworkSvg(webContext().brands()), ImageSource::svgAsset(brand->logoAssetPath()));
}

TEST_F(DirectoryRecordBase, WriterStartsWithTheSevenCommonKeys) {
  const Json written = Doctor().toJson();
  std::vector<std::string> first;
  // The entries come in the order they were written. Stopping at seven leaves the keys a doctor
  // adds after the common ones out of the comparison.
  for (const auto& [key, value] : written.items()) {
    first.push_back(key);
    if (first.size() == 7) break;
  }
  EXPECT_EQ(first,
            (std::vector<std::string>{"npi", "distance", "urls", "specialties", "languages", "insurances", "rating"}));
  EXPECT_TRUE(written["rating"].is_null());  // a plain doctor has no rating
  // A distance of zero must still be written as a real number, not as a whole one.
  EXPECT_TRUE(written["distance"].is_number_float());
}

// --- Loading the avatar -----------------------------------------------------

namespace {

// Makes a valid picture in memory, so the test needs no image file. The fill matters, because a
// new QImage has undefined pixels.
QByteArray pngBytes(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer writes into `bytes` and must be open before the image is saved to it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Sets the address directly on a plain record, without going through the JSON reader.
DoctorLocation withPhoto(const QString& url) {
  DoctorLocation l;
  l.urls.photoProfileUrl = url;
  return l;
}

}  // namespace

// Loads avatars over a real local connection. Whatever goes wrong with the photo, the caller gets
// a picture to show and no exception.
TEST_F(DirectoryRecordBase, AvatarFallsBackToTheDefaultPictureWhenThePhotoFails) {
  DirectoryServer backend;
  backend.server.route("GET", "/photos/ok.png", [](const sample::Request&) {
    sample::Reply reply;
    reply.body = pngBytes(QSize(40, 30));
    reply.headers.push_back({"Content-Type", "image/png"});
    return reply;
  });
  // The reply reports success, so this failure appears only when the body is decoded as an image.
  backend.server.route("GET", "/photos/broken.png",
                       [](const sample::Request&) { return sample::Reply::text(200, "not a picture"); });
  const QString base = backend.server.baseUrl();
  LogCapture capture;

  const QImage photo = run(loadProfile(withPhoto(base + "/photos/ok.png")));
  EXPECT_EQ(photo.size(), QSize(40, 30));
  // PNG loses nothing, so the colour can be compared exactly.
  EXPECT_EQ(photo.pixelColor(5, 5), QColor(Qt::red));

  struct Case {
    QString url;
    // This tells an address that was tried from one that was dropped. The count covers this server
    // alone, so the closed port gives 0 as well.
    int requests;  // how many requests the avatar sends
  };
  const Case failures[] = {
      {base + "/photos/missing.png", 1},  // 404
      {base + "/photos/broken.png", 1},   // not a picture
      {closedPortUrl() + "/p.png", 0},    // nobody listens
      {"", 0},
      {"ftp://127.0.0.1/p.png", 0},
  };
  for (const Case& c : failures) {
    // Empties the record of requests, so each count belongs to one row.
    backend.server.clearJournal();
    const QImage shown = run(loadProfile(withPhoto(c.url)));
    // The default location picture, drawn at the asked size.
    EXPECT_FALSE(shown.isNull()) << c.url.toStdString();
    // The 64 by 64 size identifies the default picture, since the working photo came back at 40 by
    // 30.
    EXPECT_EQ(shown.size(), QSize(64, 64)) << c.url.toStdString();
    EXPECT_EQ(backend.server.journal().size(), c.requests) << c.url.toStdString();
  }
  // The two messages separate a photo that could not be fetched from one that arrived but could
  // not be read.
  EXPECT_TRUE(capture.logged("Profile image not loaded: "));
  EXPECT_TRUE(capture.logged("Profile image is not a picture: "));
}
