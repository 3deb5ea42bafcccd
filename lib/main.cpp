#include "main.h"

#include "models/search-base-model.h"
#include "routes.h"
#include "utilities/app-log.h"
#include "widgets/navigator.h"
#include "web-context.h"

#include <QApplication>
#include <QCoroTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {
// How long the first page waits at most for the brand assets.
constexpr int kAssetSyncFirstPageWaitMs = 8000;

QPointer<AppViewController>& currentController() {
  static QPointer<AppViewController> controller;
  return controller;
}

std::function<void(int)>& exitFunction() {
  static std::function<void(int)> fn = [](int status) { QCoreApplication::exit(status); };
  return fn;
}

QPalette lightPalette(const QColor& seed) {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0xFE, 0xF7, 0xFF).lighter(101));
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, QColor(0xF3, 0xF4, 0xF6));
  palette.setColor(QPalette::WindowText, QColor(0x1C, 0x1B, 0x1F));
  palette.setColor(QPalette::Text, QColor(0x1C, 0x1B, 0x1F));
  palette.setColor(QPalette::ButtonText, seed);
  palette.setColor(QPalette::Button, Qt::white);
  palette.setColor(QPalette::Highlight, seed);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Link, seed);
  palette.setColor(QPalette::PlaceholderText, QColor(0x79, 0x74, 0x7E));
  return palette;
}
}  // namespace

// ---------------------------------------------------------------- AppViewController

AppViewController::AppViewController(QWidget* parent) : AppViewController(NoStart{}, parent) {
  // Runs `main` once control is back on the event loop, after the host has
  // registered its plug-ins.
  QTimer::singleShot(0, this, [self = QPointer<AppViewController>(this)] {
    if (self) corvane::main();
  });
}

AppViewController::AppViewController(NoStart, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  setObjectName("AppViewController");
  layout_->setContentsMargins(0, 0, 0, 0);
  currentController() = this;
}

AppViewController::~AppViewController() = default;

AppViewController* AppViewController::current() { return currentController(); }

void AppViewController::setRoot(QWidget* root) {
  if (root_) {
    layout_->removeWidget(root_);
    root_->deleteLater();
  }
  root_ = root;
  layout_->addWidget(root);
  root->show();
  if (auto* app = qobject_cast<MyApp*>(root)) window()->setWindowTitle(app->title());
  emit rootChanged(root);
}

void runApp(QWidget* root) {
  if (AppViewController* controller = AppViewController::current()) {
    controller->setRoot(root);
  } else {
    root->resize(1200, 800);
    root->show();
  }
}

// ---------------------------------------------------------------- MyApp

MyApp::MyApp(PackageInfo info, QWidget* parent) : QWidget(parent), packageInfo(std::move(info)) {
  setObjectName("MyApp");
  build();
}

void MyApp::build() {
  webContext().setPackageInfo(packageInfo);
  defaultProfileImages().profileImageType = ProfileImageType::square;
  Brands& brands = webContext().brands();
  BrandPtr brand = brands.currentBrand();
  if (!brand) brand = brands.findById(kDefaultBrandId);
  title_ = brand && !brand->productName.isEmpty() ? brand->productName : QString("Corvane");
  QColor seed(0xFF2196F3);
  if (brand) {
    try {
      seed = brand->primaryColor();
    } catch (const std::exception& e) {
      clog.error("Brand colour unreadable, using the standard colour: " + errorText(e));
    }
  }
  setPalette(lightPalette(seed));
  setAutoFillBackground(true);
  setWindowTitle(title_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new Navigator(this);
  layout->addWidget(navigator_);
  Navigator::setRoot(navigator_);
  Routes::push(navigator_, routes::splash);
}

// ---------------------------------------------------------------- configuration error

void setProcessExit(std::function<void(int)> fn) { exitFunction() = std::move(fn); }
void exitProcess(int status) { exitFunction()(status); }

QWidget* makeConfigurationErrorPage() {
  auto* page = new QWidget();
  page->setObjectName("ConfigurationErrorPage");
  page->setAutoFillBackground(true);
  page->setPalette(lightPalette(QColor(0xFF2196F3)));
  auto* outer = new QVBoxLayout(page);
  outer->addStretch();
  auto* dialog = new QFrame(page);
  dialog->setObjectName("ConfigurationErrorDialog");
  dialog->setAccessibleName("Configuration Error");
  dialog->setStyleSheet(
      "#ConfigurationErrorDialog { background: #F7F2FA; border-radius: 28px; }"
      "QLabel#title { font-size: 24px; color: #1C1B1F; }"
      "QLabel#content { font-size: 14px; color: #49454F; }"
      "QPushButton { border: none; color: #2196F3; font-size: 14px; font-weight: 600; padding: 10px 12px; }");
  dialog->setFixedWidth(360);
  auto* inner = new QVBoxLayout(dialog);
  inner->setContentsMargins(24, 24, 24, 18);
  auto* title = new QLabel("Configuration Error");
  title->setObjectName("title");
  auto* content = new QLabel("Unable to load brand configuration. Please reinstall the app.");
  content->setObjectName("content");
  content->setWordWrap(true);
  auto* exit = new QPushButton("Exit");
  exit->setObjectName("ExitButton");
  exit->setCursor(Qt::PointingHandCursor);
  QObject::connect(exit, &QPushButton::clicked, page, [] { exitProcess(0); });
  inner->addWidget(title);
  inner->addSpacing(16);
  inner->addWidget(content);
  inner->addSpacing(24);
  inner->addWidget(exit, 0, Qt::AlignRight);
  // Centred by stretches, not by alignment: an aligned item gets its plain size hint,
  // which leaves out the second line of the wrapped message, while the layouts give
  // the dialog the height its width needs.
  auto* row = new QHBoxLayout();
  row->addStretch();
  row->addWidget(dialog);
  row->addStretch();
  outer->addLayout(row);
  outer->addStretch();
  return page;
}

// ---------------------------------------------------------------- main

QCoro::Task<void> main() {
  try {
    // The host has made the application object before it runs this. The cached brand
    // configuration (or the built-in one) is enough to start; its refresh from the
    // content endpoint finishes on its own.
    co_await webContext().loadBrandsWithUpdates();
    Brands& brands = webContext().brands();
    // Every start begins with the default brand, whatever was chosen in an earlier run;
    // only without it does the restored brand stay current.
    if (BrandPtr defaultBrand = brands.findById(kDefaultBrandId)) {
      webContext().environment().setCurrentBrand(defaultBrand);
    }
    // The default profile pictures only decorate provider cards: start-up goes on
    // without them.
    try {
      co_await defaultProfileImages().loadDefaultProfileImages();
    } catch (const std::exception& e) {
      clog.error("Error initializing web context: " + errorText(e), StackTrace::current());
    }
    const PackageInfo packageInfo = co_await PackageInfo::fromPlatform();
    webContext().setPackageInfo(packageInfo);
    // Neither the default brand nor a restored one: there is nothing to dress the app in.
    BrandPtr brand = webContext().brands().currentBrand();
    if (!brand) {
      printLine("FATAL ERROR: Cannot find default brand (" + kDefaultBrandId + ") in brands.json");
      runApp(makeConfigurationErrorPage());
      co_return;
    }
    clog.info("App started: " + brand->productName + " " + packageInfo.version + "-" + packageInfo.buildNumber);
    const QString environment = co_await webContext().environment().environment();
    clog.info("Flavor: " + kDefaultBrandId + ", Environment: " + environment);
    const QString url = Environment::startupApiHost(*brand);
    clog.info("API URL: " + url);
    webContext().environment().setApiBaseUrl(url);
    // The preferences carry the colour theme, which the first page already needs.
    co_await webContext().loadAppPreferences();
    // Changed brand assets are fetched before the first page as far as they come within
    // kAssetSyncFirstPageWaitMs: the stored files are read by no screen, so what is not
    // done by then goes on after the first page is shown, in this run, one asset after
    // another, and a content host that does not answer holds the start for that long at most.
    BrandsService brandsService = webContext().environment().brandsService();
    auto sync = brandsService.startAssetSync(webContext().environment().sharedBrands());
    auto wait = waitForAssetSync(std::move(sync), kAssetSyncFirstPageWaitMs);
    co_await std::move(wait);
    runApp(new MyApp(packageInfo));
  } catch (const std::exception& e) {
    // A step that fails outright (no brand configuration at all, storage
    // unavailable) ends in the configuration-error dialog, never a hang; the console
    // line names what failed.
    clog.exceptionError("Start-up failed", e, StackTrace::current());
    printLine("FATAL ERROR: Start-up failed: " + errorText(e));
    runApp(makeConfigurationErrorPage());
  }
}

}  // namespace corvane
