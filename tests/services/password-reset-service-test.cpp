// The reset service against the sample back end: every outcome of the three requests
// as a result map, the exact request bodies, and the take-over of a returned token pair.
#include "reset-fixture.h"

#include "net/reply-limits.h"
#include "session/auth-session.h"
#include "screens/password-reset/password-reset-frame.h"
#include "services/password-reset-service.h"

#include <QTcpServer>

#include <functional>
#include <optional>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Loop variable and table column for the tests that put all three requests through the same check.
// pathOf and call each switch on it, so a new value needs a case in both.
enum class Op { request, verify, reset };

// Gives the path under which a reply is scripted for the request that call makes for the same Op.
// If the two disagreed, the script would be set for one path and the request would go to another.
const char* pathOf(Op op) {
  switch (op) {
    case Op::request:
      return "/api/v1/auth/request-password-reset";
    case Op::verify:
      return "/api/v1/auth/verify-reset-code";
    case Op::reset:
      return "/api/v1/auth/reset-password";
  }
  // Reached only by a value outside the enum, since each named value returns from the switch.
  return "";
}

// Adds shortcuts to the shared fixture: call makes one request of a chosen kind, and resetToken
// walks through the first two requests so that a test can begin at the third.
class PasswordResetServiceTest : public ResetFixture {
 protected:
  // The service as the screens make it (the auth session takes a returned pair over).
  PasswordResetService service() { return makePasswordResetService(); }

  // One call with fixed arguments.
  PasswordResetResult call(Op op, PasswordResetService svc) {
    // The arguments can stay fixed because the tests that use call script their reply by path or
    // have no back end listening, so the outcome does not depend on what is sent.
    switch (op) {
      case Op::request:
        return run(svc.requestPasswordReset("pat.sample@example.org", "email"));
      case Op::verify:
        return run(svc.verifyResetCode("pat.sample@example.org", "email", "123456"));
      case Op::reset:
        return run(svc.resetPassword("New-Password-9", "a-reset-token"));
    }
    return {};
  }
  // Builds a new service for each call, so a base URL, default time-out or reply limit that a test
  // sets just before is already in force when the client is made.
  PasswordResetResult call(Op op) { return call(op, service()); }

  // The code the back end sent for the account, traded for a reset token.
  QString resetToken() {
    // Uses EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a QString. After a failed step the function therefore runs
    // on to its end.
    auto svc = service();
    EXPECT_EQ(run(svc.requestPasswordReset(email(), "email")).value("success", false), true);
    const PasswordResetResult verified = run(svc.verifyResetCode(email(), "email", lastCode()));
    // The whole map is printed on failure, so the back end's message shows why the code was
    // refused.
    EXPECT_EQ(verified.value("success", false), true) << verified.dump();
    // A missing key gives the empty default, so a failed verification shows up through the
    // expectation above and not as an exception from here.
    return QString::fromStdString(verified.value("resetToken", std::string()));
  }

  // A token pair minted by the sample back end, as a reset reply carries it.
  Json mintedPair() const { return account->mintTokens(); }
};

// Expected maps for the two plain outcomes. The tests compare whole maps, so an additional key in
// a result, such as autoLogin, makes the comparison fail just as a wrong message does.
Json ok(std::string message) { return Json{{"success", true}, {"message", std::move(message)}}; }
Json failed(std::string message) { return Json{{"success", false}, {"message", std::move(message)}}; }

// ---------------------------------------------------------------- the outcome table

struct ScriptedCase {
  const char* name;
  // Selects both the path that is scripted and the request that is made.
  Op op;
  int status;
  QByteArray body;  // sent as application/json
  // The complete result map, not a subset: a key that should be null, like expiresIn when the
  // reply names no lifetime, has to be present with the value null.
  Json expected;
};

// Runs each row through a real HTTP exchange with one scripted reply. The rows show where the
// three requests differ: a 429 with an empty object gives the code request a text about too many
// attempts, while verification and reset fall back to their general failure text.
TEST_F(PasswordResetServiceTest, EveryScriptedOutcomeGivesItsResultMap) {
  // An error or message that is null counts as absent and gives the default text. An unreadable
  // body is a failure in these rows except for a reset answered with 200, because by then the
  // password has been changed; the same kind of body with 201 fails.
  const ScriptedCase cases[] = {
      // 200
      {"code sent, no message", Op::request, 200, "{}", ok("Reset code sent successfully")},
      {"code sent, null message", Op::request, 200, R"({"message":null})", ok("Reset code sent successfully")},
      {"code sent, own message", Op::request, 200, R"({"message":"Check your inbox"})", ok("Check your inbox")},
      {"code verified", Op::verify, 200, R"({"resetToken":"rt-1","expiresIn":900})",
       Json{{"success", true}, {"resetToken", "rt-1"}, {"expiresIn", 900}}},
      {"code verified, no lifetime", Op::verify, 200, R"({"resetToken":"rt-1"})",
       Json{{"success", true}, {"resetToken", "rt-1"}, {"expiresIn", nullptr}}},
      // A 200 that buys no reset token is no success: the patient could not go on.
      {"verified without a token", Op::verify, 200, "{}", failed("Invalid or expired code")},
      {"verified with a null token", Op::verify, 200, R"({"resetToken":null})", failed("Invalid or expired code")},
      {"verified with a number", Op::verify, 200, R"({"resetToken":5})", failed("Invalid or expired code")},
      {"verified with an empty token", Op::verify, 200, R"({"resetToken":""})", failed("Invalid or expired code")},
      {"reset, no tokens", Op::reset, 200, "{}",
       Json{{"success", true}, {"message", "Password reset successfully"}, {"autoLogin", false}}},
      // The password was changed: whatever else the reply holds, the patient is told so.
      {"reset, not JSON", Op::reset, 200, "<html>ok</html>",
       Json{{"success", true}, {"message", "Password reset successfully"}, {"autoLogin", false}}},
      {"reset, unreadable tokens", Op::reset, 200, R"({"token":"abc","refreshToken":"def"})",
       Json{{"success", true}, {"message", "Password reset successfully"}, {"autoLogin", false}}},
      {"code request, not JSON", Op::request, 200, "not json", failed("An unexpected error occurred")},
      {"verification, a list", Op::verify, 200, "[1,2]", failed("An unexpected error occurred")},
      // Another 2xx is a refusal.
      {"code request 202", Op::request, 202, R"({"error":"Queued"})", failed("Queued")},
      {"code request 202, no error", Op::request, 202, "{}", failed("Failed to send reset code")},
      {"verification 201", Op::verify, 201, "{}", failed("Invalid or expired code")},
      {"reset 201 with tokens", Op::reset, 201, R"({"token":"a","refreshToken":"b"})",
       failed("Failed to reset password")},
      {"reset 201, not JSON", Op::reset, 201, "created", failed("An unexpected error occurred")},
      // Refusals.
      {"code request 429", Op::request, 429, "{}", failed("Too many attempts. Please try again later.")},
      {"code request 429 with text", Op::request, 429, R"({"error":"Slow down"})", failed("Slow down")},
      {"verification 429", Op::verify, 429, "{}", failed("Invalid or expired code")},
      {"reset 429", Op::reset, 429, R"({"error":null})", failed("Failed to reset password")},
      {"code request 500", Op::request, 500, "{}", failed("Failed to send reset code")},
      {"verification 400", Op::verify, 400, R"({"error":"Wrong code"})", failed("Wrong code")},
      {"reset 503", Op::reset, 503, R"({"error":"Try later"})", failed("Try later")},
  };
  for (const ScriptedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous row's script, as many rows use the same path and an old reply must not
    // answer for the new one.
    server.clearScripts();
    sample::Reply reply;
    reply.status = c.status;
    reply.body = c.body;
    // Sent as JSON even when the body is HTML or plain text, so those rows test how the body is
    // read and not how the header is judged.
    reply.headers = {{"Content-Type", "application/json"}};
    server.script("POST", pathOf(c.op), reply);
    EXPECT_EQ(call(c.op), c.expected);
  }
  // None of these replies signed anyone in.
  EXPECT_FALSE(webContext().accessToken.value.has_value());
  // Checked once after all rows, in memory and in the secret store: a single row that wrongly took
  // a pair over and left it in place would show here, including the 201 reply that carries two
  // tokens.
  EXPECT_FALSE(platform->secrets.contains("token"));
}

// The counterpart of the table above: when a refusal's body cannot be read, the call ends in an
// exception and not in a result map, so a caller has to handle both.
TEST_F(PasswordResetServiceTest, AnUnreadableRefusalFailsTheCallForTheScreenToCatch) {
  // An error that is a number or an object throws, whereas a null one in the table falls back to
  // the default text. The last body is well-formed JSON, 100 arrays nested in 200 bytes, and must
  // fail too.
  struct Case {
    const char* name;
    QByteArray body;
  } cases[] = {{"HTML error page", "<h1>Internal Server Error</h1>"},
               {"empty body", ""},
               {"error is a number", R"({"error":5})"},
               {"error is an object", R"({"error":{"text":"x"}})"},
               {"too deep", QByteArray(100, '[') + QByteArray(100, ']')}};
  for (const Case& c : cases) {
    for (Op op : {Op::request, Op::verify, Op::reset}) {
      SCOPED_TRACE(std::string(c.name) + " " + pathOf(op));
      server.clearScripts();
      server.script("POST", pathOf(op), sample::Reply{500, c.body, {}, 0, false});
      // The type of the exception is left open. What matters is that it leaves the awaited call
      // and reaches the caller.
      EXPECT_ANY_THROW(call(op));
    }
  }
}

// Covers two ways of getting no reply, a refused connection and a reply that comes too late. Both
// must give the same result map and neither may throw, unlike an unreadable refusal.
TEST_F(PasswordResetServiceTest, ABackEndThatCannotBeReachedOrIsTooSlowIsANetworkError) {
  // Nothing listens on the port.
  QTcpServer probe;
  // Listening without a port number makes the system pick a free one. The port has to be read
  // before the close, since a closed server no longer reports it; afterwards connections to it are
  // refused.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const QString closed = QString("http://127.0.0.1:%1").arg(probe.serverPort());
  probe.close();
  webContext().environment().setApiBaseUrl(closed);
  for (Op op : {Op::request, Op::verify, Op::reset}) {
    SCOPED_TRACE(pathOf(op));
    EXPECT_EQ(call(op), failed("Network error occurred"));
  }

  // A reply slower than the transfer time-out.
  webContext().environment().setApiBaseUrl(server.baseUrl());
  // Has to be set before call, which builds the client that takes the default.
  HttpClient::setDefaultTimeoutMs(300);
  for (Op op : {Op::request, Op::verify, Op::reset}) {
    SCOPED_TRACE(pathOf(op));
    server.clearScripts();
    // The fourth field holds the reply back for 2000 ms, well past the 300 ms time-out.
    server.script("POST", pathOf(op), sample::Reply{200, "{}", {}, 2000, false});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(call(op), failed("Network error occurred"));
    // The bound lies between the 300 ms time-out and the 2000 ms delay, so passing it shows that
    // the call gave up by itself and did not wait for the reply.
    EXPECT_LT(timer.elapsed(), 1500);
  }
}

// The service's constructor changes the client it is given. The test keeps its own pointer to that
// shared client and reads the limits back, so no request has to be sent.
TEST_F(PasswordResetServiceTest, TheTransferTimeOutIsCapped) {
  auto client = std::make_shared<HttpClient>(testNetwork());
  // Zero stands for no limit, so a plain minimum of the two numbers would leave it at zero; it
  // needs to be treated as larger than the cap.
  client->timeoutMs = 0;  // none
  client->deadlineMs = 0;
  PasswordResetService capped(client, [] { return QString(); });
  EXPECT_EQ(client->timeoutMs, PasswordResetService::requestTimeoutMs);
  EXPECT_EQ(client->deadlineMs, PasswordResetService::requestTimeoutMs);
  // Ten minutes, 600000 ms, is the other case: a limit that exists but is too long is brought down
  // to the same value.
  client->timeoutMs = 10 * 60 * 1000;
  client->deadlineMs = 10 * 60 * 1000;
  PasswordResetService again(client, [] { return QString(); });
  EXPECT_EQ(client->timeoutMs, PasswordResetService::requestTimeoutMs);
  EXPECT_EQ(client->deadlineMs, PasswordResetService::requestTimeoutMs);
}

// Checks the service as the screens get it, where the limits come from makePasswordResetService
// and not from a client made by the test.
TEST_F(PasswordResetServiceTest, TheScreensClientHasTheResetRepliesCapAndDeadline) {
  const PasswordResetService svc = service();
  // 64 * 1024 is 65536 bytes, which the oversized reply of the next test has to exceed.
  EXPECT_EQ(svc.client->maxBodyBytes, 64 * 1024);
  EXPECT_EQ(svc.client->deadlineMs, PasswordResetService::requestTimeoutMs);
  // The deadline is held both in the reply limits and as the service's constant. Changing one
  // without the other fails here.
  EXPECT_EQ(replyLimit(ReplyKind::passwordReset).deadlineMs, PasswordResetService::requestTimeoutMs);
}

TEST_F(PasswordResetServiceTest, AReplyOverTheCapOrPastTheDeadlineIsANetworkErrorAtOnce) {
  // The limits are shared by the whole process. A destructor puts them back however the test ends,
  // so a shortened deadline cannot leak into later tests.
  struct LimitsRestored {
    ~LimitsRestored() { resetReplyLimits(); }
  } restored;
  // Announced larger than the cap and written a byte at a time: refused as soon as it
  // shows, without waiting for the body.
  sample::Reply huge = sample::Reply::json(200, Json{{"message", std::string(100 * 1024, 'x')}});
  // The body is over 102400 bytes, so at one byte per millisecond it would take more than 100
  // seconds. A quick failure therefore has to come from the announced length.
  huge.dripMs = 1;
  // Small, but dripped for longer than the whole request may take.
  sample::Reply slow = sample::Reply::json(200, Json{{"message", std::string(2000, 'x')}});
  // A little over 2000 bytes at 5 ms each take about 10 seconds. That is far below the size cap,
  // so the deadline is the limit that stops it.
  slow.dripMs = 5;
  // Keeps the usual size cap and shortens the deadline to 800 ms, so the slow reply can break one
  // limit and not the other.
  const ReplyLimit shortDeadline{replyLimit(ReplyKind::passwordReset).maxBodyBytes, 800};
  for (Op op : {Op::request, Op::verify, Op::reset}) {
    for (const bool tooSlow : {false, true}) {
      SCOPED_TRACE(std::string(tooSlow ? "past the deadline " : "over the cap ") + pathOf(op));
      // Both branches run before call makes its service, because the new client has to see the
      // limits. The reset also undoes the short deadline left by the preceding Op.
      if (tooSlow)
        setReplyLimit(ReplyKind::passwordReset, shortDeadline);
      else
        resetReplyLimits();
      const sample::Reply& reply = tooSlow ? slow : huge;
      server.clearScripts();
      server.script("POST", pathOf(op), reply);
      QElapsedTimer timer;
      timer.start();
      EXPECT_EQ(call(op), failed("Network error occurred"));
      // Leaves room above the 800 ms deadline, yet is far less than the roughly 10 and 100 seconds
      // the two bodies would need.
      EXPECT_LT(timer.elapsed(), 2500);
    }
  }
  EXPECT_FALSE(webContext().isValidContext());
}

// ---------------------------------------------------------------- the sample back end

TEST_F(PasswordResetServiceTest, TheBackEndsOwnAnswersReachTheResultMap) {
  // No reply is scripted here, so the messages are the sample back end's own. The steps build on
  // each other: the code from the first request is used further down, and so is the token it buys.
  auto svc = service();
  const PasswordResetResult sent = run(svc.requestPasswordReset(email(), "email"));
  EXPECT_EQ(sent, ok("If the details match an account, a reset code has been sent"));
  // Fatal, because the first code is read below and an empty list has none.
  ASSERT_EQ(codes.size(), 1);
  EXPECT_EQ(deliveredTo.last(), email());

  // Text message: the phone's last four digits.
  EXPECT_EQ(run(svc.requestPasswordReset("0187", "sms")).value("success", false), true);
  EXPECT_EQ(deliveredTo.last(), "the phone ending in 0187");
  // An account that does not exist is answered alike, and gets nothing.
  EXPECT_EQ(run(svc.requestPasswordReset("nobody@example.org", "email")).value("success", false), true);
  // Two codes are the emailed one and the texted one. The request for the unknown account reported
  // success as well, so the missing third code is the sole difference.
  EXPECT_EQ(codes.size(), 2);
  // The back end checks the identifier as the screens do.
  EXPECT_EQ(run(svc.requestPasswordReset("not-an-address", "email")), failed("Please enter a valid email address"));

  // The first code is the emailed one and is checked against the email address. It must still be
  // good after a later code went out by text message.
  const QString code = codes.first();
  QString wrong = code;
  // Changes the first digit to a different digit, so the code keeps its length and form: 123456
  // becomes 223456, and a leading 9 becomes 0.
  wrong[0] = code[0] == '9' ? '0' : QChar(code[0].unicode() + 1);
  EXPECT_EQ(run(svc.verifyResetCode(email(), "email", wrong)), failed("Invalid or expired code"));
  const PasswordResetResult verified = run(svc.verifyResetCode(email(), "email", code));
  EXPECT_EQ(verified.value("success", false), true);
  EXPECT_EQ(verified.at("expiresIn"), settings.resetTokenSeconds);
  EXPECT_FALSE(verified.value("resetToken", std::string()).empty());
  // A code is used once.
  EXPECT_EQ(run(svc.verifyResetCode(email(), "email", code)), failed("Invalid or expired code"));

  const QString token = QString::fromStdString(verified.at("resetToken").get<std::string>());
  // The token is good here and the password has five characters; in the next call the password is
  // acceptable and the token is not. Each refusal thus has a single cause.
  EXPECT_EQ(run(svc.resetPassword("short", token)), failed("Password must be at least 8 characters"));
  EXPECT_EQ(run(svc.resetPassword("New-Password-9", "forged")),
            failed("Invalid or expired reset token. Please request a new code."));
}

TEST_F(PasswordResetServiceTest, TooManyCodeRequestsAreRefusedWithTheBackEndsText) {
  auto svc = service();
  // Five requests pass and the sixth is refused. The digits are not those the sample account's
  // phone ends in, so the limit applies without a code being delivered.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(run(svc.requestPasswordReset("1234", "sms")).value("success", false), true);
  EXPECT_EQ(run(svc.requestPasswordReset("1234", "sms")), failed("Too many attempts. Please try again later."));
}

// Compares the raw bytes, so key order counts as well. Spaces around the identifier and the
// password stay, the code keeps its leading zeros because it travels as text, and quotes in the
// token are escaped.
TEST_F(PasswordResetServiceTest, RequestBodiesAreJsonWithTheirKeysInOrderAndNothingTrimmed) {
  auto svc = service();
  run(svc.requestPasswordReset("  pat.sample@example.org ", "email"));
  run(svc.verifyResetCode("0187", "sms", "004200"));
  run(svc.resetPassword(" spaced out ", "rt \"quoted\""));
  const QList<sample::JournalEntry> journal = server.journal();
  // The results above are ignored: a request is recorded whether the back end accepts it or not.
  // The count is fatal because the entries are indexed next.
  ASSERT_EQ(journal.size(), 3);
  EXPECT_EQ(journal[0].path, kRequestPath);
  EXPECT_EQ(journal[0].body, R"({"method":"email","identifier":"  pat.sample@example.org "})");
  EXPECT_EQ(journal[1].path, kVerifyPath);
  EXPECT_EQ(journal[1].body, R"({"method":"sms","identifier":"0187","resetCode":"004200"})");
  EXPECT_EQ(journal[2].path, kResetPath);
  EXPECT_EQ(journal[2].body, R"({"resetToken":"rt \"quoted\"","newPassword":" spaced out "})");
  for (const auto& entry : journal) {
    EXPECT_EQ(entry.method, "POST");
    EXPECT_EQ(entry.headers.value("content-type"), "application/json");
    // The three requests are made by someone who cannot sign in, so they must go out without a
    // bearer token.
    EXPECT_FALSE(entry.headers.contains("authorization"));
  }
}

// ---------------------------------------------------------------- token take-over

TEST_F(PasswordResetServiceTest, AResetThatReturnsAPairSignsThePatientIn) {
  // The token is obtained through one service object and spent through another, so the steps share
  // no state in the service itself.
  const QString token = resetToken();
  auto svc = service();
  const PasswordResetResult result = run(svc.resetPassword("New-Password-9", token));
  EXPECT_EQ(result, (Json{{"success", true}, {"message", "Password reset successfully"}, {"autoLogin", true}}));
  // The stored pair is compared with the one in memory before the logins below, since a login may
  // put another pair in its place.
  EXPECT_TRUE(webContext().isValidContext());
  // Stored like a sign-in's pair, bound to the API host that issued it.
  EXPECT_EQ(platform->secrets.value("token"), webContext().accessToken.value.value_or(""));
  EXPECT_EQ(platform->secrets.value("refreshToken"), webContext().refreshToken.value.value_or(""));
  EXPECT_EQ(platform->secrets.value("token_api_host"), server.baseUrl());
  // The new password signs in; the old one no longer does.
  EXPECT_TRUE(run(webContext().login(email(), "New-Password-9")));
  // A refused login comes back as false and not as an exception.
  EXPECT_FALSE(run(webContext().login(email(), settings.password)));
  // Nothing secret reached the log.
  for (const QString& line : capture.entries + capture.printed) {
    // Both the log entries and the printed lines are searched, for the new password, the reset
    // token and each delivered code.
    EXPECT_FALSE(line.contains("New-Password-9")) << line.toStdString();
    EXPECT_FALSE(line.contains(token)) << line.toStdString();
    for (const QString& code : codes) EXPECT_FALSE(line.contains(code)) << line.toStdString();
  }
}

// Runs with the capability on and off, so a take-over that set it to either fixed value would fail
// in one of the passes.
TEST_F(PasswordResetServiceTest, AResetSignInKeepsTheCapabilityAndLogsNothing) {
  for (const bool allAtOnce : {true, false}) {
    SCOPED_TRACE(allAtOnce ? "record in one call" : "record in separate calls");
    // A sign-in whose reply gave the patient capability.
    Json signInReply = mintedPair();
    // The minted pair names no capability of its own, so it is added here to resemble a sign-in
    // reply.
    signInReply["patientCapabilities"] = {{"supportsAllDataAtOnce", allAtOnce}};
    ASSERT_TRUE(run(webContext().auth().initializeTokens(QByteArray::fromStdString(signInReply.dump()))));
    ASSERT_EQ(webContext().supportsAllDataAtOnce, allAtOnce);
    // Copied before the reset, because the take-over overwrites both entries and the test has to
    // show that they changed.
    const QString oldToken = platform->secrets.value("token");
    const QString oldRefresh = platform->secrets.value("refreshToken");
    int signedIn = 0;
    // Connected after the first sign-in, so the counter sees the signals of the reset alone.
    auto connection = QObject::connect(&webContext().auth(), &AuthSession::signedIn, [&signedIn] { ++signedIn; });

    // A new capture per pass, started after the sign-in, so lines the sign-in itself may log are
    // not held against the reset.
    LogCapture resetLog;
    const QString token = resetToken();
    auto svc = service();
    ASSERT_EQ(run(svc.resetPassword("New-Password-9", token)).value("autoLogin", false), true);
    // The lambda writes to a counter that ends with this pass. Left connected, it would be called
    // in the next pass with a reference to a variable that is gone.
    QObject::disconnect(connection);
    // The reset's reply names no capability: the one the sign-in gave stays.
    EXPECT_EQ(webContext().supportsAllDataAtOnce, allAtOnce);
    EXPECT_EQ(signedIn, 1);
    EXPECT_NE(platform->secrets.value("token"), oldToken);
    EXPECT_NE(platform->secrets.value("refreshToken"), oldRefresh);
    EXPECT_EQ(platform->secrets.value("token"), webContext().accessToken.value.value_or(""));
    EXPECT_EQ(platform->secrets.value("refreshToken"), webContext().refreshToken.value.value_or(""));
    // Nothing about the pair reached the log: no user name, no claims.
    const QString userName =
        QString::fromStdString(webContext().accessToken.claims().at("userName").get<std::string>());
    // The user name comes from the claims of the new access token, read with at, which throws if
    // it is missing; the search below thus has a real name to look for.
    for (const QString& line : resetLog.entries + resetLog.printed) {
      EXPECT_FALSE(line.contains("Logged In")) << line.toStdString();
      EXPECT_FALSE(line.contains("claims")) << line.toStdString();
      EXPECT_FALSE(line.contains("Token Expires")) << line.toStdString();
      EXPECT_FALSE(line.contains(userName)) << line.toStdString();
    }
  }
}

// Once the back end has changed the password, the result stays a success whatever becomes of the
// tokens. Only autoLogin turns false, and no part of the pair may stay in memory or in the store.
TEST_F(PasswordResetServiceTest, APairThatCannotBeTakenOverStillReportsTheChangedPassword) {
  const Json pair = mintedPair();
  struct Case {
    const char* name;
    Json reply;
    // Disturbs the surroundings just before the reset, or is empty when the reply itself is what
    // cannot be used.
    std::function<void()> before;
  } cases[] = {
      {"a token alone", Json{{"token", pair["token"]}}, {}},
      {"a refresh token alone", Json{{"refreshToken", pair["refreshToken"]}}, {}},
      {"tokens that are not texts", Json{{"token", 1}, {"refreshToken", 2}}, {}},
      {"the keychain cannot store them", pair, [this] { platform->secureStorageFails = true; }},
      {"issued by another host than the app talks to", pair,
       [] { webContext().environment().setApiBaseUrl("https://api.example.org"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the previous case changed: the failing store, the foreign API host and the
    // tokens in memory.
    platform->secureStorageFails = false;
    webContext().environment().setApiBaseUrl(server.baseUrl());
    webContext().accessToken.value.reset();
    webContext().refreshToken.value.reset();
    server.clearScripts();
    Json reply = c.reply;
    // The table's reply is const, so a copy gets the message. The result has to carry this text
    // and not the service's default one.
    reply["message"] = "Password changed";
    server.script("POST", kResetPath, sample::Reply::json(200, reply));
    // The request goes to the sample back end whatever the app's API host.
    auto svc = PasswordResetService(
        std::make_shared<HttpClient>(testNetwork()), [this] { return server.baseUrl(); }, sessionTokenInstaller());
    // Runs after the service and its reply are ready. The check is needed because calling an empty
    // std::function throws.
    if (c.before) c.before();
    const PasswordResetResult result = run(svc.resetPassword("New-Password-9", "rt"));
    EXPECT_EQ(result, (Json{{"success", true}, {"message", "Password changed"}, {"autoLogin", false}}));
    // Matters most for the keychain case: a pair that could not be stored must not stay usable in
    // memory either.
    EXPECT_FALSE(webContext().isValidContext());
    platform->secureStorageFails = false;
    EXPECT_FALSE(platform->secrets.contains("token"));
  }
}

}  // namespace
