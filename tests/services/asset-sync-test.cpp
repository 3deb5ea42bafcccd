// Brand asset sync: a download time is recorded only for a file written whole.

#include "fake-platform.h"
#include "test-helpers.h"

#include "models/brands.h"
#include "net/http-client.h"
#include "platform/preferences.h"
#include "sample-server.h"
#include "server-fixture.h"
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

namespace {

// Two brands with five assets on the content host, in this order.
const QStringList kAssetPaths{"/assets/first/logo.svg", "/assets/first/banner.svg", "/assets/first/seal.svg",
                              "/assets/second/logo.svg", "/assets/second/banner.svg"};

QByteArray twoBrands() {
  Json brands = Json::array();
  for (const std::string id : {"first", "second"}) {
    Json assets = Json::object();
    for (const QString& path : kAssetPaths) {
      if (!path.startsWith(QString::fromStdString("/assets/" + id + "/"))) continue;
      const std::string key = path.section('/', -1).section('.', 0, 0).toStdString();
      assets[key == "logo" ? "logoOnly" : key] = {{"url", path.toStdString()},
                                                  {"lastModified", "2026-01-01T00:00:00Z"}};
    }
    brands.push_back(
        {{"id", id},
         {"healthSystemName", id + " Health"},
         {"productName", id},
         {"themes",
          {{"day", {{"colors", {{"primaryColor", "#123456"}, {"linkColor", "#654321"}}}, {"assets", assets}}}}}});
  }
  return QByteArray::fromStdString(Json({{"brands", brands}}).dump());
}

// A sync of both brands against a content host that serves every asset unless told
// otherwise.
class TwoBrandAssetSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    ASSERT_TRUE(server.listen());
    webContext().environment().setContentEndpoint(server.baseUrl());
    for (const QString& path : kAssetPaths)
      server.route("GET", path, [path](const auto&) { return Reply::text(200, "<svg>" + path + "</svg>"); });
  }
  void TearDown() override {
    webContext().environment().setContentEndpoint(defaultContentEndpoint());
    HttpClient::setDefaultTimeoutMs(30000);
  }

  // One start's sync; gives the paths it asked for, in order.
  QStringList sync() {
    server.clearJournal();
    auto brands = std::make_shared<Brands>();
    brands->loadFromJsonBytes(twoBrands());
    brands->cdnHost = server.baseUrl();
    run(webContext().environment().brandsService().syncAllBrands(brands));
    QStringList asked;
    for (const auto& entry : server.journal()) asked << entry.path;
    return asked;
  }
  // The asset paths whose download is recorded, in order; each has its file.
  QStringList stored() {
    const QString text = platform->preferences.value("asset_metadata").toString();
    const Json metadata = text.isEmpty() ? Json::object() : Json::parse(text.toStdString());
    QStringList out;
    for (const QString& path : kAssetPaths) {
      const QString brand = path.section('/', 2, 2);
      const QString key = path.section('/', -1).section('.', 0, 0);
      if (!metadata.contains((brand + "_" + (key == "logo" ? "logoOnly" : key)).toStdString())) continue;
      QFile file(platform->documentsDirectory + "/dyn-assets/svg/" + brand + "/" + key + ".svg");
      if (file.open(QIODevice::ReadOnly) && file.readAll() == "<svg>" + path.toUtf8() + "</svg>") out << path;
    }
    return out;
  }

  std::shared_ptr<FakePlatform> platform;
  sample::SampleServer server;
  LogCapture capture;
};

}  // namespace

// The first asset fails. A failure of the host (no connection, a reply cut off, silence
// past the transfer time-out) is printed on the asset's line; a status other than 200 is
// not. Either way the sync asks for every other asset and stores it, and the next sync
// asks for the failed one alone.
TEST_F(TwoBrandAssetSyncTest, AFailedAssetIsReportedAndTheSyncGoesOn) {
  Reply dropped;
  dropped.drop = true;
  Reply cutOff = Reply::text(200, "<svg>the whole logo</svg>");
  cutOff.cutAfterBytes = 5;
  Reply late = Reply::text(200, "<svg>late</svg>");
  late.delayMs = 3000;
  struct Case {
    const char* name;
    Reply failure;
    QString printed;  // the line's end; empty: no line
  };
  const QList<Case> cases{
      {"no connection (closed without a reply)", dropped, "Connection closed"},
      {"a reply cut off", cutOff, "was cut off"},
      {"no answer in time", late, "The request timed out"},
      {"status 500", Reply::text(500, "down"), {}},
      {"status 404", Reply::text(404, ""), {}},
  };
  const QString first = kAssetPaths[0];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform = installFakePlatform();
    HttpClient::setDefaultTimeoutMs(500);
    server.route("GET", first, [c](const auto&) { return c.failure; });
    LogCapture log;
    QStringList asked = sync();
    asked.removeDuplicates();  // the network resends a request whose connection closed unanswered
    EXPECT_EQ(asked, kAssetPaths);
    EXPECT_EQ(stored(), kAssetPaths.mid(1));
    const QString line = "Error downloading asset logoOnly for brand first: ";
    EXPECT_EQ(log.wasPrinted(line), !c.printed.isEmpty());
    if (!c.printed.isEmpty()) {
      EXPECT_TRUE(log.wasPrinted(c.printed)) << log.printed.join('\n').toStdString();
    }
    EXPECT_FALSE(log.wasPrinted("waits for the next start"));
    EXPECT_FALSE(log.wasPrinted("Error downloading asset banner"));

    server.route("GET", first, [first](const auto&) { return Reply::text(200, "<svg>" + first + "</svg>"); });
    HttpClient::setDefaultTimeoutMs(30000);
    EXPECT_EQ(sync(), kAssetPaths.mid(0, 1));
    EXPECT_EQ(stored(), kAssetPaths);
  }
}

// A host that sends every asset slowly but never falls silent for the transfer time-out
// is never cut off, however long each request and the whole sync take.
TEST_F(TwoBrandAssetSyncTest, ASteadyHostIsNeverCutOff) {
  HttpClient::setDefaultTimeoutMs(1000);
  for (const QString& path : kAssetPaths)
    server.route("GET", path, [path](const auto&) {
      Reply steady = Reply::text(200, "<svg>" + path + "</svg>");
      steady.dripMs = 1800 / static_cast<int>(steady.body.size());  // about 1.8 s an asset
      return steady;
    });
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(sync(), kAssetPaths);
  std::printf("five steady assets stored in %lld ms\n", static_cast<long long>(timer.elapsed()));
  EXPECT_EQ(stored(), kAssetPaths);
  EXPECT_FALSE(capture.wasPrinted("Error downloading asset "));
}
