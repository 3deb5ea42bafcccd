// Password reset on the sample back end, end to end at the HTTP level: a code by
// e-mail or text message, the reset token it buys, the new password at sign-in.

#include "auth-routes.h"
#include "password-reset-routes.h"
#include "sample-backend-test-support.h"
#include "sample-settings.h"

#include <QRegularExpression>
#include <QDateTime>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <string>

using namespace corvane::sample;
using namespace corvane::sample::testing;
using Json = nlohmann::ordered_json;

namespace {

const QString requestPath = QStringLiteral("/api/v1/auth/request-password-reset");
const QString verifyPath = QStringLiteral("/api/v1/auth/verify-reset-code");
const QString resetPath = QStringLiteral("/api/v1/auth/reset-password");

// One code as the back end handed it over for sending. The destination is text for the sender, not
// always an address: a text message request for 0187 gives "the phone ending in 0187".
struct Delivered {
  QString destination;
  QString code;
};

// Googletest builds a new fixture for each test, so the account, codes and clock never carry over
// from one test to the next. A test calls start() before it sends anything, because the routes are
// registered and the server listens only from then on.
class PasswordResetTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite and so before any fixture builds its server and
  // client.
  static void SetUpTestSuite() { ensureApplication(); }

  // Lifetimes go into the settings before the routes are registered with them. The defaults give a
  // code ten minutes and a token fifteen; a test on expiry passes smaller values.
  void start(int codeSeconds = 600, int tokenSeconds = 900) {
    settings.resetCodeSeconds = codeSeconds;
    settings.resetTokenSeconds = tokenSeconds;
    account = registerAuthRoutes(server, settings);
    // The two callbacks replace the outside world: codes land in delivered instead of being sent,
    // and the time is read from nowMs at each call, so a test moves the clock by changing that
    // member.
    registerPasswordResetRoutes(
        server, settings, account,
        [this](const QString& to, const QString& code, int) {
          delivered.push_back({to, code});
        },
        [this] { return nowMs; });
    // A failed ASSERT leaves only start(), not the test that called it; the test would go on and
    // fail at its first request.
    ASSERT_TRUE(server.listen());
  }

  // The reply never carries the code. Tests pick it up from delivered, which the send callback
  // fills.
  Fetched askForCode(const QString& identifier, const QString& method = QStringLiteral("email")) {
    return client.postJson(requestPath,
                           Json{{"method", method.toStdString()}, {"identifier", identifier.toStdString()}});
  }

  // The defaults suit a code asked for by e-mail for the sample account; a code asked for in
  // another way needs its own identifier and method here.
  Fetched verify(const QString& code, const QString& identifier = QStringLiteral("pat.sample@example.org"),
                 const QString& method = QStringLiteral("email")) {
    return client.postJson(verifyPath, Json{{"method", method.toStdString()},
                                            {"identifier", identifier.toStdString()},
                                            {"resetCode", code.toStdString()}});
  }

  // No identifier is sent: the token alone tells the back end whose password to set.
  Fetched reset(const std::string& token, const std::string& password) {
    return client.postJson(resetPath, Json{{"resetToken", token}, {"newPassword", password}});
  }

  // Signs in through the ordinary form-encoded route, so it shows which password the account
  // really accepts. Returns the HTTP status; a status that is not a number becomes 0 and matches
  // no expectation.
  int signIn(const QString& password) {
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("userNameOrEmail"), settings.userName);
    form.addQueryItem(QStringLiteral("password"), password);
    return client
        .send("POST", QStringLiteral("/api/v1/authenticate"), form.toString(QUrl::FullyEncoded).toUtf8(),
              "application/x-www-form-urlencoded")
        .status.toInt();
  }

  // A code that is not the one delivered.
  static QString wrong(const QString& code) {
    // Any code but 000000 gets 000000, so 482913 gives 000000; 000000 itself gets 111111. The
    // result keeps six digits and can never equal the input.
    return code == u"000000" ? QStringLiteral("111111") : QStringLiteral("000000");
  }

  SampleSettings settings;
  std::shared_ptr<SampleAccount> account;
  std::vector<Delivered> delivered;
  qint64 nowMs = QDateTime::currentMSecsSinceEpoch();  // the reset routes' clock
  // Declared after delivered and nowMs, so it is destroyed before them; the callbacks registered
  // on it use both through this. The client comes last because it is built from the server.
  SampleServer server;
  Client client{server};
};

TEST_F(PasswordResetTest, CodeBuysATokenThatSetsTheNewPassword) {
  start();
  // Mixed case on purpose: verify() later sends the address in lower case and must still find this
  // request.
  const Fetched asked = askForCode(QStringLiteral("Pat.Sample@example.org"));
  ASSERT_EQ(asked.status.toInt(), 200);
  EXPECT_TRUE(asked.json()["message"].is_string());
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].destination, "Pat.Sample@example.org");
  const QString code = delivered[0].code;
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch()) << code.toStdString();

  // One wrong try must not spend the code, since the right one is accepted straight after.
  const Fetched refused = verify(wrong(code));
  EXPECT_EQ(refused.status.toInt(), 400);
  EXPECT_EQ(refused.json()["error"], "Invalid or expired code");

  const Fetched verified = verify(code);
  ASSERT_EQ(verified.status.toInt(), 200) << verified.body.toStdString();
  const std::string token = verified.json()["resetToken"].get<std::string>();
  EXPECT_GE(token.size(), 40u);
  EXPECT_EQ(verified.json()["expiresIn"], 900);
  EXPECT_EQ(verify(code).status.toInt(), 400) << "a code is used once";

  // Seven characters, one below the minimum. The refusal must leave the token usable, because the
  // next reset sends the same one.
  const Fetched tooShort = reset(token, "Short-1");
  EXPECT_EQ(tooShort.status.toInt(), 400);
  EXPECT_EQ(tooShort.json()["error"], "Password must be at least 8 characters");

  const Fetched done = reset(token, "Brand-New-Pass-2");
  ASSERT_EQ(done.status.toInt(), 200) << done.body.toStdString();
  const Json body = done.json();
  EXPECT_EQ(body["message"], "Password reset successfully");
  // The reply signs the patient in, with tokens the back end itself accepts.
  const auto claims =
      account->authority().verify(QString::fromStdString(body["token"].get<std::string>()), QStringLiteral("bearer"));
  ASSERT_TRUE(claims);
  EXPECT_EQ((*claims)["patientID"], "P-100245");
  EXPECT_TRUE(account->authority().verify(QString::fromStdString(body["refreshToken"].get<std::string>()),
                                          QStringLiteral("refresh")));

  EXPECT_EQ(signIn(QStringLiteral("Brand-New-Pass-2")), 200);
  // Relies on settings.password still holding the original password after the reset.
  EXPECT_EQ(signIn(settings.password), 401) << "the old password no longer works";
  EXPECT_EQ(reset(token, "Another-Pass-3").status.toInt(), 400) << "a token is used once";
}

TEST_F(PasswordResetTest, AnswersTheSameWhetherOrNotAnAccountMatches) {
  start();
  struct Case {
    const char* identifier;
    const char* method;
    const char* destination;  // nullptr: nothing is sent
  } cases[] = {
      {"pat.sample@example.org", "email", "pat.sample@example.org"},
      {"0187", "sms", "the phone ending in 0187"},  // the last four digits of 562-555-0187
      {"someone.else@example.org", "email", nullptr},
      {"1234", "sms", nullptr},
  };
  // The first reply is the yardstick for the others. Were the bodies to differ, a caller could
  // learn which addresses and numbers have an account.
  QByteArray firstBody;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    delivered.clear();
    const Fetched asked = askForCode(QLatin1String(c.identifier), QLatin1String(c.method));
    EXPECT_EQ(asked.status.toInt(), 200);
    if (firstBody.isEmpty()) firstBody = asked.body;
    EXPECT_EQ(asked.body, firstBody);
    // Stops the test here on a wrong count, as delivered[0] below would otherwise read past the
    // end.
    ASSERT_EQ(delivered.size(), c.destination ? 1u : 0u);
    if (c.destination) {
      EXPECT_EQ(delivered[0].destination, QLatin1String(c.destination));
    }
  }
  // A code is checked with the method and identifier it was asked for with.
  delivered.clear();
  askForCode(QStringLiteral("0187"), QStringLiteral("sms"));
  ASSERT_EQ(delivered.size(), 1u);
  // The right code under the wrong digits is refused, and that failure must not use it up for
  // 0187.
  EXPECT_EQ(verify(delivered[0].code, QStringLiteral("1234"), QStringLiteral("sms")).status.toInt(), 400);
  EXPECT_EQ(verify(delivered[0].code, QStringLiteral("0187"), QStringLiteral("sms")).status.toInt(), 200);
}

TEST_F(PasswordResetTest, ExpiredCodesAndTokensAreRefused) {
  start(1, 1);
  // Two codes are live at once: the first stays unused so that the code can expire, the second is
  // traded for a token so that the token can.
  askForCode(settings.userName);
  askForCode(QStringLiteral("0187"), QStringLiteral("sms"));
  ASSERT_EQ(delivered.size(), 2u);
  const Fetched verified = verify(delivered[1].code, QStringLiteral("0187"), QStringLiteral("sms"));
  ASSERT_EQ(verified.status.toInt(), 200);

  // 1100 ms passes both one-second lifetimes without any real waiting.
  nowMs += 1100;
  const Fetched expired = verify(delivered[0].code);
  EXPECT_EQ(expired.status.toInt(), 400);
  EXPECT_EQ(expired.json()["error"], "Invalid or expired code");
  const Fetched late = reset(verified.json()["resetToken"].get<std::string>(), "Brand-New-Pass-2");
  EXPECT_EQ(late.status.toInt(), 400);
  EXPECT_TRUE(late.json()["error"].is_string());
  // The late reset must have changed nothing, so the original password still signs in.
  EXPECT_EQ(signIn(settings.password), 200);
}

TEST_F(PasswordResetTest, TooManyAttemptsAnswer429) {
  start();
  // The fifth wrong code voids the code; a known and an unknown address alike.
  for (const QString& who : {settings.userName, QStringLiteral("nobody@example.org")}) {
    SCOPED_TRACE(who.toStdString());
    delivered.clear();
    askForCode(who);
    // Nothing is delivered for the unknown address, so a made-up code stands in; wrong() turns it
    // into 000000. The answers must match those for the real account, try by try.
    const QString code = delivered.empty() ? QStringLiteral("123456") : delivered[0].code;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(verify(wrong(code), who).status.toInt(), 400) << i;
    const Fetched locked = verify(wrong(code), who);
    EXPECT_EQ(locked.status.toInt(), 429);
    EXPECT_EQ(locked.json()["error"], "Too many attempts. Please request a new code.");
    EXPECT_EQ(verify(code, who).status.toInt(), 429) << "the right code comes too late";
  }

  // A new code starts over.
  delivered.clear();
  // Works although the last code was locked: a new request brings a fresh count of tries.
  askForCode(settings.userName);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(verify(delivered[0].code).status.toInt(), 200);

  // Asking for codes is limited too: five in a quarter of an hour.
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(askForCode(settings.userName).status.toInt(), 200) << i;
  const Fetched limited = askForCode(settings.userName);
  EXPECT_EQ(limited.status.toInt(), 429);
  EXPECT_EQ(limited.json()["error"], "Too many attempts. Please try again later.");
}

TEST_F(PasswordResetTest, MalformedBodiesAreRefused) {
  start();
  // Each body breaks one rule: syntax, shape, a missing field, an unknown method, a malformed
  // identifier, a number where text belongs. The 70,002-byte body is valid JSON after its leading
  // spaces, so 413 can only come from its size. The last one is well formed but its token was
  // never issued.
  struct Case {
    const QString& path;
    QByteArray body;
    int status;
  } cases[] = {
      {requestPath, "not json", 400},
      {requestPath, "[\"email\", \"pat.sample@example.org\"]", 400},
      {requestPath, R"({"identifier": "pat.sample@example.org"})", 400},
      {requestPath, R"({"method": "fax", "identifier": "pat.sample@example.org"})", 400},
      {requestPath, R"({"method": "email", "identifier": "pat.sample"})", 400},
      {requestPath, R"({"method": "sms", "identifier": "12a4"})", 400},
      {requestPath, R"({"method": "sms", "identifier": 187})", 400},
      {requestPath, QByteArray(70000, ' ') + "{}", 413},
      {verifyPath, R"({"method": "email", "identifier": "pat.sample@example.org"})", 400},
      {resetPath, R"({"resetToken": "abc"})", 400},
      {resetPath, R"({"resetToken": "abc", "newPassword": "Brand-New-Pass-2"})", 400},
  };
  for (const Case& c : cases) {
    // Cut to 80 bytes so that the oversized body does not flood a failure message.
    SCOPED_TRACE(c.body.left(80).toStdString());
    const Fetched reply = client.postJson(c.path, c.body);
    EXPECT_EQ(reply.status.toInt(), c.status);
    EXPECT_TRUE(reply.json()["error"].is_string()) << reply.body.toStdString();
  }
  // The list is not cleared inside the loop, so this one check covers every case above.
  EXPECT_TRUE(delivered.empty());
}

}  // namespace
