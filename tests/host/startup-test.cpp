#include "accessibility-sweep.h"
#include "auth-routes.h"
#include "fake-platform.h"
#include "test-helpers.h"

#include "main.h"
#include "platform/preferences.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "server-fixture.h"
#include "screens/splash/splash.h"
#include "widgets/navigator.h"
#include "web-context.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;
using corvane::sample::SampleServer;

namespace {

Json brand(const std::string& id, Json apiHosts = nullptr) {
  Json b = {
      {"id", id},
      {"healthSystemName", id + " Health"},
      {"productName", id + " App"},
      {"themes",
       {{"day", {{"colors", {{"primaryColor", "#5B2A6E"}, {"linkColor", "#654321"}}}, {"assets", Json::object()}}}}}};
  if (!apiHosts.is_null()) b["apiHosts"] = apiHosts;
  return b;
}

QString document(std::initializer_list<Json> brands) {
  Json d = {{"brands", Json::array()}};
  for (const Json& b : brands) d["brands"].push_back(b);
  return QString::fromStdString(d.dump());
}

// Every asset of the built-in brand configuration marked as downloaded last: it names
// the real CDN, which a start in these tests must never reach out to (a slow name
// lookup would hold the start up for seconds).
QString builtInAssetsCurrent() {
  QFile file(":/assets/config/brands.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const Json document = Json::parse(file.readAll().toStdString());
  Json metadata = Json::object();
  for (const Json& brand : document.at("brands"))
    for (const auto& [name, theme] : brand.at("themes").items()) {
      const Json assets = theme.value("assets", Json::object());
      for (const auto& [key, asset] : assets.items())
        metadata[brand.at("id").get<std::string>() + "_" + key] = "9999-12-31T00:00:00.000";
    }
  return QString::fromStdString(metadata.dump());
}

// The built-in brand configuration with its assets on `cdn`; none marked as downloaded.
// `onlyBrand`: keep that brand alone.
QString builtInDocumentOn(const QString& cdn, const std::string& onlyBrand = {}) {
  QFile file(":/assets/config/brands.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  Json document = Json::parse(file.readAll().toStdString());
  document["cdnHost"] = cdn.toStdString();
  if (!onlyBrand.empty()) {
    Json kept = Json::array();
    for (const Json& brand : document.at("brands"))
      if (brand.at("id") == onlyBrand) kept.push_back(brand);
    document["brands"] = kept;
  }
  return QString::fromStdString(document.dump());
}

// One asset of the built-in brands.
struct BuiltInAsset {
  QString brand;
  QString key;
  QString path;
};

// The built-in brands' assets, in the order of the document.
QList<BuiltInAsset> builtInAssets() {
  QFile file(":/assets/config/brands.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const Json document = Json::parse(file.readAll().toStdString());
  QList<BuiltInAsset> assets;
  for (const Json& brand : document.at("brands"))
    for (const auto& [key, asset] : brand.at("themes").at("day").at("assets").items())
      assets.push_back({QString::fromStdString(brand.at("id").get<std::string>()), QString::fromStdString(key),
                        QString::fromStdString(asset.at("url").get<std::string>())});
  return assets;
}

QStringList builtInAssetPaths() {
  QStringList paths;
  for (const BuiltInAsset& asset : builtInAssets()) paths << asset.path;
  return paths;
}

// What a content host in these tests serves for an asset.
QByteArray servedAsset(const QString& path) { return "<svg>" + path.toUtf8() + "</svg>"; }

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = installFakePlatform();
    platform->preferences.insert("asset_metadata", builtInAssetsCurrent());
    ASSERT_TRUE(server.listen());
    webContext().environment().setContentEndpoint(server.baseUrl());
    server.script("GET", "/config/brands.json", Reply::text(503, ""));
    view = std::make_unique<AppViewController>(AppViewController::NoStart{});
    exits.clear();
    setProcessExit([this](int status) { exits << status; });
  }
  void TearDown() override {
    view.reset();
    webContext().environment().setContentEndpoint(defaultContentEndpoint());
    setProcessExit(nullptr);
  }
  void start() { run(corvane::main()); }
  // A new process over the same storage: a fresh web context and preference cache.
  void restart() {
    view.reset();
    resetWebContext();
    PreferenceStore::resetInstance();
    webContext().environment().setContentEndpoint(server.baseUrl());
    view = std::make_unique<AppViewController>(AppViewController::NoStart{});
    start();
  }
  // Shows the app and waits for the sign-in page to follow the splash.
  bool signInPageShows(int timeoutMs) {
    auto* app = qobject_cast<MyApp*>(view->root());
    if (!app) return false;
    view->resize(1000, 700);
    view->show();
    return waitUntil([&] { return app->navigator()->top()->objectName() == "AppLoginResponsive"; }, timeoutMs);
  }

  // The built-in assets stored by now, file and record (in the document's order).
  QStringList storedAssets() const {
    const QString text = platform->preferences.value("asset_metadata").toString();
    const Json metadata = text.isEmpty() ? Json::object() : Json::parse(text.toStdString());
    QStringList stored;
    for (const BuiltInAsset& asset : builtInAssets()) {
      if (!metadata.contains((asset.brand + "_" + asset.key).toStdString())) continue;
      QFile file(platform->documentsDirectory + "/dyn-assets/svg/" + asset.brand + "/" +
                 Brand::_getFileNameForAssetType(asset.key));
      if (file.open(QIODevice::ReadOnly) && file.readAll() == servedAsset(asset.path)) stored << asset.path;
    }
    return stored;
  }
  // The asset paths the test's server was asked for, in order.
  QStringList assetsAsked() const {
    QStringList asked;
    for (const auto& entry : server.journal())
      if (entry.path.startsWith("/assets/")) asked << entry.path;
    return asked;
  }
  // The console lines that begin with `text`.
  int printedLines(const QString& text) const {
    int count = 0;
    for (const QString& line : capture.printed) count += line.startsWith(text) ? 1 : 0;
    return count;
  }

  std::shared_ptr<FakePlatform> platform;
  SampleServer server;
  std::unique_ptr<AppViewController> view;
  LogCapture capture;
  QList<int> exits;
};

}  // namespace

// (A brand chosen in the brand selector before a restart: restart-test.cpp.)
TEST_F(StartupTest, DefaultBrandIsMadeCurrentOverAStoredOne) {
  platform->preferences.insert("currentBrandId", "retired");
  start();
  EXPECT_EQ(webContext().brands().currentBrand()->id, "corvane");
  EXPECT_EQ(platform->preferences.value("currentBrandId").toString(), "corvane");
  EXPECT_TRUE(capture.logged("App started: Corvane 1.0.0-7"));
  EXPECT_TRUE(capture.logged("Flavor: corvane, Environment: dev"));
  EXPECT_TRUE(capture.logged("API URL: https://api.corvane.health"));
  EXPECT_EQ(webContext().environment().apiBaseUrl(), "https://api.corvane.health");
  auto* app = qobject_cast<MyApp*>(view->root());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->title(), "Corvane");
  EXPECT_TRUE(qobject_cast<SplashScreen*>(app->navigator()->top()));
  EXPECT_TRUE(capture.logged("Default profile images loaded successfully."));
}

TEST_F(StartupTest, StoredBrandCarriesOnWithoutTheDefaultBrand) {
  platform->preferences.insert("brands_json_cache", document({brand("other", {"https://api.other.example"})}));
  platform->preferences.insert("currentBrandId", "other");
  start();
  EXPECT_EQ(webContext().brands().currentBrand()->id, "other");
  EXPECT_TRUE(capture.logged("App started: other App 1.0.0-7"));
  EXPECT_TRUE(capture.logged("Flavor: corvane, Environment: dev"));
  EXPECT_EQ(webContext().environment().apiBaseUrl(), "https://api.other.example");
  auto* app = qobject_cast<MyApp*>(view->root());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->palette().color(QPalette::Highlight), QColor("#5B2A6E"));
}

TEST_F(StartupTest, NoBrandShowsOnlyTheConfigurationError) {
  platform->preferences.insert("brands_json_cache", document({brand("other")}));
  start();
  EXPECT_TRUE(capture.wasPrinted("FATAL ERROR: Cannot find default brand (corvane) in brands.json"));
  ASSERT_TRUE(view->root());
  EXPECT_EQ(view->root()->objectName(), "ConfigurationErrorPage");
  EXPECT_FALSE(capture.logged("App started: "));
  EXPECT_FALSE(platform->preferences.contains("last_asset_sync_other"));  // no asset sync
  auto labels = view->root()->findChildren<QLabel*>();
  QStringList texts;
  for (QLabel* l : labels) texts << l->text();
  EXPECT_TRUE(texts.contains("Configuration Error"));
  EXPECT_TRUE(texts.contains("Unable to load brand configuration. Please reinstall the app."));
  auto* exit = view->root()->findChild<QPushButton*>("ExitButton");
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->text(), "Exit");
  exit->click();
  EXPECT_EQ(exits, QList<int>({0}));
  grabToPng(view.get(), "configuration-error");
}

TEST_F(StartupTest, BrandWithoutApiHostsUsesTheDefaultEndpoint) {
  platform->preferences.insert("brands_json_cache", document({brand("corvane", Json::array())}));
  start();
  EXPECT_EQ(webContext().environment().apiBaseUrl(), defaultServicesEndpoint());
  EXPECT_TRUE(capture.logged("API URL: " + defaultServicesEndpoint()));
}

TEST_F(StartupTest, UnreachableContentEndpointDoesNotHoldUpTheStart) {
  webContext().environment().setContentEndpoint("http://127.0.0.1:1");
  QElapsedTimer timer;
  timer.start();
  start();
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(qobject_cast<MyApp*>(view->root()));
}

// A content host that accepts connections and never answers, with the six assets of the
// built-in brands pending: the first page comes within its bound, and the sync still waits
// for the first asset after it. Closing the app ends that request and the sync with it:
// nothing more is asked, printed or recorded. A later start against a healthy host asks
// for every asset, in the document's order.
TEST_F(StartupTest, SilentContentHostDoesNotHoldUpTheFirstPage) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString silentHost = QString("http://127.0.0.1:%1").arg(silent.serverPort());
  platform->preferences.remove("asset_metadata");
  platform->preferences.insert("brands_json_cache", builtInDocumentOn(silentHost));
  const QStringList assets = builtInAssetPaths();
  ASSERT_EQ(assets.size(), 6);

  QElapsedTimer timer;
  timer.start();
  start();
  ASSERT_TRUE(signInPageShows(15000));
  const qint64 firstPageMs = timer.elapsed();
  std::printf("first page after %lld ms with six assets on a silent host\n", static_cast<long long>(firstPageMs));
  EXPECT_LT(firstPageMs, 15000);

  // The sync goes on: it waits for the answer to its first request, and asks nothing else.
  ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }, 2000));
  QTcpSocket* waiting = silent.nextPendingConnection();
  ASSERT_TRUE(waitUntil([&] { return waiting->canReadLine(); }, 2000));
  EXPECT_EQ(waiting->readLine().trimmed(), "GET " + assets[0].toUtf8() + " HTTP/1.1");
  EXPECT_FALSE(silent.hasPendingConnections());
  EXPECT_FALSE(platform->preferences.contains("asset_metadata"));
  EXPECT_FALSE(capture.wasPrinted("Error downloading asset "));

  // The app closes while the sync waits.
  view.reset();
  resetWebContext();
  EXPECT_TRUE(waitUntil([&] { return waiting->state() == QAbstractSocket::UnconnectedState; }, 5000));
  waitUntil([] { return false; }, 1000);
  EXPECT_FALSE(silent.hasPendingConnections());
  EXPECT_FALSE(capture.wasPrinted("Error downloading asset "));
  EXPECT_FALSE(platform->preferences.contains("asset_metadata"));
  EXPECT_FALSE(platform->preferences.contains("last_asset_sync_corvane"));

  // The next start, with the host healthy again.
  for (const QString& path : assets)
    server.route("GET", path, [path](const auto&) { return Reply::text(200, servedAsset(path)); });
  platform->preferences.insert("brands_json_cache", builtInDocumentOn(server.baseUrl()));
  server.clearJournal();
  restart();
  ASSERT_TRUE(qobject_cast<MyApp*>(view->root()));
  EXPECT_EQ(assetsAsked(), assets);
  EXPECT_EQ(storedAssets(), assets);
}

// A content host that answers slowly but steadily: the first asset in 12 s, each other in
// 1 s, its bytes coming steadily. The first page comes within its bound, and the sync goes
// on after it until every asset is stored, file and record, though meanwhile the refresh
// replaces the brand list, the API host is switched and the patient signs in.
TEST_F(StartupTest, SteadyButSlowContentHostDeliversEveryAssetAfterTheFirstPage) {
  const QStringList assets = builtInAssetPaths();
  ASSERT_EQ(assets.size(), 6);
  for (const QString& path : assets) {
    Reply steady = Reply::text(200, servedAsset(path));
    steady.dripMs = (path == assets[0] ? 12000 : 1000) / static_cast<int>(steady.body.size());
    server.route("GET", path, [steady](const auto&) { return steady; });
  }
  // The refresh lands while the first asset comes, with the default brand alone.
  Reply refreshed = Reply::text(200, builtInDocumentOn(server.baseUrl(), "corvane"));
  refreshed.delayMs = 10000;
  server.script("GET", "/config/brands.json", refreshed);
  const sample::SampleSettings account;
  sample::registerAuthRoutes(server, account);
  platform->preferences.remove("asset_metadata");
  platform->preferences.insert("brands_json_cache", builtInDocumentOn(server.baseUrl()));

  QElapsedTimer timer;
  timer.start();
  start();
  ASSERT_TRUE(signInPageShows(15000));
  const qint64 firstPageMs = timer.elapsed();
  const qsizetype storedAtFirstPage = storedAssets().size();
  EXPECT_LT(firstPageMs, 15000);
  EXPECT_LT(storedAtFirstPage, 6);

  webContext().environment().setApiBaseUrl(server.baseUrl());
  EXPECT_TRUE(run(webContext().login(account.userName, account.password)));
  EXPECT_TRUE(waitUntil([&] { return storedAssets().size() == 6; }, 45000 - static_cast<int>(timer.elapsed())));
  const qint64 allStoredMs = timer.elapsed();
  std::printf("steady host: first page after %lld ms (%lld assets stored), all six stored after %lld ms\n",
              static_cast<long long>(firstPageMs), static_cast<long long>(storedAtFirstPage),
              static_cast<long long>(allStoredMs));
  EXPECT_LT(allStoredMs, 45000);
  EXPECT_EQ(storedAssets(), assets);
  EXPECT_EQ(assetsAsked(), assets);
  EXPECT_FALSE(capture.wasPrinted("Error downloading asset "));
  EXPECT_EQ(webContext().brands().brandList.size(), 1u);  // the refresh replaced the list meanwhile
  EXPECT_TRUE(webContext().isValidContext());
  EXPECT_TRUE(waitUntil([&] { return platform->preferences.contains("last_asset_sync_vellmoor"); }, 2000));
}

// A content host that refuses connections: each of the six assets is tried and reported
// on a line of its own, nothing is stored or recorded, and the first page comes at once.
TEST_F(StartupTest, RefusingContentHostGetsOneErrorLinePerAsset) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString refusingHost = QString("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  platform->preferences.remove("asset_metadata");
  platform->preferences.insert("brands_json_cache", builtInDocumentOn(refusingHost));

  QElapsedTimer timer;
  timer.start();
  start();
  ASSERT_TRUE(signInPageShows(15000));
  const qint64 firstPageMs = timer.elapsed();
  std::printf("first page after %lld ms with six assets on a refusing host\n", static_cast<long long>(firstPageMs));
  EXPECT_LT(firstPageMs, 15000);
  for (const BuiltInAsset& asset : builtInAssets()) {
    EXPECT_EQ(printedLines("Error downloading asset " + asset.key + " for brand " + asset.brand + ": "), 1)
        << asset.path.toStdString();
  }
  EXPECT_EQ(printedLines("Error downloading asset "), 6);
  EXPECT_FALSE(capture.wasPrinted("waits for the next start"));
  EXPECT_FALSE(platform->preferences.contains("asset_metadata"));
  EXPECT_FALSE(QFileInfo::exists(platform->documentsDirectory + "/dyn-assets"));
  EXPECT_TRUE(platform->preferences.contains("last_asset_sync_corvane"));
  EXPECT_TRUE(platform->preferences.contains("last_asset_sync_vellmoor"));
}

TEST_F(StartupTest, FailingStorageEndsInTheErrorDialogNotAHang) {
  PluginRegistry::instance().setHandler(channels::preferences, [](QString, QVariantMap) -> QCoro::Task<QVariant> {
    throw PlatformException("io-error", "disk gone");
    co_return QVariant();
  });
  start();
  ASSERT_TRUE(view->root());
  EXPECT_EQ(view->root()->objectName(), "ConfigurationErrorPage");
  // The console names what failed, not a missing default brand.
  EXPECT_FALSE(capture.wasPrinted("Cannot find default brand"));
  EXPECT_TRUE(capture.wasPrinted("FATAL ERROR: Start-up failed: "));
  EXPECT_TRUE(capture.wasPrinted("disk gone"));
}

TEST_F(StartupTest, SplashReplacesItselfWithTheSignInPage) {
  start();
  auto* app = qobject_cast<MyApp*>(view->root());
  ASSERT_TRUE(app);
  view->resize(1000, 700);
  view->show();
  grabToPng(view.get(), "splash");
  ASSERT_TRUE(waitUntil([&] { return app->navigator()->top()->objectName() == "AppLoginResponsive"; }, 3000));
  EXPECT_EQ(app->navigator()->depth(), 1);  // the splash left the stack
}

TEST_F(StartupTest, SplashRemovedEarlyDoesNotNavigate) {
  start();
  auto* app = qobject_cast<MyApp*>(view->root());
  ASSERT_TRUE(app);
  auto* marker = new QWidget();
  marker->setObjectName("Marker");
  app->navigator()->pushReplacement(marker, "marker");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 800) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(app->navigator()->top(), marker);
}

TEST_F(StartupTest, SplashShowsTheBrandLogoAndVersionOnceFadedIn) {
  start();
  SplashScreen splash;  // not on a page stack: it stays where it is
  splash.resize(800, 600);
  splash.show();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1700) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  auto* version = splash.findChild<QLabel*>("SplashVersion");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->text(), "Version 1.0.0-7");
  auto* logo = splash.findChild<QWidget*>("SplashLogo");
  ASSERT_TRUE(logo);
  grabToPng(&splash, "splash");
  // A screen reader reads the product's name for the logo (never its file), and the
  // splash has no focus stops to name.
  EXPECT_EQ(accessibleNameOf(logo), "Corvane");
  EXPECT_EQ(accessibleRoleOf(logo), QAccessible::Graphic);
  sweepAccessibility(&splash, "splash");
}
