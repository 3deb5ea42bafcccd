// A token pair belongs to the API host its request was sent to. When the host changes
// while a sign-in, a refresh or a password reset is on its way, the pair that comes
// back is not taken: nothing is stored and the sign-in page says why. While such a
// request runs, "Switch Brand" and the hidden environment selector are disabled.

#include "signin-fixture.h"

#include "net/http-client.h"
#include "screens/password-reset/password-reset-frame.h"
#include "screens/signin/environment-selector.h"
#include "services/password-reset-service.h"
#include "utilities/json-limits.h"

#include <functional>

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

namespace {

const QString otherHost = QStringLiteral("https://other.example");
constexpr int kReplyDelayMs = 1500;

class HostSwitchTest : public SignInFixture {
 protected:
  // A sign-in reply with a real token pair from the sample back end.
  Json realSignInReply() {
    HttpClient client{testNetwork()};
    client.headers.insert("Content-Type", "application/x-www-form-urlencoded");
    const HttpResponse response =
        run(client.post(server.baseUrl() + "/api/v1/authenticate",
                        formEncode({{"userNameOrEmail", settings.userName}, {"password", settings.password}})));
    server.clearJournal();
    return parseJsonChecked(response.body);
  }

  // The same reply, answered after a delay.
  static Reply delayed(const Json& body) {
    Reply reply = Reply::json(200, nlohmann::ordered_json::parse(body.dump()));
    reply.delayMs = kReplyDelayMs;
    return reply;
  }

  bool requestArrived(const QString& path) {
    return waitUntil([&] {
      for (const auto& entry : server.journal())
        if (entry.path == path) return true;
      return false;
    });
  }

  void expectNothingStored() {
    EXPECT_FALSE(platform->secrets.contains("token"));
    EXPECT_FALSE(platform->secrets.contains("refreshToken"));
    EXPECT_FALSE(platform->secrets.contains("token_api_host"));
  }

  void switchHost() { webContext().environment().setApiBaseUrl(otherHost); }

  QWidget* switchBrand() { return login->findChild<QWidget*>("SwitchBrand"); }
};

TEST_F(HostSwitchTest, SignInWhoseHostChangesOnTheWayIsNotKeptAndTheMessageSaysWhy) {
  const Json reply = realSignInReply();
  server.script("POST", "/api/v1/authenticate", delayed(reply));
  openSignIn();
  type(settings.userName, settings.password);
  ASSERT_TRUE(switchBrand()->isEnabled());
  ASSERT_TRUE(login->environmentSelector()->isEnabled());

  login->findChild<QPushButton*>("LoginButton")->click();
  ASSERT_TRUE(requestArrived("/api/v1/authenticate"));
  // The controls that switch host are locked while the sign-in runs.
  EXPECT_FALSE(switchBrand()->isEnabled());
  EXPECT_FALSE(login->environmentSelector()->isEnabled());
  grabToPng(window.get(), "sign-in-while-signing-in");
  // Ten taps on the logo open nothing.
  for (int i = 0; i < 10; ++i) login->environmentSelector()->_handleTap();
  EXPECT_EQ(login->environmentSelector()->dialog(), nullptr);

  // Another road (a stale page, a script) changes the host anyway.
  switchHost();
  ASSERT_TRUE(waitUntil([&] { return !login->isBusy(); }, 10000));

  expectNothingStored();
  EXPECT_FALSE(webContext().accessToken.value.has_value());
  EXPECT_FALSE(webContext().refreshToken.value.has_value());
  EXPECT_EQ(snackbarText(), signInFailureMessage(SignInOutcome::hostChanged));
  EXPECT_TRUE(snackbarText().contains("server was changed"));
  EXPECT_EQ(navigator->depth(), 1) << "the dashboard must not open";
  EXPECT_TRUE(switchBrand()->isEnabled());
  EXPECT_TRUE(login->environmentSelector()->isEnabled());
}

TEST_F(HostSwitchTest, EveryTokenRequestKeepsTheHostItWasSentTo) {
  const Json reply = realSignInReply();
  const std::string access = reply.at("token").get<std::string>();
  const std::string refresh = reply.at("refreshToken").get<std::string>();

  struct Case {
    const char* name;
    const char* path;
    Json replyBody;
    std::function<QCoro::Task<bool>()> start;  // true when the pair was taken
  };
  Json resetReply = reply;
  resetReply["message"] = "Password reset successfully";
  const Case cases[] = {
      {"password sign-in", "/api/v1/authenticate", reply,
       [&] { return webContext().login(settings.userName, settings.password); }},
      {"refresh", "/api/v1/authenticate/refresh", reply,
       [&] {
         // A pair in memory only: whatever ends up in the keychain came from the refresh.
         webContext().accessToken = OAuthToken(OAuthTokenType::bearerToken, QString::fromStdString(access));
         webContext().refreshToken = OAuthToken(OAuthTokenType::refreshToken, QString::fromStdString(refresh));
         return webContext().refreshLogin();
       }},
      {"password reset", "/api/v1/auth/reset-password", resetReply,
       []() -> QCoro::Task<bool> {
         PasswordResetService service = makePasswordResetService();
         const AuthSession::RequestRunning running(webContext().auth());
         auto reset = service.resetPassword("New-Password-1", "reset-token");
         const PasswordResetResult result = co_await std::move(reset);
         // The password was changed either way; only the automatic sign-in is refused.
         EXPECT_TRUE(result.at("success").get<bool>());
         co_return result.at("autoLogin").get<bool>();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetApp();
    server.script("POST", c.path, delayed(c.replyBody));
    bool running = false;
    const auto watch = QObject::connect(&webContext().auth(), &AuthSession::tokenRequestRunningChanged,
                                        [&](bool now) { running = now; });
    QCoro::Task<bool> request = c.start();
    ASSERT_TRUE(requestArrived(c.path));
    EXPECT_TRUE(running);
    switchHost();
    EXPECT_FALSE(run(std::move(request)));
    EXPECT_FALSE(running);
    QObject::disconnect(watch);
    expectNothingStored();
    // The request itself went to the host current when it started, once.
    QStringList posted;
    for (const auto& entry : server.journal())
      if (entry.method == "POST") posted << entry.path;
    EXPECT_EQ(posted, QStringList{c.path});
  }

  // Without a switch the same delayed reply is taken, bound to its host.
  resetApp();
  server.script("POST", "/api/v1/authenticate", delayed(reply));
  EXPECT_TRUE(run(webContext().login(settings.userName, settings.password)));
  EXPECT_EQ(platform->secrets.value("token"), QString::fromStdString(access));
  EXPECT_EQ(platform->secrets.value("token_api_host"), server.baseUrl());
}

}  // namespace
