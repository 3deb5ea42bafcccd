#include "accessibility-sweep.h"
#include "fake-platform.h"
#include "test-helpers.h"

#include "main.h"
#include "platform/preferences.h"
#include "sample-server.h"
#include "screens/splash/splash.h"
#include "widgets/navigator.h"
#include "web-context.h"

#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>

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
QString builtInDocumentOn(const QString& cdn) {
  QFile file(":/assets/config/brands.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  Json document = Json::parse(file.readAll().toStdString());
  document["cdnHost"] = cdn.toStdString();
  return QString::fromStdString(document.dump());
}

// The paths of the built-in brands' assets, in the order of the document.
QStringList builtInAssetPaths() {
  QFile file(":/assets/config/brands.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  const Json document = Json::parse(file.readAll().toStdString());
  QStringList paths;
  for (const Json& brand : document.at("brands"))
    for (const auto& [key, asset] : brand.at("themes").at("day").at("assets").items())
      paths << QString::fromStdString(asset.at("url").get<std::string>());
  return paths;
}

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
// built-in brands pending: the first that gets no answer ends the sync, and a later start
// against a healthy host asks for every one of them, in the document's order.
TEST_F(StartupTest, SilentContentHostDoesNotHoldUpTheFirstPage) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString silentHost = QString("http://127.0.0.1:%1").arg(silent.serverPort());
  platform->preferences.remove("asset_metadata");
  platform->preferences.insert("brands_json_cache", builtInDocumentOn(silentHost));
  webContext().environment().setContentEndpoint(silentHost);
  const QStringList assets = builtInAssetPaths();
  ASSERT_EQ(assets.size(), 6);

  QElapsedTimer timer;
  timer.start();
  start();
  ASSERT_TRUE(signInPageShows(14000));
  const qint64 firstPageMs = timer.elapsed();
  std::printf("first page after %lld ms with six assets on a silent host\n", static_cast<long long>(firstPageMs));
  EXPECT_LT(firstPageMs, 15000);
  EXPECT_FALSE(platform->preferences.contains("asset_metadata"));  // nothing recorded as downloaded
  EXPECT_TRUE(capture.wasPrinted("Error downloading asset "));

  // The next start, with the host healthy again.
  for (const QString& path : assets)
    server.route("GET", path, [path](const auto&) { return Reply::text(200, "<svg>" + path + "</svg>"); });
  platform->preferences.insert("brands_json_cache", builtInDocumentOn(server.baseUrl()));
  webContext().environment().setContentEndpoint(server.baseUrl());
  server.clearJournal();
  restart();
  ASSERT_TRUE(qobject_cast<MyApp*>(view->root()));
  QStringList asked;
  for (const auto& entry : server.journal())
    if (entry.path != "/config/brands.json") asked << entry.path;
  EXPECT_EQ(asked, assets);
  const Json metadata = Json::parse(platform->preferences.value("asset_metadata").toString().toStdString());
  EXPECT_EQ(metadata.size(), 6u);
  QFile logo(platform->documentsDirectory + "/dyn-assets/svg/vellmoor/logo-text-night.svg");
  ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
  EXPECT_EQ(logo.readAll(), "<svg>/assets/vellmoor/logo-text-night.svg</svg>");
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
