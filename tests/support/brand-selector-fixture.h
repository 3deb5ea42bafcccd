#pragma once

#include "fake-platform.h"
#include "sign-in-page.h"
#include "test-helpers.h"

#include "auth-routes.h"
#include "platform/preferences.h"
#include "routes.h"
#include "sample-server.h"
#include "sample-settings.h"
#include "screens/brand-selector/brand-selector.h"
#include "screens/signin/environment-selector.h"
#include "screens/signin/login-responsive.h"
#include "web-context.h"
#include "widgets/navigator.h"
#include "widgets/snackbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace corvane::testing {

// A brand object of the brand document.
inline Json brandJson(const std::string& id, Json apiHosts, bool allowBrandSelector = false, int sortOrder = 999,
                      bool enabled = true) {
  Json b = {{"id", id},
            {"healthSystemName", id == "corvane" ? "Corvane Health" : id + " Health System"},
            {"productName", id == "corvane" ? "Corvane" : id + " App"},
            {"enabled", enabled},
            {"sortOrder", sortOrder},
            {"allowBrandSelector", allowBrandSelector},
            {"themes",
             {{"day",
               {{"colors", {{"primaryColor", id == "vellmoor" ? "#5B2A6E" : "#0B6E4F"}, {"linkColor", "#1A73E8"}}},
                {"assets", Json::object()}}}}},
            {"login", {{"defaults", {{"email", id + "@example.org"}}}, {"techSupportText", "Call " + id}}}};
  if (!apiHosts.is_null()) b["apiHosts"] = apiHosts;
  return b;
}

inline QString documentText(const std::vector<Json>& brands) {
  Json d = {{"brands", Json::array()}};
  for (const Json& b : brands) d["brands"].push_back(b);
  return QString::fromStdString(d.dump());
}

// The app with a brand document of the test's choosing, against an in-process sample
// back end that answers sign-in at two loopback hosts (127.0.0.1 and localhost).
class BrandSelectorFixture : public SignInPageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startBackend());
    hostA = server.baseUrl();
    hostB = QString(hostA).replace("127.0.0.1", "localhost");
    platform = installFakePlatform();
  }

  // corvane (offers the selector when `offered`, hosts A and B), vellmoor (two https
  // hosts), a brand without hosts, a disabled brand.
  std::vector<Json> standardBrands(bool offered = true) {
    return {brandJson("corvane", {hostA.toStdString(), hostB.toStdString()}, offered, 1),
            brandJson("vellmoor", {"https://v1.vellmoor.example", "https://v2.vellmoor.example"}, false, 2),
            brandJson("nohosts", nullptr, false, 3),
            brandJson("retired", {"https://retired.example"}, false, 0, false)};
  }

  // Loads the document (as the cached copy) into a fresh web context.
  void loadBrands(const std::vector<Json>& brands) {
    platform->preferences.insert("brands_json_cache", documentText(brands));
    loadApp(hostA);
  }

  BrandSelectorScreen* openSelector(std::function<void()> onChosen = {}) {
    auto* page = Routes::push(navigator, routes::brandSelector, std::any(std::move(onChosen)));
    window->show();
    return qobject_cast<BrandSelectorScreen*>(page);
  }

  void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    ASSERT_TRUE(button);
    button->click();
  }

  QString pref(const QString& key) const { return platform->preferences.value(key).toString(); }

  QString hostA, hostB;
};

}  // namespace corvane::testing
