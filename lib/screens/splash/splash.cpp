/*
 * Builds the opening page in its constructor and moves on to the sign-in page from a timer
 * callback. Picture, accessible name and placeholder colour come from the current brand, with
 * fixed fallbacks when there is none, so webContext() must be usable before construction. The fade
 * and the timer both start at the end of the constructor and run independently; neither waits for
 * the other.
 */
#include "splash.h"

#include "routes.h"
#include "utilities/app-log.h"
#include "widgets/navigator.h"
#include "web-context.h"
#include "widgets/icons.h"
#include "widgets/svg-picture.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
  setObjectName("SplashScreen");
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);

  BrandPtr brand = webContext().brands().currentBrand();
  const QString logoPath = brand ? brand->logoTextAssetPath() : QString("assets/svg/corvane/logo-text-day.svg");
  // The QRgb constructor ignores the top alpha byte, so the fallback colour is opaque. Either
  // colour is used only if the picture turns out invalid.
  const QColor placeholderColor = brand ? brand->primaryColor() : QColor(0xFF2196F3);

  auto* column = new QWidget(this);
  auto* layout = new QVBoxLayout(column);
  layout->setAlignment(Qt::AlignCenter);
  // Created without a parent: a valid picture is adopted through the layout, while an invalid one
  // is still unowned and has to be deleted by hand below.
  auto* logo = new SvgPicture(logoPath);
  logo->setObjectName("SplashLogo");
  // The splash's one picture names the product.
  logo->setAccessibleName(brand ? brand->productName : QStringLiteral("Corvane"));
  if (logo->isValidPicture()) {
    logo->setHeightOnly(80);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
  } else {
    delete logo;
    auto* icon = Icons::label("medical_services", 60, placeholderColor);
    icon->setObjectName("SplashLogoPlaceholder");
    icon->setFixedHeight(80);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
  }
  layout->addSpacing(24);
  auto* version = new QLabel("Version " + webContext().version() + "-" + webContext().buildNumber());
  version->setObjectName("SplashVersion");
  version->setStyleSheet("color: grey; font-size: 12px;");
  layout->addWidget(version, 0, Qt::AlignHCenter);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(column, 0, Qt::AlignCenter);

  // A single effect on the column fades the picture and the version together, and the column owns
  // it once it is set.
  _fadeEffect = new QGraphicsOpacityEffect(column);
  _fadeEffect->setOpacity(0.0);
  column->setGraphicsEffect(_fadeEffect);
  _animationController = new QPropertyAnimation(_fadeEffect, "opacity", this);
  _animationController->setDuration(1500);
  _animationController->setStartValue(0.0);
  _animationController->setEndValue(1.0);
  _animationController->setEasingCurve(QEasingCurve::InCubic);
  _animationController->start();
  _initializeApp();
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::_initializeApp() {
  // A delayed call that is not owned by this page: when it fires after the page
  // has gone, it does nothing.
  QPointer<SplashScreen> self(this);
  // The pointer is captured by value and turns null when the page is destroyed. The mounted check
  // covers a page that still exists but has left the navigator.
  QTimer::singleShot(500, [self] {
    if (!self || !Navigator::isMounted(self)) return;
    // A timer callback: nothing may be thrown back into the event loop.
    try {
      Routes::pushReplacement(self, routes::signIn);
    } catch (const std::exception& e) {
      clog.exceptionError("Error opening the sign-in page", e, StackTrace::current());
    }
  });
}

}  // namespace corvane
