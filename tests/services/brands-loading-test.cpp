/*
 * Runs the brand list through loading, web refresh and asset sync, with a sample server as the
 * content host and a fake platform holding preferences and the documents folder. The fixture
 * connects the two by pointing the environment's content endpoint at the server. A test first
 * prepares preferences or server replies, then runs the service call, and finally compares the
 * Brands object, the stored preferences, the files, the server's journal and the captured log. A
 * start with loadWithFallback returns before its web refresh has finished, so tests that depend on
 * the refresh wait for its effects first.
 */
#include "fake-platform.h"
#include "test-helpers.h"

#include "models/brands.h"
#include "platform/preferences.h"
#include "sample-server.h"
#include "web-context.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;
using corvane::sample::SampleServer;

namespace {

// The id is built into the asset URLs, so a test can derive the paths it must serve:
// brand("corvane") asks for /assets/corvane/logo.svg and /assets/corvane/banner.svg. The "nourl"
// entry has a date but no url, which lets the sync test show that such an entry causes no request.
// An empty product becomes the id plus " App".
Json brand(const std::string& id, const std::string& product = "") {
  return {{"id", id},
          {"healthSystemName", id + " Health"},
          {"productName", product.empty() ? id + " App" : product},
          {"themes",
           {{"day",
             {{"colors", {{"primaryColor", "#123456"}, {"linkColor", "#654321"}}},
              {"assets",
               {{"logoOnly", {{"url", "/assets/" + id + "/logo.svg"}, {"lastModified", "2026-01-01T00:00:00Z"}}},
                {"banner", {{"url", "/assets/" + id + "/banner.svg"}, {"lastModified", "2026-01-01T00:00:00Z"}}},
                {"nourl", {{"lastModified", "2026-01-01T00:00:00Z"}}}}}}}}}};
}

// The list is created as an array up front, so a call without brands would still give [] and not
// null. Building the expected text here as well as the served text is what allows a byte for byte
// comparison with the cache.
QByteArray document(std::initializer_list<Json> brands) {
  Json d = {{"brands", Json::array()}};
  for (const Json& b : brands) d["brands"].push_back(b);
  return QByteArray::fromStdString(d.dump());
}

class BrandLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installing the platform also brings a fresh web context, so this has to come before the
    // endpoint is set; in the other order the setting would be lost with the old context.
    platform = installFakePlatform();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // listening server.
    ASSERT_TRUE(server.listen());
    webContext().environment().setContentEndpoint(server.baseUrl());
  }
  // The environment outlives the fixture's server. Without this, a later test in the same process
  // could inherit the address of a server that is gone.
  void TearDown() override { webContext().environment().setContentEndpoint(defaultContentEndpoint()); }
  PreferenceStore* prefs() { return run(PreferenceStore::getInstance()); }
  BrandsService service() { return webContext().environment().brandsService(); }

  // Tests write to its preferences directly to stand for what an earlier start left behind, and
  // read them back without going through the store.
  std::shared_ptr<FakePlatform> platform;
  SampleServer server;
  // Collects from the fixture's construction on, so it covers the whole test. Where only a later
  // phase or a single case matters, the test makes a LogCapture of its own.
  LogCapture capture;
};

}  // namespace

TEST_F(BrandLoadingTest, FirstStartReadsTheAssetThenCachesTheRefresh) {
  // The changed product name is what tells the refreshed brand from the built-in one, since both
  // have the id "corvane".
  server.setBrandsDocument(document({brand("corvane", "Refreshed"), brand("vellmoor")}));
  auto owned = std::make_shared<Brands>();
  Brands& brands = *owned;
  run(service().loadWithFallback(owned));
  // The built-in asset is in place before the refresh has answered.
  ASSERT_TRUE(brands.findById("corvane"));
  EXPECT_FALSE(capture.wasPrinted("falling back"));
  // The refresh goes on after loadWithFallback has returned, so its first visible effect is
  // awaited. The fatal assertion also guards the dereference of the optional below.
  ASSERT_TRUE(waitUntil([&] { return prefs()->getString("brands_json_cache").has_value(); }));
  EXPECT_EQ(prefs()->getString("brands_json_cache")->toUtf8(),
            document({brand("corvane", "Refreshed"), brand("vellmoor")}));
  // The ETag is kept as the header gave it, including its quotes.
  EXPECT_TRUE(prefs()->getString("brands_etag")->startsWith('"'));
  EXPECT_FALSE(prefs()->getString("brands_last_modified")->isEmpty());
  EXPECT_FALSE(prefs()->getString("brands_cache_time")->isEmpty());
  // The refresh changes the same Brands object that the built-in document filled, so the caller
  // sees the new name without loading again.
  EXPECT_EQ(brands.findById("corvane")->productName, "Refreshed");
  // The refresh sends no conditional headers.
  ASSERT_FALSE(server.journal().isEmpty());
  EXPECT_FALSE(server.journal().first().headers.contains("if-none-match"));
}

TEST_F(BrandLoadingTest, UnreadableCacheFallsBackToTheAsset) {
  platform->preferences.insert("brands_json_cache", "not json");
  // With a failing refresh, neither the list nor the cache can be replaced from the web, so the
  // checks below see the fallback alone.
  server.script("GET", "/config/brands.json", Reply::text(500, "down"));
  auto owned = std::make_shared<Brands>();
  Brands& brands = *owned;
  run(service().loadWithFallback(owned));
  EXPECT_TRUE(capture.wasPrinted("Error loading cached brands, falling back to asset: Failed to parse brands JSON: "));
  EXPECT_TRUE(brands.findById("corvane"));
  // The fallback does not delete or overwrite the entry it could not read.
  EXPECT_EQ(platform->preferences.value("brands_json_cache").toString(), "not json");
}

// The return value and the caching are checked separately because they can differ: a reply whose
// third brand lacks a key gives false and is still cached.
TEST_F(BrandLoadingTest, RefreshOutcomes) {
  struct Case {
    const char* name;
    Reply reply;
    bool result;
    bool cached;
    QStringList ids;  // the brands afterwards when the reply was cached
  };
  // These replies carry no etag or last-modified header, which the stored values are checked for
  // further down.
  auto reply = [](std::initializer_list<Json> brands) {
    return Reply::json(200, Json::parse(document(brands).toStdString()));
  };
  Json noProduct = brand("c");
  // A missing required key, in contrast to the colours below, where the key is present but its
  // value does not read.
  noProduct.erase("productName");
  Json badColour = brand("off");
  badColour["enabled"] = false;
  // The G is not a hexadecimal digit, so the text has the right length but is no colour.
  badColour["themes"]["day"]["colors"]["primaryColor"] = "#12345G";
  // The same bad colour in the default brand. In "off" it costs only that brand, here it makes the
  // whole reply refused.
  Json badDefault = brand("corvane");
  badDefault["themes"]["day"]["colors"]["primaryColor"] = "#12345G";
  const Case cases[] = {
      {"304", Reply::text(304, ""), false, false, {}},
      {"500", Reply::text(500, "oops"), false, false, {}},
      {"200 without etag or last-modified", reply({brand("corvane")}), true, true, {"corvane"}},
      // A brand with a value that does not read is left out; the rest is applied and cached.
      {"200 with a bad disabled brand", reply({brand("corvane"), badColour, brand("b")}), true, true, {"corvane", "b"}},
      // A brand without a required key ends the reading: the brands before it are in use
      // and the reply is cached (the next start falls back to the built-in document).
      {"200 with a bad third brand",
       reply({brand("corvane"), brand("b"), noProduct, brand("d")}),
       false,
       true,
       {"corvane", "b"}},
      // Refused whole: neither cached nor applied.
      {"200 with the default brand after a bad one",
       reply({brand("a"), noProduct, brand("corvane")}),
       false,
       false,
       {}},
      {"200 with a bad default brand", reply({badDefault, brand("b")}), false, false, {}},
      {"200 without the default brand", reply({brand("a"), brand("b")}), false, false, {}},
      {"200 that is not JSON", Reply::text(200, "<html>"), false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture caseLog;
    platform = installFakePlatform();  // a fresh web context too
    webContext().environment().setContentEndpoint(server.baseUrl());
    server.script("GET", "/config/brands.json", c.reply);
    auto owned = std::make_shared<Brands>();
    Brands& brands = *owned;
    // Fills the list from the built-in document without starting a refresh, so updateFromWeb below
    // is the only web call and there is a known list to compare with.
    run(service().loadFromFile(brands));
    const size_t before = brands.brandList.size();
    EXPECT_EQ(run(service().updateFromWeb(owned)), c.result);
    EXPECT_EQ(platform->preferences.contains("brands_json_cache"), c.cached);
    if (c.cached) {
      // A missing header is stored as an empty text. The contains check in the other branch is
      // what shows that a refused reply writes no key at all.
      EXPECT_EQ(platform->preferences.value("brands_etag").toString(), "");
      EXPECT_EQ(platform->preferences.value("brands_last_modified").toString(), "");
      QStringList ids;
      for (const BrandPtr& b : brands.brandList) ids << b->id;
      EXPECT_EQ(ids, c.ids);
    } else {
      EXPECT_FALSE(platform->preferences.contains("brands_etag"));
      // Compares the count only: a refused reply must leave as many brands as the built-in
      // document gave.
      EXPECT_EQ(brands.brandList.size(), before);
    }
    // The 304 and 500 cases are left out here. The bad third brand is included: it logs the error
    // although its reply was cached.
    if (!c.result && c.reply.status == 200) {
      EXPECT_TRUE(caseLog.wasPrinted("Error updating brands from web: "));
    }
  }
}

// End to end: a refreshed document with one bad disabled brand is cached, and the
// next start reads that copy with the same brand left out.
TEST_F(BrandLoadingTest, ADocumentWithABadDisabledBrandIsAppliedCachedAndReadAgain) {
  Json bad = brand("off");
  bad["enabled"] = false;
  // The log line expected below gives the path of the missing part, themes.day.assets, after the
  // brand's id.
  bad["themes"]["day"].erase("assets");
  server.setBrandsDocument(document({brand("corvane", "Refreshed"), bad, brand("vellmoor")}));
  auto owned = std::make_shared<Brands>();
  run(service().loadWithFallback(owned));
  ASSERT_TRUE(waitUntil([&] { return prefs()->getString("brands_json_cache").has_value(); }));
  // The cache entry and the list are two separate effects of the refresh, so each is awaited and
  // the test relies on neither coming first.
  ASSERT_TRUE(waitUntil([&] { return owned->findById("corvane")->productName == "Refreshed"; }));
  EXPECT_TRUE(owned->findById("vellmoor"));
  EXPECT_FALSE(owned->findById("off"));
  EXPECT_TRUE(capture.wasPrinted("Brand left out of the configuration: brand \"off\": themes.day.assets"));

  // The next start: the cached copy reads, with the same brand left out.
  server.script("GET", "/config/brands.json", Reply::text(503, ""));
  // A new Brands object holds nothing from the first start, and the server now answers 503, so the
  // name "Refreshed" can only come from the cached copy.
  auto next = std::make_shared<Brands>();
  LogCapture nextStart;
  run(service().loadWithFallback(next));
  EXPECT_FALSE(nextStart.wasPrinted("falling back"));
  ASSERT_TRUE(next->findById("corvane"));
  EXPECT_EQ(next->findById("corvane")->productName, "Refreshed");
  EXPECT_TRUE(next->findById("vellmoor"));
  EXPECT_FALSE(next->findById("off"));
}

// A failed connection comes back as false with a log line; an exception leaving updateFromWeb
// would fail the test.
TEST_F(BrandLoadingTest, UnreachableContentEndpointGivesFalse) {
  webContext().environment().setContentEndpoint("http://127.0.0.1:1");
  auto owned = std::make_shared<Brands>();
  EXPECT_FALSE(run(service().updateFromWeb(owned)));
  EXPECT_TRUE(capture.wasPrinted("Error updating brands from web: "));
}

TEST_F(BrandLoadingTest, PlainHttpToARemoteHostIsRefused) {
  webContext().environment().setContentEndpoint("http://cdn.example.org");
  auto owned = std::make_shared<Brands>();
  EXPECT_FALSE(run(service().updateFromWeb(owned)));
  // False alone could also mean a failed connection. The log text is what shows that the address
  // was refused for its scheme.
  EXPECT_TRUE(capture.wasPrinted("only https"));
}

// The stored id is in capitals while the current brand reports "vellmoor", so the match ignores
// case and the id keeps the document's spelling.
TEST_F(BrandLoadingTest, StoredBrandIsRestoredIgnoringCase) {
  platform->preferences.insert("currentBrandId", "VELLMOOR");
  server.script("GET", "/config/brands.json", Reply::text(500, ""));
  auto owned = std::make_shared<Brands>();
  Brands& brands = *owned;
  run(service().loadWithFallback(owned));
  ASSERT_TRUE(brands.currentBrand());
  EXPECT_EQ(brands.currentBrand()->id, "vellmoor");
  EXPECT_TRUE(capture.wasPrinted("loadCurrentBrandFromStorage: Loaded brand vellmoor from storage"));
}

TEST_F(BrandLoadingTest, AssetSyncDownloadsChangedAssetsOnce) {
  server.route("GET", "/assets/corvane/logo.svg", [](const auto&) { return Reply::text(200, "<svg/>"); });
  server.script("GET", "/assets/corvane/banner.svg", Reply::text(404, ""));
  auto owned = std::make_shared<Brands>();
  Brands& brands = *owned;
  // Loading from bytes skips the built-in document and the refresh, so the journal holds asset
  // requests only.
  brands.loadFromJsonBytes(document({brand("corvane")}));
  // The brand's URLs are paths such as /assets/corvane/logo.svg; this host is put in front of
  // them.
  brands.cdnHost = server.baseUrl();
  run(service().syncAllBrands(owned));

  QFile logo(platform->documentsDirectory + "/dyn-assets/svg/corvane/logo.svg");
  ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
  EXPECT_EQ(logo.readAll(), "<svg/>");
  EXPECT_FALSE(QFile::exists(platform->documentsDirectory + "/dyn-assets/svg/corvane/banner.svg"));
  const Json metadata = Json::parse(platform->preferences.value("asset_metadata").toString().toStdString());
  // Metadata is keyed by brand id and asset name. The failed banner gets no entry, and the second
  // sync asks for it again while skipping the logo.
  EXPECT_TRUE(metadata.contains("corvane_logoOnly"));
  EXPECT_FALSE(metadata.contains("corvane_banner"));
  // The sync time is stored although the banner failed, so it does not mean that every asset
  // arrived.
  EXPECT_TRUE(platform->preferences.contains("last_asset_sync_corvane"));
  EXPECT_EQ(server.journal().size(), 2);  // logo and banner; no request for the entry without url

  // Second start: only the asset that failed is asked for again.
  server.clearJournal();
  run(service().syncAllBrands(owned));
  ASSERT_EQ(server.journal().size(), 1);
  EXPECT_EQ(server.journal().first().path, "/assets/corvane/banner.svg");
}

TEST_F(BrandLoadingTest, AssetSyncNeverWritesOutsideTheBrandFolder) {
  server.route("GET", "/assets/x/logo.svg", [](const auto&) { return Reply::text(200, "<svg/>"); });
  Json evil = brand("x");
  // Only the id changes; the URLs still name /assets/x, so the logo can be downloaded and the
  // failure comes at saving. From dyn-assets/svg/ the id would lead two levels up, to "escape"
  // directly in the documents folder, which is why that place is checked too.
  evil["id"] = "../../escape";
  auto owned = std::make_shared<Brands>();
  Brands& brands = *owned;
  brands.loadFromJsonBytes(document({evil}));
  brands.cdnHost = server.baseUrl();
  run(service().syncAllBrands(owned));
  EXPECT_TRUE(capture.wasPrinted("Error saving asset to file: "));
  EXPECT_FALSE(QFile::exists(platform->documentsDirectory + "/dyn-assets/escape"));
  EXPECT_FALSE(QFile::exists(platform->documentsDirectory + "/escape"));
}

// An asset on a host that refuses the connection, and one whose connection the content
// host drops: each is reported on its line, and the content host is asked for everything
// else. (More failures: asset-sync-test.cpp.)
TEST_F(BrandLoadingTest, AnAssetThatFailsDoesNotStopTheOtherBrands) {
  Json refused = brand("corvane");
  // Replaces the whole asset list with one absolute URL on another host, which is used as it
  // stands and not joined to cdnHost.
  refused["themes"]["day"]["assets"] = {
      {"logoOnly", {{"url", "http://127.0.0.1:1/logo.svg"}, {"lastModified", "2026-01-01T00:00:00Z"}}}};
  Reply dropped;
  dropped.drop = true;
  server.script("GET", "/assets/vellmoor/logo.svg", dropped);
  server.route("GET", "/assets/vellmoor/banner.svg", [](const auto&) { return Reply::text(200, "<svg>banner</svg>"); });
  server.route("GET", "/assets/third/logo.svg", [](const auto&) { return Reply::text(200, "<svg>third</svg>"); });
  auto owned = std::make_shared<Brands>();
  // The order matters: both failing brands come before "third", so its logo shows that the sync
  // went on after each failure.
  owned->loadFromJsonBytes(document({refused, brand("vellmoor"), brand("third")}));
  owned->cdnHost = server.baseUrl();
  run(service().syncAllBrands(owned));

  EXPECT_TRUE(capture.wasPrinted("Error downloading asset logoOnly for brand corvane: "));
  EXPECT_TRUE(capture.wasPrinted("Error downloading asset logoOnly for brand vellmoor: "));
  const QString svg = platform->documentsDirectory + "/dyn-assets/svg/";
  EXPECT_FALSE(QFile::exists(svg + "corvane/logo.svg"));
  EXPECT_FALSE(QFile::exists(svg + "vellmoor/logo.svg"));
  EXPECT_TRUE(QFile::exists(svg + "vellmoor/banner.svg"));  // the same brand's next asset
  EXPECT_TRUE(QFile::exists(svg + "third/logo.svg"));       // the next brand
  const Json metadata = Json::parse(platform->preferences.value("asset_metadata").toString().toStdString());
  EXPECT_FALSE(metadata.contains("corvane_logoOnly"));
  EXPECT_FALSE(metadata.contains("vellmoor_logoOnly"));
  EXPECT_TRUE(metadata.contains("vellmoor_banner"));
  EXPECT_TRUE(metadata.contains("third_logoOnly"));
  // Every brand gets a sync time, even "corvane", whose only asset failed.
  for (const char* id : {"corvane", "vellmoor", "third"}) {
    EXPECT_TRUE(platform->preferences.contains(QString("last_asset_sync_") + id)) << id;
  }
}
