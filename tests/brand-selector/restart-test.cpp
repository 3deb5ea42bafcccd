// The chosen brand, API host and environment at the next start.

#include "brand-selector-fixture.h"

#include "main.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Imitates closing and reopening the app within one test process: restart() replaces the in-memory
// state, while the fake platform's preferences stay and are all that carries a choice over.
class RestartTest : public BrandSelectorFixture {
 protected:
  // A new process: a fresh web context and preference cache over the same storage.
  void restart() {
    window.reset();
    resetWebContext();
    PreferenceStore::resetInstance();
    // Has to follow resetWebContext(), as the endpoint belongs to the new context, and precede
    // main(), which starts the app against it.
    webContext().environment().setContentEndpoint(server.baseUrl());
    // Scripted without a count, so every fetch of the brand document fails and start-up has to
    // work from what is stored.
    server.script("GET", "/config/brands.json", sample::Reply::text(503, ""));
    view = std::make_unique<AppViewController>(AppViewController::NoStart{});
    run(corvane::main());
  }
  void TearDown() override {
    // Released by hand because members of this class would otherwise live until the destructor,
    // after the base fixture has been torn down.
    view.reset();
    BrandSelectorFixture::TearDown();
  }
  std::unique_ptr<AppViewController> view;
};

}  // namespace

TEST_F(RestartTest, ChosenBrandHostAndEnvironmentSurviveARestart) {
  loadBrands(standardBrands());
  openSignIn();
  login->findChild<QPushButton*>("SwitchBrand")->click();
  auto* page = qobject_cast<BrandSelectorScreen*>(navigator->top());
  ASSERT_TRUE(page);
  click(page->row("vellmoor", "https://v2.vellmoor.example", "prod"));
  // Waits for the sign-in page to return, so that the choice has gone through before the restart.
  ASSERT_TRUE(waitUntil([&] { return navigator->top() == login; }));

  restart();
  EXPECT_EQ(webContext().brands().currentBrand()->id, "vellmoor");
  // This is the brand's second host. Falling back to its first, v1, would show that the stored
  // host was not used.
  EXPECT_EQ(webContext().environment().apiBaseUrl(), "https://v2.vellmoor.example");
  EXPECT_TRUE(capture.logged("API URL: https://v2.vellmoor.example"));
  EXPECT_TRUE(capture.logged("Flavor: corvane, Environment: prod"));
  EXPECT_TRUE(capture.logged("App started: vellmoor App 1.0.0-7"));
}

// What start-up makes of stored choices it must not take as they are.
TEST_F(RestartTest, StoredChoicesAreCheckedAgainstTheDocument) {
  struct Case {
    const char* name;
    bool selectorOffered;
    QString storedBrand;
    QString storedHost;  // for the stored brand
    QString expectedBrand;
    QString expectedUrl;
  };
  // Two levels of fallback: a host that is not listed costs only the host, and the brand stays
  // with its first one; a brand that cannot be used, or a selector no longer offered, returns to
  // corvane and its host.
  const QList<Case> cases{
      {"a host the brand no longer lists", true, "vellmoor", "https://gone.example", "vellmoor", "https://v1.vellmoor.example"},
      {"the brand's own second host", true, "vellmoor", "https://v2.vellmoor.example", "vellmoor", "https://v2.vellmoor.example"},
      {"selector no longer offered", false, "vellmoor", "https://v2.vellmoor.example", "corvane", ""},
      {"stored brand disabled", true, "retired", "https://retired.example", "corvane", ""},
      {"stored brand unknown", true, "nobody", "https://x.example", "corvane", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new platform for each case, so that preferences written by the previous one do not leak
    // in.
    platform = installFakePlatform();
    platform->preferences.insert("brands_json_cache", documentText(standardBrands(c.selectorOffered)));
    platform->preferences.insert("currentBrandId", c.storedBrand);
    platform->preferences.insert("brand_api_host_" + c.storedBrand, c.storedHost);
    restart();
    EXPECT_EQ(webContext().brands().currentBrand()->id, c.expectedBrand);
    // An empty expectedUrl in the table stands for hostA.
    EXPECT_EQ(webContext().environment().apiBaseUrl(), c.expectedUrl.isEmpty() ? hostA : c.expectedUrl);
    // The stored ID is corrected as well: after the "retired" case the preference reads "corvane",
    // so the refused brand does not come back at the next start.
    EXPECT_EQ(pref("currentBrandId"), c.expectedBrand);
  }
}

TEST_F(RestartTest, PlainHttpHostIsNotTakenFromStorage) {
  std::vector<Json> brands = standardBrands();
  // The plain host is listed by the brand as well as stored, so the check against the list cannot
  // be what refuses it; only its scheme sets it apart, and the first host is used.
  brands[1]["apiHosts"] = {"https://v1.vellmoor.example", "http://plain.vellmoor.example"};
  platform->preferences.insert("brands_json_cache", documentText(brands));
  platform->preferences.insert("currentBrandId", "vellmoor");
  platform->preferences.insert("brand_api_host_vellmoor", "http://plain.vellmoor.example");
  restart();
  EXPECT_EQ(webContext().environment().apiBaseUrl(), "https://v1.vellmoor.example");
}
