// What a new start makes of the brand, API host and environment chosen in an earlier run.

#include "brand-selector-fixture.h"

#include "main.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Ends one run of the app and begins the next inside the same test process. The fake platform's
// preferences play the part of the disk: they outlive restart(), while the window, the web context
// and the preference cache do not. A test makes its choices in a first run or writes the stored
// keys itself, calls restart(), and then looks at the new web context.
class RestartTest : public BrandSelectorFixture {
 protected:
  // A new process: a fresh web context and preference cache over the same storage.
  void restart() {
    // The window goes before the web context is replaced. Pointers into it, such as the sign-in
    // page and the navigator, must not be used after this.
    window.reset();
    resetWebContext();
    PreferenceStore::resetInstance();
    // The new context does not know the test's server, so the endpoint has to be set again before
    // main() runs.
    webContext().environment().setContentEndpoint(server.baseUrl());
    // With the refresh answered by a 503, no newer brand list can replace the one a test has
    // stored.
    server.script("GET", "/config/brands.json", sample::Reply::text(503, ""));
    // NoStart leaves the start to the explicit call below, which is run to its end, so callers can
    // check the outcome straight away.
    view = std::make_unique<AppViewController>(AppViewController::NoStart{});
    run(corvane::main());
  }
  void TearDown() override {
    view.reset();
    BrandSelectorFixture::TearDown();
  }
  std::unique_ptr<AppViewController> view;
};

}  // namespace

TEST_F(RestartTest, ARestartBeginsWithTheDefaultBrandAndKeepsTheEnvironments) {
  loadBrands(standardBrands());
  openSignIn();
  login->findChild<QPushButton*>("SwitchBrand")->click();
  auto* page = qobject_cast<BrandSelectorScreen*>(navigator->top());
  ASSERT_TRUE(page);
  // The row stands for three choices at once: brand, API host and environment. Of these, only the
  // environment is expected to outlast the restart.
  click(page->row("vellmoor", "https://v2.vellmoor.example", "prod"));
  // The return to the sign-in page marks the end of the choice, so the stored brand is read only
  // after it.
  ASSERT_TRUE(waitUntil([&] { return navigator->top() == login; }));
  ASSERT_EQ(pref("currentBrandId"), "vellmoor");

  restart();
  EXPECT_EQ(webContext().brands().currentBrand()->id, "corvane");
  EXPECT_EQ(pref("currentBrandId"), "corvane");
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);
  EXPECT_TRUE(capture.logged("API URL: " + hostA));
  EXPECT_TRUE(capture.logged("Flavor: corvane, Environment: dev"));
  EXPECT_TRUE(capture.logged("App started: Corvane 1.0.0-7"));
  // The environment chosen for vellmoor is still its own.
  EXPECT_EQ(pref("brand_environment_vellmoor"), "prod");
  // The check above reads the raw key; this one asks the new context's service, which shows that
  // the stored value is also found again for that brand.
  EXPECT_EQ(
      run(webContext().environment().brandsService().currentEnvironment(webContext().brands().findById("vellmoor"))),
      "prod");
  EXPECT_FALSE(platform->preferences.contains("brand_api_host_vellmoor"));
}

// Stored choices of an earlier run, including a host kept by an earlier version of the
// app under "brand_api_host_<id>", which is read past and never used.
TEST_F(RestartTest, StoredChoicesDoNotOverrideTheDefaultBrand) {
  struct Case {
    const char* name;
    bool selectorOffered;
    QString storedBrand;
    QString storedHost;  // under "brand_api_host_" + the stored brand
  };
  // The rows share one outcome: brand corvane, its first host, and "currentBrandId" written back
  // to corvane. The second row stores the default brand itself with hostB and still has to start
  // at hostA, so the stored host is ignored even when the brand matches.
  const QList<Case> cases{
      {"a brand offered by the selector", true, "vellmoor", "https://v2.vellmoor.example"},
      {"the default brand at its second host", true, "corvane", "HOST_B"},
      {"selector not offered", false, "vellmoor", "https://v2.vellmoor.example"},
      {"stored brand disabled", true, "retired", "https://retired.example"},
      {"stored brand unknown", true, "nobody", "https://x.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake platform for each row keeps the keys stored for one row out of the next. It has
    // to be in place before the inserts.
    platform = installFakePlatform();
    platform->preferences.insert("brands_json_cache", documentText(standardBrands(c.selectorOffered)));
    platform->preferences.insert("currentBrandId", c.storedBrand);
    platform->preferences.insert("brand_api_host_" + c.storedBrand, c.storedHost == "HOST_B" ? hostB : c.storedHost);
    restart();
    EXPECT_EQ(webContext().brands().currentBrand()->id, "corvane");
    EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);
    EXPECT_EQ(pref("currentBrandId"), "corvane");
  }
}

TEST_F(RestartTest, WithoutTheDefaultBrandTheStoredBrandStartsAtItsFirstHost) {
  std::vector<Json> brands = standardBrands();
  // This relies on standardBrands() listing the default brand first, as do the tests below that
  // change brands[0].
  brands.erase(brands.begin());  // no "corvane"
  platform->preferences.insert("brands_json_cache", documentText(brands));
  platform->preferences.insert("currentBrandId", "vellmoor");
  platform->preferences.insert("brand_api_host_vellmoor", "https://v2.vellmoor.example");
  restart();
  EXPECT_EQ(webContext().brands().currentBrand()->id, "vellmoor");
  // The stored brand is taken up because the default one is absent, but its stored host is not: v2
  // was stored and the start picks v1.
  EXPECT_EQ(webContext().environment().apiBaseUrl(), "https://v1.vellmoor.example");
}

// The API host a start picks from the default brand's "apiHosts".
TEST_F(RestartTest, StartPicksTheFirstHostTheAppMayTalkTo) {
  struct Case {
    const char* name;
    Json apiHosts;
    QString expected;  // "HOST_A": the test back end's loopback address
  };
  // The first https address, or plain http address on this machine, wins, wherever it stands in
  // the list. In the fourth row the first entry has no scheme and is passed over for api2. When no
  // entry qualifies, as in the last row, the start falls back to the first one, and sign-in then
  // refuses it (see the next test).
  const QList<Case> cases{
      {"plain http first, https second",
       {"http://plain.corvane.example", "https://api2.corvane.example"},
       "https://api2.corvane.example"},
      {"https first", {"https://api1.corvane.example", "http://plain.corvane.example"}, "https://api1.corvane.example"},
      {"plain http on this machine", {"HOST_A", "https://api1.corvane.example"}, "HOST_A"},
      {"not a URL first", {"api1.corvane.example", "https://api2.corvane.example"}, "https://api2.corvane.example"},
      {"only plain http",
       {"http://plain.corvane.example", "http://other.corvane.example"},
       "http://plain.corvane.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform = installFakePlatform();
    std::vector<Json> brands = standardBrands();
    Json hosts = Json::array();
    // The table holds the marker "HOST_A" because the server's address is known only at run time.
    // The expected value is swapped in the same way below.
    for (const Json& h : c.apiHosts) hosts.push_back(h == "HOST_A" ? Json(hostA.toStdString()) : h);
    brands[0]["apiHosts"] = hosts;
    platform->preferences.insert("brands_json_cache", documentText(brands));
    restart();
    const QString expected = c.expected == "HOST_A" ? hostA : c.expected;
    EXPECT_EQ(webContext().environment().apiBaseUrl(), expected);
    EXPECT_TRUE(capture.logged("API URL: " + expected));
  }
}

TEST_F(RestartTest, OnlyPlainHttpHostsSignInSaysTheAddressIsNotSecure) {
  std::vector<Json> brands = standardBrands();
  brands[0]["apiHosts"] = {"http://plain.corvane.example"};
  platform->preferences.insert("brands_json_cache", documentText(brands));
  restart();
  ASSERT_EQ(webContext().environment().apiBaseUrl(), "http://plain.corvane.example");
  // restart() dropped the fixture's window, so a new one is built and the navigator pointed at it
  // before the sign-in page is opened.
  window = std::make_unique<Window>(withPageStack, 1000, 800);
  navigator = window->navigator;
  openSignIn();
  // The account's own name and password are used, so the refusal comes from the address and not
  // from the credentials.
  login->usernameField()->setText(settings.userName);
  login->passwordField()->setText(settings.password);
  login->findChild<QPushButton*>("LoginButton")->click();
  ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));
  EXPECT_EQ(snackbarText(), "The server's address is not secure. Please contact technical support.");
  EXPECT_FALSE(webContext().isValidContext());
  grabToPng(window.get(), "signin-insecure-api-host");
}
