// The sign-in page against a failing or hostile back end: each failure says what
// happened, no reply text that can hold a token reaches the log, and outside texts
// are shown as plain text.
#include "signin-fixture.h"

#include "screens/splash/splash.h"
#include "net/reply-limits.h"
#include "widgets/screen.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {

// Failed sign-ins here are staged from three sides: scripted replies of the sample server,
// switches on the fake platform, and edited or absent brands in the web context.
class HostileSignIn : public SignInFixture {
 protected:
  // The first test shortens the sign-in deadline, so the limits are put back before the base
  // fixture tears down; otherwise later tests could inherit the short one.
  void TearDown() override {
    resetReplyLimits();
    SignInFixture::TearDown();
  }

  // Lines of the log and the console that hold `secret`.
  QStringList linesHolding(const QString& secret) const {
    // Searches the captured log entries and the console output alike. The lines themselves are
    // returned rather than a flag, so a failed comparison prints them.
    QStringList found;
    for (const QString& line : capture.entries + capture.printed)
      if (line.contains(secret)) found << line;
    return found;
  }

  // The built-in brand configuration with the "corvane" brand edited.
  void useCorvaneBrand(const std::function<void(Json&)>& edit) {
    // An ASSERT here returns only from this helper, so the calling test would go on with the
    // brands unedited.
    QFile file(":/assets/config/brands.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    Json document = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    for (Json& brand : document.at("brands"))
      if (brand.at("id") == "corvane") edit(brand);
    // The edited document goes back through loadFromJson as text, so the changed brand is read the
    // way any brand document is. Call this before openSignIn, so that the page is built from it.
    auto brands = std::make_shared<Brands>();
    brands->loadFromJson(QString::fromStdString(document.dump()));
    webContext().setBrands(brands);
  }
};

// Each mark ends its token, so a search for the mark finds the token's last part even where the
// rest was cut away. The marks must stay defined above the tokens, which are built from them
// during static initialization.
const QString kAccessMark = "ACCESS0SIGNATURE0MARK";
const QString kRefreshMark = "REBQJCQ1CHEFYS2PSQV";
const QString kAccess = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0." + kAccessMark;
const QString kRefresh = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIyIn0." + kRefreshMark;

}  // namespace

TEST_F(HostileSignIn, EachFailureSaysWhatHappened) {
  const QString refused = "Invalid email address or password";
  const QString unreachable = "Cannot reach the server. Please check your connection and try again.";
  const QString serverFailed = "The server could not sign you in. Please try again later.";
  const QString notSaved = "Your sign-in could not be saved on this device. Please try again.";
  Reply down;
  down.drop = true;
  Reply dripped = Reply::json(200, {{"token", std::string(300, 'x')}});
  dripped.dripMs = 20;
  Reply cut = Reply::json(200, {{"token", std::string(20000, 'x')}});
  cut.cutAfterBytes = 100;
  struct Case {
    const char* name;
    std::optional<Reply> reply;  // none: the sample back end's own route
    bool keychainFails;
    QString message;
  };
  // The status alone does not decide the message: 400, 401 and 403 blame the credentials, but 404
  // counts as a server failure, and so does a 200 whose body gives no tokens.
  const Case cases[] = {
      {"refused (401)", Reply::json(401, {{"error", "invalid_grant"}}), false, refused},
      {"refused (400)", Reply::json(400, {{"error", "bad"}}), false, refused},
      {"refused (403)", Reply::json(403, {{"error", "locked"}}), false, refused},
      {"server error (500)", Reply::text(500, "oops"), false, serverFailed},
      {"server unavailable (503)", Reply::text(503, "later"), false, serverFailed},
      {"not found (404)", Reply::text(404, "no such path"), false, serverFailed},
      {"an HTML page", Reply::text(200, "<html><body>Maintenance</body></html>"), false, serverFailed},
      {"a reply without tokens", Reply::json(200, Json::object()), false, serverFailed},
      {"server down", down, false, unreachable},
      {"dripped past the deadline", dripped, false, unreachable},
      {"cut off", cut, false, unreachable},
      {"keychain cannot store", std::nullopt, true, notSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetApp();
    // Only the deadline changes; the body cap is carried over. At 1500 ms the dripped reply is
    // given up well inside the 4000 ms checked below.
    setReplyLimit(ReplyKind::signIn, {replyLimit(ReplyKind::signIn).maxBodyBytes, 1500});
    if (c.reply) server.script("POST", "/api/v1/authenticate", *c.reply);
    // Assigned on every turn, so a failing keychain never carries over. That case has no scripted
    // reply: the server accepts the sign-in and only the storing fails.
    platform->secureStorageFails = c.keychainFails;
    openSignIn();
    type(settings.userName, settings.password);
    QElapsedTimer timer;
    timer.start();
    pressLogIn();
    EXPECT_LT(timer.elapsed(), 4000) << "the page stayed busy";
    EXPECT_EQ(snackbarText(), c.message);
    // Still on the one page, with no valid context and no stored token: a failed attempt must not
    // leave the user half signed in.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(webContext().isValidContext());
    EXPECT_FALSE(platform->secrets.contains("token"));
  }
}

TEST_F(HostileSignIn, AMalformedReplyPutsNoTokenIntoTheLog) {
  const std::string access = kAccess.toStdString();
  const std::string refresh = kRefresh.toStdString();
  const struct {
    const char* name;
    // The bodies break at different points because a parser's error may quote the text it had just
    // read. The fourth is valid JSON, so it fails only when the token values are read.
    std::string body;
  } cases[] = {
      {"cut inside the refresh token", R"({"token":")" + access + R"(","refreshToken":")" + refresh},
      {"comma missing after the access token", R"({"token":")" + access + R"(" "refreshToken":")" + refresh + R"("})"},
      {"a stray word after the refresh token",
       R"({"token":")" + access + R"(","refreshToken":")" + refresh + R"(" x})"},
      {"tokens that are not texts", R"({"token":[")" + access + R"("],"refreshToken":{"v":")" + refresh + R"("}})"},
      {"tokens inside an HTML page", "<html>" + access + " " + refresh + "</html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetApp();
    // Both lists are emptied, since linesHolding reads both and a hit must belong to the current
    // case.
    capture.entries.clear();
    capture.printed.clear();
    server.script("POST", "/api/v1/authenticate",
                  Reply{200, QByteArray::fromStdString(c.body), {{"Content-Type", "application/json"}}});
    openSignIn();
    type(settings.userName, settings.password);
    pressLogIn();
    EXPECT_EQ(snackbarText(), "The server could not sign you in. Please try again later.");
    EXPECT_TRUE(capture.logged("Error initializing patient context")) << "the failure is still logged";
    // The marks catch the end of a token, and the first 20 characters catch a quote that was
    // shortened before reaching the mark.
    for (const QString& secret : {kAccessMark, kRefreshMark, kAccess.left(20), kRefresh.left(20)}) {
      EXPECT_EQ(linesHolding(secret), QStringList()) << secret.toStdString();
    }
  }
}

TEST_F(HostileSignIn, BrandTextsAreShownAsPlainText) {
  const QString heading = "<h1>Injected</h1>";
  const QString image = "<img src='file:///etc/passwd'>";
  useCorvaneBrand([&](Json& brand) {
    brand["productName"] = heading.toStdString();
    brand["login"]["techSupportText"] = image.toStdString();
    brand["login"]["techSupportHours"] = "<b>Open</b> <a href='https://example.org'>now</a>";
  });
  openSignIn();
  window->resize(1000, 1100);
  QCoreApplication::processEvents();
  QStringList shown;
  // QLabel's default format guesses from the content and would render such texts as markup, so
  // each label holding a "<" must have PlainText set explicitly.
  for (QLabel* label : login->findChildren<QLabel*>()) {
    if (!label->text().contains('<')) continue;
    shown << label->text();
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  }
  // These checks keep the loop above from passing merely because no label showed the injected
  // texts.
  EXPECT_TRUE(shown.contains("New to " + heading + "?")) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains(image));
  EXPECT_TRUE(shown.contains("<b>Open</b> <a href='https://example.org'>now</a>"));
  grabToPng(window.get(), "sign-in-injected-markup");

  // The render-error text and the snack bar quote outside text too.
  std::unique_ptr<QWidget> error(Screen::renderError("Page", "Page", image));
  EXPECT_EQ(static_cast<QLabel*>(error.get())->textFormat(), Qt::PlainText);
  Snackbar* bar = Snackbar::show(login, heading);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->textFormat(), Qt::PlainText);
}

TEST_F(HostileSignIn, NoExceptionLeavesATimerOrAnEventHandler) {
  // The splash screen's timer builds the sign-in page; without brands that fails.
  auto* splash = new SplashScreen();
  navigator->push(splash, "/");
  window->show();
  // No events are processed between show() and this line, so the splash timer cannot fire while
  // the brands are still there.
  webContext().setBrands(nullptr);
  ASSERT_TRUE(waitUntil([&] { return capture.logged("Error opening the sign-in page"); }, 3000));
  EXPECT_EQ(navigator->top(), splash);

  // A resize of the sign-in page while the brands are gone.
  resetApp();
  openSignIn();
  // Dropped only after openSignIn, which needs the brands to build the page.
  webContext().setBrands(nullptr);
  login->resize(500, 900);  // to the phone layout, whose hero reads the brand again
  QCoreApplication::processEvents();
  // Qt does not support exceptions leaving an event handler, so the logged line shows that the
  // failure was caught within the page's own code.
  EXPECT_TRUE(capture.logged("Error laying out the sign-in page"));
}
