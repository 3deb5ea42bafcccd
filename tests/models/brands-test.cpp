/*
 * Checks how brand documents become a Brands list and what the brand getters, the brand selector
 * and the per-brand environment answer from it. The tests build their documents with two helpers:
 * one gives a brand that reads without error, the other wraps brands into a document, and a test
 * changes just the keys it is about. A fixture puts a fake platform in place and captures the
 * printed lines, so stored preferences and log output can be checked after a load or a write. The
 * brand with the id "corvane" is the default brand, and several outcomes turn on it: a fault in it
 * refuses the whole document, while the same fault in another brand may only leave that brand out.
 */
#include "fake-platform.h"
#include "test-helpers.h"

#include "models/brands.h"
#include "services/brands-service.h"
#include "session/environment.h"
#include "platform/preferences.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Gives a brand with the keys a load needs; the names are made from the id, so "x" becomes "x
// Health" and "x App". Keys in `extra` replace whole top-level values and are not merged: a test
// that passes "themes" has to supply the colours and the assets again, or the brand lacks them.
Json brandJson(const std::string& id, Json extra = Json::object()) {
  Json b = {
      {"id", id},
      {"healthSystemName", id + " Health"},
      {"productName", id + " App"},
      {"themes",
       {{"day", {{"colors", {{"primaryColor", "#1A73E8"}, {"linkColor", "#801A73E8"}}}, {"assets", Json::object()}}}}}};
  for (auto& [k, v] : extra.items()) b[k] = v;
  return b;
}

// Puts the brands in the list in the order given, which matters where a test checks what was read
// before a fault. The `top` keys are set last, beside "brands", and would replace it if they held
// that key.
QString doc(std::initializer_list<Json> brands, Json top = Json::object()) {
  Json d = Json::object();
  // Set to a list at the start, so that a call without brands still writes an empty list and not a
  // null.
  d["brands"] = Json::array();
  for (const Json& b : brands) d["brands"].push_back(b);
  for (auto& [k, v] : top.items()) d[k] = v;
  return QString::fromStdString(d.dump());
}

class BrandsTest : public ::testing::Test {
 protected:
  // The test keeps the fake platform it installs, so it can put stored preferences in, make them
  // fail, and look at what was written.
  void SetUp() override { platform = installFakePlatform(); }
  std::shared_ptr<FakePlatform> platform;
  LogCapture capture;
};

}  // namespace

// The lookup ignores letter case but the brand keeps its id as the document wrote it. An unknown
// id gives an empty pointer, not an error.
TEST_F(BrandsTest, FindsBrandsIgnoringCase) {
  Brands brands;
  brands.loadFromJson(doc({brandJson("corvane"), brandJson("vellmoor")}));
  // Fatal on purpose: the next line dereferences the result of the same lookup.
  ASSERT_TRUE(brands.findById("CORVANE"));
  EXPECT_EQ(brands.findById("CORVANE")->id, "corvane");
  EXPECT_FALSE(brands.findById("nobody"));
  EXPECT_EQ(brands.defaultBrand()->id, "corvane");
  EXPECT_TRUE(capture.wasPrinted("Loaded brand corvane with apiHosts: null"));
}

// The document has neither "login" nor "dashboard", so each value here is a fallback. Code that
// uses a brand can call these getters without first asking whether the section exists.
TEST_F(BrandsTest, DefaultsOfABrandWithoutLoginOrDashboard) {
  Brands brands;
  brands.loadFromJson(doc({brandJson("corvane")}));
  const BrandPtr b = brands.findById("corvane");
  EXPECT_TRUE(b->enabled);
  // A brand without a sortOrder sorts behind those with a lower number; the sorting test relies on
  // this for its brand "a".
  EXPECT_EQ(b->sortOrder, 999);
  EXPECT_FALSE(b->allowBrandSelector);
  EXPECT_FALSE(b->supportsBiometric());
  EXPECT_TRUE(b->slideshow().empty());
  EXPECT_TRUE(capture.wasPrinted("No slideshow data found for brand corvane"));
  EXPECT_EQ(b->defaultEmail(), "");
  EXPECT_EQ(b->defaultPassword(), "");
  EXPECT_EQ(b->techSupportHours(), "Available during business hours");
  EXPECT_EQ(b->techSupportText(), "Call technical support");
  EXPECT_FALSE(b->supportsRegistration());
  EXPECT_FALSE(b->hasHealthPlan());
  EXPECT_FALSE(b->hasDiscoverSection());
  EXPECT_EQ(b->primaryQuickActions(), QStringList({"get-care", "test-results", "bill-pay"}));
  EXPECT_TRUE(b->whatsNewCards().empty());
  EXPECT_TRUE(b->showWeatherWidget());
  EXPECT_EQ(b->logoAssetPath(), "assets/svg/corvane/logo.svg");
  EXPECT_EQ(b->logoTextAssetPath(), "assets/svg/corvane/logo-text-day.svg");
}

// The same getters with the sections present. Keys still missing inside a section fall back one by
// one: "defaults" has an email but no password, so the password stays empty.
TEST_F(BrandsTest, LoginAndDashboardGetters) {
  Brands brands;
  brands.loadFromJson(doc(
      {brandJson("corvane", {{"login",
                              {{"biometric", true},
                               {"slideshow", Json::array({{{"image", "a.svg"}, {"heading", "h"}, {"subtext", "s"}}})},
                               {"defaults", {{"email", "pat@example.org"}}},
                               {"registration", true}}},
                             {"dashboard",
                              {{"healthPlanSection", {{"enabled", "yes"}, {"title", "Plan"}}},
                               {"discoverSection", {{"title", "D"}}},
                               {"quickActions", {{"primary", {"messages"}}}},
                               {"showWeatherWidget", false}}}})}));
  const BrandPtr b = brands.findById("corvane");
  EXPECT_TRUE(b->supportsBiometric());
  EXPECT_EQ(b->slideshow().size(), 1u);
  EXPECT_TRUE(capture.wasPrinted("Found 1 slides for brand corvane"));
  EXPECT_EQ(b->defaultEmail(), "pat@example.org");
  EXPECT_EQ(b->defaultPassword(), "");
  EXPECT_TRUE(b->supportsRegistration());
  // "enabled" that is not the boolean true: no health plan, but the section is there.
  EXPECT_FALSE(b->hasHealthPlan());
  ASSERT_TRUE(b->healthPlanSection());
  EXPECT_EQ(b->healthPlanSection()->at("title"), "Plan");
  EXPECT_TRUE(b->hasDiscoverSection());
  // A list in the document replaces the three default actions; it is not added to them.
  EXPECT_EQ(b->primaryQuickActions(), QStringList({"messages"}));
  EXPECT_FALSE(b->showWeatherWidget());
}

// Six digits give an opaque colour, so "#1A73E8" becomes 0xFF1A73E8. With eight digits the first
// two are the alpha: "#801A73E8" has alpha 0x80 and the same red, green and blue. Text that is not
// hexadecimal throws and does not fall back to some colour.
TEST_F(BrandsTest, ColoursParseWithAlphaFromTheLowBits) {
  EXPECT_EQ(Brand::_parseColor("#1A73E8").rgba(), 0xFF1A73E8u);
  EXPECT_EQ(Brand::_parseColor("#801A73E8").rgba(), 0x801A73E8u);
  EXPECT_THROW(Brand::_parseColor("#GGGGGG"), std::invalid_argument);
  Brands brands;
  brands.loadFromJson(doc({brandJson("corvane")}));
  // The linkColor that brandJson writes has eight digits, so the alpha must survive the way from
  // the document to the getter.
  EXPECT_EQ(brands.findById("corvane")->linkColor().alpha(), 0x80);
}

// The order is 1 for b, 5 for c and the default 999 for a. "off" has the lowest number, 0, and
// would come first if disabled brands were not left out.
TEST_F(BrandsTest, SortedKeepsEnabledBrandsBySortOrder) {
  Brands brands;
  brands.loadFromJson(doc({brandJson("c", {{"sortOrder", 5}}), brandJson("a"), brandJson("b", {{"sortOrder", 1}}),
                           brandJson("off", {{"enabled", false}, {"sortOrder", 0}})}));
  QStringList ids;
  for (const BrandPtr& b : brands.sorted()) ids << b->id;
  EXPECT_EQ(ids, QStringList({"b", "c", "a"}));
  EXPECT_EQ(brands.enabled().size(), 3u);
}

// A load that fails in one of these ways leaves the earlier brands and CDN host as they were. The
// faults sit in the default brand, in an entry before it, or in the document's own keys. "CORVANE"
// counts as the default brand too: missing assets would only leave another brand out, but here
// they refuse the document.
TEST_F(BrandsTest, RefusedDocumentsChangeNothing) {
  struct Case {
    const char* name;
    QString text;
    const char* mentions;
  };
  // brandJson always writes an id, so it has to be taken out again to get a brand without one.
  Json noId = brandJson("x");
  noId.erase("id");
  const Case cases[] = {
      {"not JSON", "{nope", "parse error"},
      {"no brands", "{}", "brands"},
      {"a brand without id before the default brand", doc({noId, brandJson("corvane")}), "id"},
      {"the default brand with a null productName",
       doc({brandJson("x"), brandJson("corvane", {{"productName", nullptr}})}), "type must be string"},
      {"the default brand with a colour that is not one",
       doc({brandJson("corvane", {{"themes",
                                   {{"day",
                                     {{"colors", {{"primaryColor", "#GG0000"}, {"linkColor", "#1A73E8"}}},
                                      {"assets", Json::object()}}}}}})}),
       "primaryColor"},
      {"the default brand in other letter case without assets",
       doc({brandJson("CORVANE",
                      {{"themes", {{"day", {{"colors", {{"primaryColor", "#1A73E8"}, {"linkColor", "#1A73E8"}}}}}}}})}),
       "assets"},
      {"sortOrder as text", doc({brandJson("corvane", {{"sortOrder", "1"}})}), "sortOrder"},
      {"sortOrder as real", doc({brandJson("corvane", {{"sortOrder", 1.5}})}), "sortOrder"},
      {"themes not an object", doc({brandJson("corvane", {{"themes", Json::array()}})}), "themes"},
      {"timeout as text", doc({brandJson("corvane")}, {{"timeout", "30"}}), "timeout"},
      {"metadata as list", doc({brandJson("corvane")}, {{"metadata", Json::array()}}), "metadata"},
      {"cdnHost as number", doc({brandJson("corvane")}, {{"cdnHost", 3}}), "cdnHost"},
  };
  // Each case starts from a new Brands that already holds "keep" and a CDN host, so a change made
  // before the error would show.
  for (const Case& c : cases) {
    Brands brands;
    brands.loadFromJson(doc({brandJson("keep")}, {{"cdnHost", "https://cdn.example"}}));
    try {
      brands.loadFromJson(c.text);
      // Not fatal, so the checks after the try block still tell what a wrongly accepted document
      // did to the list.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::runtime_error& e) {
      const QString what = e.what();
      EXPECT_TRUE(what.startsWith("Failed to parse brands JSON: ")) << c.name;
      EXPECT_TRUE(what.contains(c.mentions)) << c.name << ": " << e.what();
    }
    // Fatal because the next line reads the first entry; a failure here also ends the remaining
    // cases.
    ASSERT_EQ(brands.brandList.size(), 1u) << c.name;
    EXPECT_EQ(brands.brandList[0]->id, "keep") << c.name;
    EXPECT_EQ(brands.cdnHost, QString("https://cdn.example")) << c.name;
  }
}

// Which brands a document keeps when some of them do not read.
TEST_F(BrandsTest, BrandsThatDoNotReadAreLeftOutOrEndTheReading) {
  // A complete day theme. The copies below each get one fault, while this one stays whole, since
  // copying a Json value copies all it holds.
  const Json day = {{"colors", {{"primaryColor", "#1A73E8"}, {"linkColor", "#1A73E8"}}}, {"assets", Json::object()}};
  Json badColour = day;
  badColour["colors"]["linkColor"] = "blue";
  Json noAssets = day;
  noAssets.erase("assets");
  Json noName = brandJson("b");
  noName.erase("healthSystemName");
  struct Case {
    const char* name;
    QString text;
    QStringList kept;
    bool fails;           // the load throws (the document counts as not read)
    QString printedLine;  // names the brand and the value
  };
  // A bad colour, missing assets or a mistyped sign-in value costs only the brand that has it, and
  // the reading goes on. A missing required key, or an entry that is no object, ends the reading
  // with an error but keeps the brands read so far: from a, corvane, b without its
  // healthSystemName, and c, the list keeps a and corvane and never gets to c.
  const Case cases[] = {
      {"a disabled brand with a bad colour",
       doc({brandJson("corvane"), brandJson("off", {{"enabled", false}, {"themes", {{"day", badColour}}}}),
            brandJson("z")}),
       {"corvane", "z"},
       false,
       "Brand left out of the configuration: brand \"off\": themes.day.colors.linkColor"},
      {"a brand without assets",
       doc({brandJson("a", {{"themes", {{"day", noAssets}}}}), brandJson("corvane")}),
       {"corvane"},
       false,
       "Brand left out of the configuration: brand \"a\": themes.day.assets"},
      {"a brand with a mistyped sign-in value",
       doc({brandJson("corvane"), brandJson("a", {{"login", {{"biometric", "yes"}}}})}),
       {"corvane"},
       false,
       "brand \"a\": login.biometric"},
      {"a brand without a required key after the default brand",
       doc({brandJson("a"), brandJson("corvane"), noName, brandJson("c")}),
       {"a", "corvane"},
       true,
       ""},
      {"a list entry that is not a brand, without the default brand",
       doc({brandJson("a"), Json(3), brandJson("c")}),
       {"a"},
       true,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Brands brands;
    // "old" is in none of the expected lists: in these cases the new brands replace the earlier
    // ones even when the load throws, unlike in the refused documents above.
    brands.loadFromJson(doc({brandJson("old")}, {{"cdnHost", "https://cdn.example"}}));
    bool failed = false;
    try {
      brands.loadFromJson(c.text);
    } catch (const std::runtime_error& e) {
      failed = true;
      EXPECT_TRUE(QString(e.what()).startsWith("Failed to parse brands JSON: ")) << e.what();
    }
    EXPECT_EQ(failed, c.fails);
    QStringList ids;
    for (const BrandPtr& b : brands.brandList) ids << b->id;
    EXPECT_EQ(ids, c.kept);
    // A document read to the end sets the CDN host (none here); one that ended early does not.
    EXPECT_EQ(brands.cdnHost.has_value(), c.fails);
    // An empty text means that the case expects no particular line. The capture belongs to the
    // whole test, so a line from an earlier case would also count; each expected text must
    // therefore differ from those of the other cases.
    if (!c.printedLine.isEmpty()) {
      EXPECT_TRUE(capture.wasPrinted(c.printedLine));
    }
  }
}

// Brand::fromJson takes the mistyped value without complaint, and the error comes only when a
// getter reads it. Loading a document is stricter: it finds the same value in the default brand
// and throws at once.
TEST_F(BrandsTest, GettersOfMistypedValuesFail) {
  // Read as one brand object; a document holding it as its default brand is refused.
  const BrandPtr b =
      Brand::fromJson(brandJson("corvane", {{"login", {{"biometric", "yes"}}}, {"themes", {{"night", {}}}}}));
  EXPECT_ANY_THROW(b->supportsBiometric());
  EXPECT_ANY_THROW(b->primaryColor());
  Brands brands;
  EXPECT_THROW(brands.loadFromJson(doc({brandJson("corvane", {{"login", {{"biometric", "yes"}}}})})),
               std::runtime_error);
}

// The "dashboard" section is read but not written back, so a brand does not survive a round trip
// through toJson in full. Keys with defaults, such as "enabled" and "sortOrder", are written
// although the document had none. The comparison covers the order of the keys as well.
TEST_F(BrandsTest, ToJsonWritesTheKnownKeysOnly) {
  Brands brands;
  brands.loadFromJson(doc({brandJson("corvane", {{"dashboard", Json::object()}, {"domainNames", {"a.org"}}})}));
  const Json j = brands.findById("corvane")->toJson();
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "healthSystemName", "productName", "enabled", "sortOrder",
                                            "domainNames", "allowBrandSelector", "themes"}));
}

// While the default brand is in the document, its own setting decides, even with another brand
// current that allows the selector. Without it the current brand decides, and until one is set the
// answer is no.
TEST_F(BrandsTest, BrandSelectorFollowsTheDefaultBrand) {
  Brands brands;
  brands.loadFromJson(doc({brandJson("corvane"), brandJson("other", {{"allowBrandSelector", true}})}));
  brands.setCurrentBrand(brands.findById("other"));
  EXPECT_FALSE(brands.shouldShowBrandSelector());
  Brands withoutDefault;
  withoutDefault.loadFromJson(doc({brandJson("other", {{"allowBrandSelector", true}})}));
  EXPECT_FALSE(withoutDefault.shouldShowBrandSelector());
  withoutDefault.setCurrentBrand(withoutDefault.findById("other"));
  EXPECT_TRUE(withoutDefault.shouldShowBrandSelector());
}

// Making a brand current through the Environment must both announce the change and store the id.
TEST_F(BrandsTest, CurrentBrandIsStoredAndReadBackAtOnce) {
  // Environment shares ownership of the Brands, so the object has to be made as a shared pointer;
  // the reference is only for shorter calls.
  auto owned = std::make_shared<Brands>();
  Brands& brands = *owned;
  brands.loadFromJson(doc({brandJson("corvane"), brandJson("vellmoor")}));
  EXPECT_EQ(brands.currentBrand()->id, "corvane");  // the default brand
  Environment environment(testNetwork());
  environment.setBrands(owned);
  int announced = 0;
  QObject::connect(&environment, &Environment::currentBrandChanged, [&] { ++announced; });
  environment.setCurrentBrand(brands.findById("vellmoor"));
  // Counted right after the call with no event loop in between, so the signal must have been sent
  // by then, and once only.
  EXPECT_EQ(announced, 1);
  PreferenceStore* prefs = run(PreferenceStore::getInstance());
  // Checked twice: through the store that the app reads from, and in the fake platform's own
  // values, which shows that the write did not stop in the store.
  EXPECT_EQ(prefs->getString("currentBrandId"), QString("vellmoor"));
  EXPECT_EQ(platform->preferences.value("currentBrandId").toString(), "vellmoor");
}

// Each brand has its own stored environment, under "brand_environment_" followed by its id, and
// the service works on the one of the current brand. With no brands at all, reading gives "dev"
// but writing throws, as there is no id to build a key from.
TEST_F(BrandsTest, EnvironmentPerBrand) {
  BrandsService service([] { return QString(); }, testNetwork());
  auto empty = std::make_shared<Brands>();
  EXPECT_EQ(run(service.environment(empty)), "dev");
  EXPECT_THROW(run(service.updateEnvironment(empty, "prod")), std::logic_error);

  platform->preferences.insert("brand_environment_vellmoor", "prod");
  auto owned = std::make_shared<Brands>();
  Brands& brands = *owned;
  brands.loadFromJson(doc({brandJson("corvane"), brandJson("vellmoor")}));
  // The current brand is still corvane, which has nothing stored, so the "prod" stored for
  // vellmoor must not show.
  EXPECT_EQ(run(service.environment(owned)), "dev");
  brands.setCurrentBrand(brands.findById("vellmoor"));
  EXPECT_EQ(run(service.environment(owned)), "prod");
  brands.setCurrentBrand(brands.findById("corvane"));
  // Writes for the brand that is current at the time of the call, so the switch back to corvane
  // has to come first.
  run(service.updateEnvironment(owned, "prod"));
  EXPECT_EQ(platform->preferences.value("brand_environment_corvane").toString(), "prod");
  EXPECT_EQ(brands.getEffectiveSupportedEnvironments(), QStringList({"dev", "prod"}));
}

// A failing preference store does not make updateEnvironment throw: the failure is printed, and
// the new value still holds when the same service is asked again.
TEST_F(BrandsTest, EnvironmentWriteFailureKeepsTheKeyInMemory) {
  // Set before the service is used, so no call in this test finds working preferences.
  platform->preferencesFail = true;
  BrandsService service([] { return QString(); }, testNetwork());
  auto owned = std::make_shared<Brands>();
  owned->loadFromJson(doc({brandJson("corvane")}));
  run(service.updateEnvironment(owned, "prod"));
  EXPECT_EQ(run(service.environment(owned)), "prod");
  EXPECT_TRUE(capture.wasPrinted("Error saving environment for brand corvane: "));
}
