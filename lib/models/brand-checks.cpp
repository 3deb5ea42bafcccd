/*
 * Tries out a parsed brand by calling its accessors and discarding the results, so that a bad
 * value shows up as an exception here. Two helpers give failures one message form: check wraps an
 * accessor that throws, require tests a condition. The first failure ends the run.
 */
#include "brand-checks.h"

#include "brands.h"

#include <functional>
#include <stdexcept>

namespace corvane {

namespace {

// The original exception only knows about JSON or numbers, so it is rethrown with the brand's id
// and the value's name in front, as in: brand "acme": login.biometric does not read.
void check(const Brand& brand, const char* value, const std::function<void()>& read) {
  try {
    read();
  } catch (const std::exception& e) {
    throw std::runtime_error("brand \"" + brand.id.toStdString() + "\": " + value + " does not read: " + e.what());
  }
}

void require(const Brand& brand, const char* value, bool ok, const char* expected) {
  if (!ok) {
    throw std::runtime_error("brand \"" + brand.id.toStdString() + "\": " + value + " must be " + expected);
  }
}

}  // namespace

void checkBrandValues(const Brand& brand) {
  check(brand, "themes.day.colors", [&] { (void)brand.currentColors(); });
  // Has to follow the check above: the argument is evaluated before require is entered, so a
  // missing "colors" would otherwise throw without the brand's name.
  require(brand, "themes.day.colors", brand.currentColors().is_object(), "an object");
  check(brand, "themes.day.colors.primaryColor", [&] { (void)brand.primaryColor(); });
  check(brand, "themes.day.colors.linkColor", [&] { (void)brand.linkColor(); });
  check(brand, "themes.day.assets", [&] { (void)brand.currentAssets(); });
  require(brand, "themes.day.assets", brand.currentAssets().is_object(), "an object");
  check(brand, "the logo's assetPath", [&] { (void)brand.logoAssetPath(); });
  check(brand, "the text logo's assetPath", [&] { (void)brand.logoTextAssetPath(); });
  check(brand, "apiHosts", [&] { (void)brand.apiHostList(); });

  // A brand without a login section passes, because its accessors then return built-in defaults.
  if (brand.login) {
    require(brand, "login", brand.login->is_object(), "an object");
    check(brand, "login.biometric", [&] { (void)brand.supportsBiometric(); });
    check(brand, "login.registration", [&] { (void)brand.supportsRegistration(); });
    check(brand, "login.defaults", [&] {
      (void)brand.defaultEmail();
      (void)brand.defaultPassword();
    });
    check(brand, "login.techSupportText", [&] { (void)brand.techSupportText(); });
    check(brand, "login.techSupportHours", [&] { (void)brand.techSupportHours(); });
    // Looks at the JSON directly because slideshow() also prints a line on each call.
    if (brand.login->contains("slideshow")) {
      require(brand, "login.slideshow", brand.login->at("slideshow").is_array(), "a list");
    }
  }

  if (brand.dashboard) {
    check(brand, "dashboard.quickActions.primary", [&] { (void)brand.primaryQuickActions(); });
    check(brand, "dashboard.whatsNewCards", [&] { (void)brand.whatsNewCards(); });
    check(brand, "dashboard.showWeatherWidget", [&] { (void)brand.showWeatherWidget(); });
    check(brand, "dashboard.healthPlanSection", [&] { (void)brand.hasHealthPlan(); });
  }
}

}  // namespace corvane
