// Brand asset sync: a download time is recorded only for a file written whole.

#include "fake-platform.h"
#include "test-helpers.h"

#include "models/brands.h"
#include "platform/preferences.h"
#include "sample-server.h"
#include "web-context.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {

QByteArray documentWithLogo(const std::string& lastModified) {
  const Json brand = {
      {"id", "corvane"},
      {"healthSystemName", "Corvane Health"},
      {"productName", "Corvane"},
      {"themes",
       {{"day",
         {{"colors", {{"primaryColor", "#123456"}, {"linkColor", "#654321"}}},
          {"assets", {{"logoOnly", {{"url", "/assets/corvane/logo.svg"}, {"lastModified", lastModified}}}}}}}}}};
  return QByteArray::fromStdString(Json({{"brands", {brand}}}).dump());
}

class AssetSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    ASSERT_TRUE(server.listen());
    webContext().environment().setContentEndpoint(server.baseUrl());
    folder = platform->documentsDirectory + "/dyn-assets/svg/corvane";
  }
  void TearDown() override { webContext().environment().setContentEndpoint(defaultContentEndpoint()); }

  void sync(const std::string& lastModified) {
    auto brands = std::make_shared<Brands>();
    brands->loadFromJsonBytes(documentWithLogo(lastModified));
    brands->cdnHost = server.baseUrl();
    run(webContext().environment().brandsService().syncAllBrands(brands));
  }
  QString recorded() {
    const QString text = platform->preferences.value("asset_metadata").toString();
    if (text.isEmpty()) return {};
    const Json metadata = Json::parse(text.toStdString());
    return metadata.contains("corvane_logoOnly")
               ? QString::fromStdString(metadata.at("corvane_logoOnly").get<std::string>())
               : QString();
  }
  QByteArray logo() {
    QFile file(folder + "/logo.svg");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleServer server;
  QString folder;
  LogCapture capture;
};

}  // namespace

TEST_F(AssetSyncTest, FailedWriteRecordsNoDownloadTime) {
  server.route("GET", "/assets/corvane/logo.svg", [](const auto&) { return Reply::text(200, "<svg>new</svg>"); });
  // Something that is not a file stands where the logo goes.
  ASSERT_TRUE(QDir().mkpath(folder + "/logo.svg"));
  sync("2026-01-01T00:00:00Z");
  EXPECT_TRUE(capture.wasPrinted("Error saving asset to file: "));
  EXPECT_EQ(recorded(), "");
  // So the next start tries again.
  server.clearJournal();
  ASSERT_TRUE(QDir(folder + "/logo.svg").removeRecursively());
  sync("2026-01-01T00:00:00Z");
  EXPECT_EQ(server.journal().size(), 1);
  EXPECT_EQ(logo(), "<svg>new</svg>");
  EXPECT_NE(recorded(), "");
}

TEST_F(AssetSyncTest, FailedDownloadKeepsTheOldFileAndTime) {
  server.script("GET", "/assets/corvane/logo.svg", Reply::text(200, "<svg>old</svg>"), 1);
  sync("2026-01-01T00:00:00Z");
  ASSERT_EQ(logo(), "<svg>old</svg>");
  const QString first = recorded();
  ASSERT_NE(first, "");

  // A newer asset whose download fails: status 500, then a dropped connection.
  Reply dropped;
  dropped.drop = true;
  for (const Reply& failure : {Reply::text(500, "<svg>broken"), dropped}) {
    server.script("GET", "/assets/corvane/logo.svg", failure, 1);
    sync("2099-01-01T00:00:00Z");
    EXPECT_EQ(logo(), "<svg>old</svg>");
    EXPECT_EQ(recorded(), first);
  }
}
