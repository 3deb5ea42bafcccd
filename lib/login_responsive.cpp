/*
 * Builds a centred column of logo and welcome title once, from the brand that is current at
 * construction; a later change of brand does not alter it. Without a brand, a fixed logo path and
 * a plain "Welcome" stand in.
 */
#include "login_responsive.h"

#include "utilities/webContext.h"
#include "widgets/svg-picture.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

AppLoginResponsive::AppLoginResponsive(PackageInfo info, QWidget* parent)
    : QWidget(parent), packageInfo(std::move(info)) {
  setObjectName("AppLoginResponsive");
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  BrandPtr brand = webContext().brands().currentBrand();
  auto* logo = new SvgPicture(brand ? brand->logoTextAssetPath() : QString("assets/svg/corvane/logo-text-day.svg"));
  logo->setHeightOnly(60);
  layout->addWidget(logo, 0, Qt::AlignHCenter);
  auto* title = new QLabel(brand ? "Welcome to " + brand->productName : QString("Welcome"));
  title->setStyleSheet("font-size: 20px; font-weight: 600;");
  layout->addWidget(title, 0, Qt::AlignHCenter);
}

}  // namespace corvane
