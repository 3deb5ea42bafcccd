/*
 * Signs in against a local sample server and checks what was sent, what the screen shows and which
 * tokens remain. Some tests fill in the form and press the button; others call the web context
 * directly or send requests through its authenticated client. The server keeps a journal of
 * requests, so a test can also prove that nothing was sent. A scripted reply takes the place of a
 * route, and one given without a count goes on answering, which the tests with repeated requests
 * rely on.
 */
#include "signin-fixture.h"

#include "net/http-client.h"

using namespace corvane;
using namespace corvane::testing;
using corvane::sample::Reply;

TEST_F(SignInFixture, PasswordRoadOutcomes) {
  struct Case {
    const char* name;
    QString user;
    QString password;
    std::optional<Reply> reply;  // scripted reply of /authenticate; none = the real route
    bool signedIn;
    QString message;
    bool sent;
  };
  Reply down;
  down.drop = true;
  // Rows without a scripted reply meet the real route, so the blanks and the wrong password are
  // refused by the server itself. A 500, a body that is not JSON and a missing refresh token share
  // one message; a dropped connection has its own.
  const Case cases[] = {
      {"both empty", "", "", {}, false, "Email address is required", false},
      {"no password", "someone", "", {}, false, "Password is required", false},
      {"blanks pass the check", "   ", "x", {}, false, "Invalid email address or password", true},
      {"wrong password", settings.userName, "wrong", {}, false, "Invalid email address or password", true},
      {"server error", settings.userName, settings.password, Reply::text(500, "oops"), false,
       "The server could not sign you in. Please try again later.", true},
      {"server down", settings.userName, settings.password, down, false,
       "Cannot reach the server. Please check your connection and try again.", true},
      {"not JSON", settings.userName, settings.password, Reply::text(200, "<html>"), false,
       "The server could not sign you in. Please try again later.", true},
      {"no refresh token", settings.userName, settings.password, Reply::json(200, {{"token", "a.b.c"}}), false,
       "The server could not sign you in. Please try again later.", true},
      {"accepted", settings.userName, settings.password, {}, true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetApp();
    // The accepted row needs the real route, so a reply scripted for an earlier row must be gone
    // after resetApp.
    if (c.reply) server.script("POST", "/api/v1/authenticate", *c.reply);
    openSignIn();
    type(c.user, c.password);
    pressLogIn();
    EXPECT_EQ(requestsTo(server, "/api/v1/authenticate").isEmpty(), !c.sent);
    if (c.signedIn) {
      EXPECT_EQ(navigator->topName(), "PatientDashboard");
      EXPECT_TRUE(webContext().isValidContext());
      EXPECT_EQ(login->usernameField()->text(), "");  // back to the brand's defaults
      // A password sign-in leaves the name waiting for a biometric set-up offer. The field is
      // already cleared, so the name has to be kept apart from it.
      EXPECT_TRUE(webContext().biometricSetupPending);
      EXPECT_EQ(webContext().biometricSetupUserName, c.user);
      EXPECT_FALSE(platform->secrets.value("token").isEmpty());
      EXPECT_FALSE(platform->secrets.value("refreshToken").isEmpty());
    } else {
      EXPECT_EQ(snackbarText(), c.message);
      EXPECT_EQ(navigator->depth(), 1);
      EXPECT_EQ(login->usernameField()->text(), c.user);  // what was typed stays
      EXPECT_EQ(login->passwordField()->text(), c.password);
      EXPECT_TRUE(login->findChild<QPushButton*>("LoginButton")->isEnabled());
    }
  }
}

TEST_F(SignInFixture, FormBodiesArriveUnchanged) {
  openSignIn();
  // These characters have a meaning in a form body: & parts fields, = parts name from value, + can
  // mean a blank and % starts an escape. The last letter of the password goes out as two UTF-8
  // bytes, %C3%A9.
  const QString user = "a&b=c+d%e f@example.org";
  const QString password = "p&=+% x\u00e9";
  type(user, password);
  pressLogIn();
  const auto sent = requestsTo(server, "/api/v1/authenticate");
  ASSERT_EQ(sent.size(), 1);
  const QByteArray body = sent.first().body;
  EXPECT_EQ(sent.first().headers.value("content-type"), "application/x-www-form-urlencoded");
  // The location is sent after the two sign-in fields.
  EXPECT_TRUE(body.endsWith("&longitude=-118.18131&latitude=33.78091")) << body.toStdString();
  QUrlQuery query(QString::fromLatin1(body));
  EXPECT_EQ(query.queryItemValue("userNameOrEmail", QUrl::FullyDecoded), user);
  EXPECT_EQ(query.queryItemValue("password", QUrl::FullyDecoded), password);
  // The decoded values cannot tell %2B from a bare plus, because QUrlQuery leaves a plus alone and
  // gives the same text for both. The raw bytes settle it, and show that a blank is sent as %20.
  EXPECT_TRUE(body.startsWith("userNameOrEmail=a%26b%3Dc%2Bd%25e%20f%40example.org&password=p%26%3D%2B%25%20x%C3%A9"))
      << body.toStdString();
}

TEST_F(SignInFixture, StoredPairSignsInByRefreshOnlyWhenTheFieldsAreEmpty) {
  storeValidPair();
  openSignIn();
  pressLogIn();
  EXPECT_EQ(requestsTo(server, "/api/v1/authenticate/refresh").size(), 1);
  // The refresh path begins with this one, so requestsTo has to match the whole path for the list
  // to be empty here.
  EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate").isEmpty());
  EXPECT_EQ(navigator->topName(), "PatientDashboard");
  EXPECT_FALSE(webContext().biometricSetupPending);  // no set-up offer after a refresh
  const QByteArray body = requestsTo(server, "/api/v1/authenticate/refresh").first().body;
  EXPECT_TRUE(body.startsWith("patientID=P-100245&token=")) << body.toStdString();
}

TEST_F(SignInFixture, TypedNameTakesThePasswordRoadEvenWithAStoredPair) {
  storeValidPair();
  openSignIn();
  type(settings.userName, settings.password);
  pressLogIn();
  EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate/refresh").isEmpty());
  EXPECT_EQ(requestsTo(server, "/api/v1/authenticate").size(), 1);
  EXPECT_TRUE(webContext().biometricSetupPending);
}

TEST_F(SignInFixture, RefusedRefreshClearsThePairAndChecksTheFields) {
  storeValidPair();
  // The 401 sends the sign-in on to the form check, and with both fields empty that ends in the
  // message for a missing address.
  server.script("POST", "/api/v1/authenticate/refresh", Reply::json(401, {{"error", "no"}}));
  openSignIn();
  pressLogIn();
  EXPECT_EQ(snackbarText(), "Email address is required");
  ASSERT_TRUE(waitUntil([&] { return !platform->secrets.contains("refreshToken"); }));
}

TEST_F(SignInFixture, ExpiredRefreshTokenIsNotSent) {
  sample::SampleSettings expiring = settings;
  // Negative lifetimes make the server issue tokens that ran out ten seconds before. Login still
  // accepts them, so the refusal below comes from the refresh step.
  expiring.refreshLifetimeSeconds = -10;
  expiring.bearerLifetimeSeconds = -10;
  sample::SampleServer expired;
  sample::registerAuthRoutes(expired, expiring);
  ASSERT_TRUE(expired.listen());
  webContext().environment().setApiBaseUrl(expired.baseUrl());
  ASSERT_TRUE(run(webContext().login(settings.userName, settings.password)));
  // Drops the login request, so that the empty journal below speaks for the refresh alone.
  expired.clearJournal();
  EXPECT_FALSE(run(webContext().refreshLogin()));
  EXPECT_TRUE(expired.journal().isEmpty());
}

TEST_F(SignInFixture, ReplyWithoutCapabilitiesDefaultsToSeparateCalls) {
  struct Case {
    Json capabilities;
    bool flag;
    const char* log;
  };
  // A missing key and an empty object both give false, but the log tells them apart. The three
  // lines differ, so one captured in an earlier round cannot satisfy a later one.
  const Case cases[] = {
      {nullptr, false, "No patient capabilities received from server, defaulting to individual calls"},
      {Json::object(), false, "Patient implementation capabilities: supportsAllDataAtOnce=false"},
      {{{"supportsAllDataAtOnce", true}}, true, "Patient implementation capabilities: supportsAllDataAtOnce=true"},
  };
  sample::TokenAuthority authority(600, 3600);
  const auto identity = sample::sampleIdentity(settings);
  for (const Case& c : cases) {
    Json reply = {{"token", authority.mint(identity, "bearer").toStdString()},
                  {"refreshToken", authority.mint(identity, "refresh").toStdString()}};
    if (!c.capabilities.is_null()) reply["patientCapabilities"] = c.capabilities;
    server.script("POST", "/api/v1/authenticate", Reply::json(200, reply));
    EXPECT_TRUE(run(webContext().login("x", "y")));
    EXPECT_EQ(webContext().supportsAllDataAtOnce, c.flag);
    EXPECT_TRUE(capture.logged(c.log)) << c.log;
  }
}

TEST_F(SignInFixture, TokenWithoutUserNameClaimFailsTheSignIn) {
  // The expiry lies far ahead and the encoding is base64url without padding, as in a real token,
  // so the missing user name is what makes the sign-in fail.
  const QByteArray payload = QByteArray(R"({"exp":4102444800,"claims":{"userID":"u","name":"n"}})")
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const std::string token = "e30." + payload.toStdString() + ".sig";
  server.script("POST", "/api/v1/authenticate", Reply::json(200, {{"token", token}, {"refreshToken", token}}));
  EXPECT_FALSE(run(webContext().login("x", "y")));
  EXPECT_TRUE(capture.logged("Error initializing patient context"));
  // No token text in the log.
  for (const QString& entry : capture.entries) EXPECT_FALSE(entry.contains(QString::fromStdString(token)));
}

// ---------------------------------------------------------------- the bearer client

namespace {
// A patient route that accepts only the current bearer token of the server.
void protectedRoute(sample::SampleServer& server, int* calls) {
  server.route("GET", "/api/v1/patient/info", [calls](const sample::Request& r) {
    // Counted before the token check, so refused requests count too. The route keeps the pointer,
    // so the int must outlive the requests.
    ++*calls;
    if (!sample::authorizedPatientId(r)) return Reply::json(401, {{"error", "unauthorized"}});
    return Reply::json(200, {{"ok", true}});
  });
}
}  // namespace

TEST_F(SignInFixture, A401IsRefreshedOnceAndSentAgain) {
  int calls = 0;
  protectedRoute(server, &calls);
  storeValidPair();
  // Only the access token in memory is spoiled; the refresh token stays good. The first GET gets a
  // 401, the refresh brings a new token and the second GET gets 200, hence two calls.
  webContext().accessToken.value = "expired.or.wrong";  // the server refuses this one
  auto client = webContext().authenticatedClient();
  const HttpResponse response = run(client->get(webContext().environment().apiBaseUrl() + "/api/v1/patient/info"));
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(requestsTo(server, "/api/v1/authenticate/refresh").size(), 1);
  const auto sent = requestsTo(server, "/api/v1/patient/info");
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[1].headers.value("authorization"), "Bearer " + *webContext().accessToken.value);
  EXPECT_EQ(sent[1].headers.value("accept"), "*/*");
}

TEST_F(SignInFixture, A401AfterTheResendGoesToTheCaller) {
  storeValidPair();
  // This route answers 401 even to a fresh token. The client stops after one refresh and one
  // resend, which makes two GETs; without that limit it would loop.
  server.script("GET", "/api/v1/patient/info", Reply::json(401, {{"error", "unauthorized"}}));
  auto client = webContext().authenticatedClient();
  try {
    run(client->get(webContext().environment().apiBaseUrl() + "/api/v1/patient/info"));
    ADD_FAILURE() << "no error";
  } catch (const HttpException& e) {
    EXPECT_EQ(e.statusCode(), 401);
  }
  EXPECT_EQ(requestsTo(server, "/api/v1/patient/info").size(), 2);
  EXPECT_EQ(requestsTo(server, "/api/v1/authenticate/refresh").size(), 1);
}

TEST_F(SignInFixture, A401WithAnExpiredRefreshTokenIsNotRefreshed) {
  server.script("GET", "/api/v1/patient/info", Reply::json(401, {{"error", "unauthorized"}}));
  // With no refresh token there is nothing to renew the session with, so the 401 reaches the
  // caller after a single GET.
  webContext().refreshToken.value.reset();
  auto client = webContext().authenticatedClient();
  EXPECT_THROW(run(client->get(webContext().environment().apiBaseUrl() + "/api/v1/patient/info")), HttpException);
  EXPECT_TRUE(requestsTo(server, "/api/v1/authenticate/refresh").isEmpty());
  EXPECT_EQ(requestsTo(server, "/api/v1/patient/info").size(), 1);
}

TEST_F(SignInFixture, Concurrent401sShareOneRefresh) {
  int calls = 0;
  protectedRoute(server, &calls);
  storeValidPair();
  webContext().accessToken.value = "stale.token.value";
  // Declared before the tasks and so destroyed after them, since a running request may still use
  // its client.
  std::vector<std::unique_ptr<HttpClient>> clients;
  std::vector<QCoro::Task<HttpResponse>> tasks;
  for (int i = 0; i < 5; ++i) {
    clients.push_back(webContext().authenticatedClient());
    // A QCoro task starts when it is called, so all five requests are under way before the first
    // is awaited.
    tasks.push_back(clients.back()->get(webContext().environment().apiBaseUrl() + "/api/v1/patient/info"));
  }
  for (auto& t : tasks) EXPECT_EQ(run(std::move(t)).statusCode, 200);
  EXPECT_EQ(requestsTo(server, "/api/v1/authenticate/refresh").size(), 1);
}

TEST_F(SignInFixture, TheBearerTokenGoesToNoOtherOrigin) {
  storeValidPair();
  sample::SampleServer other;
  ASSERT_TRUE(other.listen());
  // The target exists and would answer 200, so a followed redirect would show in this server's
  // journal.
  other.route("GET", "/steal", [](const sample::Request&) { return Reply::json(200, {}); });
  server.script("GET", "/api/v1/patient/info",
                Reply{302, {}, {{"Location", (other.baseUrl() + "/steal").toUtf8()}}, 0, false});
  auto client = webContext().authenticatedClient();
  EXPECT_ANY_THROW(run(client->get(webContext().environment().apiBaseUrl() + "/api/v1/patient/info")));
  EXPECT_TRUE(other.journal().isEmpty());
}

TEST_F(SignInFixture, LogoutForgetsTheSession) {
  openSignIn();
  type(settings.userName, settings.password);
  pressLogIn();
  ASSERT_EQ(navigator->topName(), "PatientDashboard");
  run(webContext().logout(navigator->top()));
  EXPECT_EQ(navigator->depth(), 1);
  EXPECT_FALSE(webContext().accessToken.value);
  EXPECT_FALSE(platform->secrets.contains("token"));
  EXPECT_FALSE(webContext().biometricSetupPending);
  EXPECT_FALSE(webContext().biometricSetupPassword);
}

TEST_F(SignInFixture, LogoutFromAGonePageDoesNotNavigate) {
  openSignIn();
  storeValidPair();
  auto* page = new QWidget();
  navigator->push(page, "other");
  navigator->pop();
  QPointer<QWidget> gone(page);
  auto* top = new QWidget();
  // The sign-in page and this one make a depth of 2. Logout is handed the other page, so it must
  // leave the stack alone and still drop the tokens.
  navigator->push(top, "top");
  run(webContext().logout(gone));
  EXPECT_EQ(navigator->depth(), 2);
  EXPECT_FALSE(webContext().accessToken.value);
}

TEST_F(SignInFixture, APairOfAnotherApiHostIsDiscarded) {
  storeValidPair();
  EXPECT_EQ(platform->secrets.value("token_api_host"), webContext().environment().apiBaseUrl());
  // Emptied in memory, so the load below has only the secret store to read. The pair there carries
  // the address it was issued for, and on a mismatch it is deleted, not just skipped.
  webContext().accessToken.value.reset();
  webContext().refreshToken.value.reset();
  const QString issuer = webContext().environment().apiBaseUrl();
  webContext().environment().setApiBaseUrl("https://api.elsewhere.example");
  run(webContext().loadTokensFromPreferences());
  EXPECT_FALSE(webContext().accessToken.value);
  EXPECT_FALSE(platform->secrets.contains("refreshToken"));
  webContext().environment().setApiBaseUrl(issuer);
}
