// The brand selector page: what it lists, what a choice changes (and what it does not),
// and the sign-in page's "Switch Brand".

#include "brand-selector-fixture.h"

#include <QScrollArea>

#include <algorithm>

using namespace corvane;
using namespace corvane::testing;

namespace {

// The visible widgets of `root` with an object name, top to bottom.
template <typename T>
QList<T*> inVisualOrder(QWidget* root, const QString& name) {
  QList<T*> found;
  for (T* w : root->findChildren<T*>(name))
    if (!w->isHidden()) found << w;
  std::sort(found.begin(), found.end(),
            [root](T* a, T* b) { return a->mapTo(root, QPoint(0, 0)).y() < b->mapTo(root, QPoint(0, 0)).y(); });
  return found;
}

}  // namespace

TEST_F(BrandSelectorFixture, ListsEnabledBrandsInOrderWithTheirHostsAndEnvironments) {
  loadBrands(standardBrands());
  BrandSelectorScreen* page = openSelector();
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading("vellmoor") && page->discovery("vellmoor"); }));
  QCoreApplication::processEvents();

  // Enabled brands by ascending sort order; the disabled one (sort order 0) is not listed.
  QStringList ids;
  for (QFrame* card : inVisualOrder<QFrame>(page, "BrandCard")) ids << card->property("brandId").toString();
  EXPECT_EQ(ids, QStringList({"corvane", "vellmoor", "nohosts"}));
  EXPECT_EQ(page->findChild<QLabel*>("BrandSelectorTitle")->text(), "Select Brand");

  // Only the current brand's card is marked.
  EXPECT_TRUE(page->card("corvane")->property("current").toBool());
  EXPECT_FALSE(page->card("vellmoor")->property("current").toBool());

  // Each vellmoor host lists Development (with "DEFAULT") before Production.
  for (const QString host : {"https://v1.vellmoor.example", "https://v2.vellmoor.example"}) {
    SCOPED_TRACE(host.toStdString());
    QWidget* dev = page->row("vellmoor", host, "dev");
    QWidget* prod = page->row("vellmoor", host, "prod");
    ASSERT_TRUE(dev && prod);
    EXPECT_LT(dev->mapTo(page, QPoint()).y(), prod->mapTo(page, QPoint()).y());
    EXPECT_TRUE(dev->findChild<QLabel*>("DefaultBadge"));
    EXPECT_FALSE(prod->findChild<QLabel*>("DefaultBadge"));
  }
  // A brand without hosts cannot be chosen.
  EXPECT_TRUE(page->card("nohosts")->findChild<QLabel*>("NoApiHosts"));
  EXPECT_TRUE(page->card("nohosts")->findChildren<QPushButton*>("EnvironmentRow").isEmpty());
  EXPECT_TRUE(capture.wasPrinted("Brand apiHosts: null"));
  EXPECT_TRUE(capture.wasPrinted("Discovery result for vellmoor: 2 hosts"));

  // The check marks the brand, environment and host in use only.
  ASSERT_TRUE(waitUntil([&] { return page->row("corvane", hostA, "dev")->property("selected").toBool(); }));
  EXPECT_FALSE(page->row("corvane", hostB, "dev")->property("selected").toBool());
  EXPECT_FALSE(page->row("vellmoor", "https://v1.vellmoor.example", "dev")->property("selected").toBool());
}

TEST_F(BrandSelectorFixture, SwitchBrandChoosesTheSecondHostOfABrand) {
  loadBrands(standardBrands());
  openSignIn();
  login->usernameField()->setText("typed@example.org");
  auto* switchBrand = login->findChild<QPushButton*>("SwitchBrand");
  ASSERT_TRUE(switchBrand && switchBrand->isVisibleTo(login));
  switchBrand->click();
  auto* page = qobject_cast<BrandSelectorScreen*>(navigator->top());
  ASSERT_TRUE(page);
  switchBrand->click();  // a second press while it is open opens nothing more
  EXPECT_EQ(navigator->depth(), 2);

  click(page->row("vellmoor", "https://v2.vellmoor.example", "prod"));
  ASSERT_TRUE(waitUntil([&] { return navigator->top() == login; }));

  EXPECT_EQ(webContext().environment().apiBaseUrl(), "https://v2.vellmoor.example");
  EXPECT_EQ(webContext().brands().currentBrand()->id, "vellmoor");
  EXPECT_EQ(pref("currentBrandId"), "vellmoor");
  EXPECT_EQ(pref("brand_environment_vellmoor"), "prod");
  EXPECT_FALSE(platform->preferences.contains("brand_api_host_vellmoor"));  // the host is this run's only
  // The form takes the new brand's defaults; the page shows the brand and environment.
  EXPECT_EQ(login->usernameField()->text(), "vellmoor@example.org");
  EXPECT_EQ(login->passwordField()->text(), "");
  auto* version = login->findChild<QLabel*>("VersionLine");
  ASSERT_TRUE(waitUntil([&] { return version->text() == "Version 1.0.0-7 \u2022 PROD"; }))
      << version->text().toStdString();
  ASSERT_TRUE(waitUntil([&] {
    for (QLabel* l : login->findChildren<QLabel*>())
      if (l->text() == "Call vellmoor") return true;
    return false;
  }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(login->environmentSelector()->child()->isVisible());
  grabToPng(window.get(), "signin-after-brand-choice");
}

TEST_F(BrandSelectorFixture, BackChangesNothing) {
  loadBrands(standardBrands());
  openSignIn();
  login->usernameField()->setText("typed@example.org");
  login->findChild<QPushButton*>("SwitchBrand")->click();
  auto* page = qobject_cast<BrandSelectorScreen*>(navigator->top());
  ASSERT_TRUE(page);
  click(page->findChild<QPushButton*>("BackButton"));
  ASSERT_TRUE(waitUntil([&] { return navigator->top() == login; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(webContext().brands().currentBrand()->id, "corvane");
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);
  for (const QString key : {"currentBrandId", "brand_environment_corvane", "brand_api_host_corvane"})
    EXPECT_FALSE(platform->preferences.contains(key)) << key.toStdString();
  EXPECT_EQ(login->usernameField()->text(), "typed@example.org");
}

TEST_F(BrandSelectorFixture, ChoiceWithoutASignInPageOnlyCloses) {
  loadBrands(standardBrands());
  auto* first = new QWidget;
  navigator->push(first, "/");
  BrandSelectorScreen* page = openSelector();
  click(page->row("corvane", hostB, "dev"));
  ASSERT_TRUE(waitUntil([&] { return navigator->top() == first; }));
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostB);
}

TEST_F(BrandSelectorFixture, DisabledCurrentBrandIsNotListedAndNothingBreaks) {
  loadBrands(standardBrands());
  webContext().brands().setCurrentBrand(webContext().brands().findById("retired"));
  BrandSelectorScreen* page = openSelector();
  EXPECT_FALSE(page->card("retired"));
  for (QFrame* card : page->findChildren<QFrame*>("BrandCard")) EXPECT_FALSE(card->property("current").toBool());
  click(page->row("vellmoor", "https://v1.vellmoor.example", "dev"));
  EXPECT_EQ(webContext().brands().currentBrand()->id, "vellmoor");
}

TEST_F(BrandSelectorFixture, DocumentRefreshedWhileOpenAppliesNothingStale) {
  loadBrands(standardBrands());
  auto* first = new QWidget;
  navigator->push(first, "/");
  BrandSelectorScreen* page = openSelector();
  QWidget* staleRow = page->row("vellmoor", "https://v2.vellmoor.example", "prod");
  ASSERT_TRUE(staleRow);

  // The refresh replaces the brand list in place: vellmoor keeps only its first host.
  Brands fresh;
  std::vector<Json> brands = standardBrands();
  brands[1]["apiHosts"] = {"https://v1.vellmoor.example"};
  fresh.loadFromJson(documentText(brands));
  webContext().brands().brandList = fresh.brandList;

  click(staleRow);
  QCoreApplication::processEvents();
  EXPECT_TRUE(capture.wasPrinted("Brand choice no longer offered: vellmoor at https://v2.vellmoor.example"));
  EXPECT_EQ(navigator->top(), page);  // still open, listing the document as it now is
  EXPECT_EQ(webContext().environment().apiBaseUrl(), hostA);
  EXPECT_EQ(webContext().brands().currentBrand()->id, "corvane");
  EXPECT_FALSE(platform->preferences.contains("currentBrandId"));
  EXPECT_FALSE(platform->preferences.contains("brand_environment_vellmoor"));
  EXPECT_FALSE(page->row("vellmoor", "https://v2.vellmoor.example", "prod"));

  // A row of the refreshed document is applied to the document's own brand object.
  click(page->row("vellmoor", "https://v1.vellmoor.example", "prod"));
  ASSERT_TRUE(waitUntil([&] { return navigator->top() == first; }));
  EXPECT_EQ(webContext().brands().currentBrand(), webContext().brands().findById("vellmoor"));
  EXPECT_EQ(webContext().environment().apiBaseUrl(), "https://v1.vellmoor.example");
}

TEST_F(BrandSelectorFixture, PlainHttpHostsAreNotOffered) {
  std::vector<Json> brands = standardBrands();
  brands[1]["apiHosts"] = {"http://api.vellmoor.example", "https://ok.vellmoor.example"};
  brands[2]["apiHosts"] = {"http://plain.example", "ftp://files.example"};
  loadBrands(brands);
  BrandSelectorScreen* page = openSelector();
  EXPECT_FALSE(page->row("vellmoor", "http://api.vellmoor.example", "dev"));
  EXPECT_TRUE(page->row("vellmoor", "https://ok.vellmoor.example", "dev"));
  // Loopback over plain http is allowed (the corvane hosts here).
  EXPECT_TRUE(page->row("corvane", hostA, "dev"));
  // A brand whose hosts are all refused offers none.
  EXPECT_FALSE(page->row("nohosts", "http://plain.example", "dev"));
  EXPECT_FALSE(page->row("nohosts", "ftp://files.example", "dev"));
  // (A host that is not a text makes the whole document unreadable: the brand
  // document's check refuses it when it is read.)
}

TEST_F(BrandSelectorFixture, SessionAndBiometricCredentialsStayWithTheirHost) {
  loadBrands(standardBrands());
  openSignIn();
  // Signed in at host A, biometric sign-in enabled there.
  ASSERT_TRUE(run(webContext().login(settings.userName, settings.password)));
  platform->deviceSupported = platform->canCheckBiometrics = true;
  platform->authenticateResult = true;
  ASSERT_TRUE(run(webContext().biometricService().enableBiometric(settings.userName, settings.password)));
  ASSERT_TRUE(platform->secrets.contains("token"));

  login->findChild<QPushButton*>("SwitchBrand")->click();
  auto* page = qobject_cast<BrandSelectorScreen*>(navigator->top());
  click(page->row("corvane", hostB, "dev"));
  ASSERT_TRUE(waitUntil([&] { return navigator->top() == login; }));

  // The token pair of host A is gone, in memory and in the keychain.
  EXPECT_FALSE(webContext().accessToken.value);
  EXPECT_FALSE(webContext().refreshToken.value);
  EXPECT_FALSE(platform->secrets.contains("token"));
  EXPECT_FALSE(platform->secrets.contains("refreshToken"));
  // The biometric credentials are not handed out at host B, nor deleted.
  QVariantMap atB = run(webContext().biometricService().getStoredCredentials());
  EXPECT_FALSE(atB.value("username").isValid());
  EXPECT_TRUE(platform->secrets.contains("biometric_password"));
  webContext().environment().setApiBaseUrl(hostA);
  EXPECT_EQ(run(webContext().biometricService().getStoredCredentials()).value("username").toString(),
            settings.userName);
}

TEST_F(BrandSelectorFixture, GrabsInBothThemes) {
  loadBrands(standardBrands());
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    activeColorTheme = theme;
    BrandSelectorScreen* page = openSelector();
    ASSERT_TRUE(window->resize(700, 1100));
    ASSERT_TRUE(waitUntil([&] { return page->row("corvane", hostA, "dev")->property("selected").toBool(); }));
    QCoreApplication::processEvents();
    // Descriptions are cut to one line, nothing else is squeezed.
    for (QLabel* name : page->findChildren<QLabel*>("EnvironmentName"))
      EXPECT_GE(name->width(), name->sizeHint().width()) << name->text().toStdString();
    grabToPng(window.get(), QString("brand-selector-%1").arg(theme == ColorTheme::light ? "light" : "dark"));
    ASSERT_TRUE(window->resize(420, 800));
    grabToPng(window.get(), QString("brand-selector-narrow-%1").arg(theme == ColorTheme::light ? "light" : "dark"));
    navigator->pop();
    QCoreApplication::processEvents();
  }
  activeColorTheme.reset();
}

// The slideshow timer keeps the count of slides it started with; after a brand with
// fewer slides is chosen it wraps at that brand's count, so no tick shows a page past
// the last slide.
TEST_F(BrandSelectorFixture, SlideshowFollowsAChosenBrandWithFewerSlides) {
  auto slides = [](int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back({{"heading", "Slide " + std::to_string(i)}, {"subtext", ""}});
    return list;
  };
  struct Case {
    const char* name;
    int chosenSlides;
    QList<int> ticks;  // the current slide after each tick
  };
  const Case cases[] = {
      {"fewer slides", 2, {1, 0, 1}},
      {"one slide", 1, {0, 0, 0}},
      {"more slides", 5, {0, 1, 2}},  // from slide 2, never beyond the count the timer started with
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform = installFakePlatform();
    std::vector<Json> brands = standardBrands();
    brands[0]["login"]["slideshow"] = slides(3);
    brands[1]["login"]["slideshow"] = slides(c.chosenSlides);
    loadBrands(brands);
    openSignIn();
    ASSERT_EQ(login->hero()->slideCount(), 3);
    login->slideshowTick();
    login->slideshowTick();
    ASSERT_EQ(login->currentSlide(), 2);

    login->findChild<QPushButton*>("SwitchBrand")->click();
    auto* page = qobject_cast<BrandSelectorScreen*>(navigator->top());
    ASSERT_TRUE(page);
    click(page->row("vellmoor", "https://v1.vellmoor.example", "dev"));
    ASSERT_TRUE(waitUntil([&] { return navigator->top() == login; }));
    ASSERT_TRUE(waitUntil([&] { return login->hero()->slideCount() == c.chosenSlides; }));
    QList<int> seen;
    for (int i = 0; i < c.ticks.size(); ++i) {
      login->slideshowTick();
      seen << login->currentSlide();
      EXPECT_LT(login->currentSlide(), login->hero()->slideCount());
    }
    EXPECT_EQ(seen, c.ticks);
  }
}
