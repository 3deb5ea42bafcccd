// OAuthToken: payload decoding, expiry, claims, the keychain entries; the web
// context's token pair and the version rule.
#include "case-names.h"
#include "fake-platform.h"
#include "test-helpers.h"
#include "session/oauth-token.h"
#include "web-context.h"

#include <QByteArray>
#include <QDateTime>

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane {
namespace {

using testing::LogCapture;
using testing::run;

// Writes bytes as a token's part has them: - and _ in place of + and /, and no = at the end. The
// reader must therefore work out the missing padding itself.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A token whose payload part is exactly `payloadPart` (already encoded).
QString tokenWithPart(const QByteArray& payloadPart) {
  // The first and last parts are the same for each payload. That works because the readings tested
  // here take only the middle part.
  return QString::fromLatin1("eyJhbGciOiJIUzI1NiJ9." + payloadPart + ".c2lnbmF0dXJl");
}

// Takes raw bytes, so a test can also encode a payload that is not UTF-8 or not JSON.
QString tokenWithPayload(const QByteArray& payload) { return tokenWithPart(base64Url(payload)); }

QString tokenWithJson(const Json& payload) { return tokenWithPayload(QByteArray::fromStdString(payload.dump())); }

qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// Looks through both the log entries and the printed lines, so a leaked token is found whichever
// way it was written.
bool anyEntryContains(const LogCapture& log, const QString& text) {
  for (const QString& e : log.entries + log.printed)
    if (e.contains(text)) return true;
  return false;
}

// ---- Payload decoding ----

struct MalformedCase {
  // Also becomes part of the test's name, so it must stay unique after its spaces and punctuation
  // have been replaced.
  const char* name;
  QString token;
};
PRINTS_CASE_NAME(MalformedCase)

class MalformedTokenTest : public ::testing::TestWithParam<MalformedCase> {};

// Each reading of a token that cannot be decoded gives its empty answer and does not throw. The
// error is logged, but without a piece of the token.
TEST_P(MalformedTokenTest, GivesEmptyPayloadIsInvalidAndLogsWithoutTheToken) {
  const MalformedCase& c = GetParam();
  OAuthToken token(OAuthTokenType::bearerToken, c.token);
  // The capture starts after the token has been built, so the message checked below must come from
  // the readings and not from the constructor.
  LogCapture log;

  EXPECT_TRUE(token.tokenValues().empty());
  EXPECT_TRUE(token.claims().empty());
  EXPECT_FALSE(token.expiration().has_value());
  // Without an expiration there is nothing to have expired. A caller that asks only isExpired()
  // would take this token for a good one; isValid() is the question to ask.
  EXPECT_FALSE(token.isExpired());
  EXPECT_FALSE(token.isValid()) << "a token that cannot be read is never valid";
  EXPECT_FALSE(token.patientID().has_value());

  EXPECT_TRUE(log.logged("Error decoding token: ")) << c.name;
  EXPECT_FALSE(anyEntryContains(log, "secret")) << c.name;
  // Neither the token nor any of its parts reaches the log.
  for (const QString& part : c.token.split('.')) {
    // Parts such as "a" or "c" in the case with four parts would be found in ordinary log text by
    // chance, so only parts of four characters or more are looked for.
    if (part.size() >= 4) {
      EXPECT_FALSE(anyEntryContains(log, part)) << c.name << ": " << part.toStdString();
    }
  }
}

// The cases follow the order of decoding: the number of parts, the encoding, UTF-8, JSON, and last
// good JSON that is not an object. The text for one more than a multiple of four has 13
// characters, 3 * 4 + 1; the single character left over carries 6 bits, too few for a byte.
INSTANTIATE_TEST_SUITE_P(
    Decoding, MalformedTokenTest,
    ::testing::Values(MalformedCase{"two parts", "eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjEwfQ"},
                      MalformedCase{"four parts", "a.eyJleHAiOjEwfQ.c.d"}, MalformedCase{"no dots", "eyJleHAiOjEwfQ"},
                      MalformedCase{"standard base64 alphabet", tokenWithPart("eyJzdWIiOiI+Pz8/In0")},
                      MalformedCase{"not base64 at all", tokenWithPart("!!!!secret!!!!")},
                      MalformedCase{"length one more than a multiple of four", tokenWithPart("eyJhIjoxfQxyz")},
                      MalformedCase{"empty payload", tokenWithPart("")},
                      MalformedCase{"bad UTF-8", tokenWithPayload(QByteArray("{\"name\":\"\xC3\x28secretname\"}"))},
                      MalformedCase{"not JSON", tokenWithPayload("{\"claims\": {\"userName\": \"secretuser\"")},
                      MalformedCase{"JSON array", tokenWithPayload("[1,2,3]")},
                      MalformedCase{"JSON text", tokenWithPayload("\"secretpayloadtext\"")},
                      MalformedCase{"JSON number", tokenWithPayload("1700000000")}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "no dots" becomes "no_dots".
      std::string name = info.param.name;
      // The cast inside matters: isalnum is undefined for a negative value, which a plain char can
      // have.
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(OAuthTokenTest, EmptyTokenHasNothingAndLogsNothing) {
  // No value at all is the normal state when signed out. It gives the same answers as a broken
  // token, but it is not an error and must not fill the log.
  OAuthToken token(OAuthTokenType::refreshToken);
  LogCapture log;
  EXPECT_TRUE(token.tokenValues().empty());
  EXPECT_TRUE(token.claims().empty());
  EXPECT_FALSE(token.expiration());
  EXPECT_FALSE(token.isExpired());
  EXPECT_FALSE(token.isValid());
  EXPECT_FALSE(token.patientID());
  EXPECT_TRUE(log.entries.isEmpty());
}

TEST(OAuthTokenTest, PadsPayloadToAMultipleOfFour) {
  // {"a":1} encodes to 10 characters and needs "=="; {"ab":12} to 12 and needs none.
  const QByteArray ten = base64Url(R"({"a":1})");
  const QByteArray twelve = base64Url(R"({"ab":12})");
  // Pins the lengths the test rests on. {"a":1} has 7 bytes, or 56 bits, which take 10 characters
  // of 6 bits and need two more to reach 12. {"ab":12} has 9 bytes, or 72 bits, which fill 12
  // characters exactly.
  ASSERT_EQ(ten.size(), 10);
  ASSERT_EQ(twelve.size(), 12);
  LogCapture log;
  EXPECT_EQ(OAuthToken(OAuthTokenType::bearerToken, tokenWithPart(ten)).tokenValues(), Json::parse(R"({"a":1})"));
  EXPECT_EQ(OAuthToken(OAuthTokenType::bearerToken, tokenWithPart(twelve)).tokenValues(), Json::parse(R"({"ab":12})"));
  // A decoding error would be logged, so an empty log shows that both lengths were read without
  // trouble.
  EXPECT_TRUE(log.entries.isEmpty());
}

TEST(OAuthTokenTest, DecodesNonAsciiClaims) {
  const Json payload = {{"claims", {{"name", "Zoë Núñez"}, {"userName", "zoe"}}}};
  OAuthToken token(OAuthTokenType::bearerToken, tokenWithJson(payload));
  EXPECT_EQ(token.claims()["name"].get<std::string>(), "Zoë Núñez");
  EXPECT_EQ(token.tokenValues(), payload);
  // The payload has no exp, and a token without one counts as valid.
  EXPECT_TRUE(token.isValid());
}

TEST(OAuthTokenTest, ClaimsThatAreNotAnObjectAreEmptyAndLogged) {
  // The payload itself is a good object; only the value of "claims" has the wrong type.
  OAuthToken token(OAuthTokenType::bearerToken, tokenWithJson({{"claims", "patient-7"}}));
  LogCapture log;
  EXPECT_TRUE(token.claims().empty());
  EXPECT_TRUE(log.logged("Error decoding token: "));
  // The message must not quote the value it complains about, as claims can identify a patient.
  EXPECT_FALSE(anyEntryContains(log, "patient-7"));
}

TEST(OAuthTokenTest, MissingClaimsAreEmptyWithoutLogging) {
  OAuthToken token(OAuthTokenType::bearerToken, tokenWithJson({{"sub", "x"}}));
  LogCapture log;
  // A token without claims is ordinary, unlike one whose claims have the wrong type, so the result
  // is the same but nothing is logged.
  EXPECT_TRUE(token.claims().empty());
  EXPECT_TRUE(log.entries.isEmpty());
}

// ---- Expiry ----

struct ExpiryCase {
  const char* name;
  Json payload;
  bool hasExpiration;
  bool expired;
  // Not simply the opposite of expired. A token without exp is valid, while one whose exp cannot
  // be read is neither expired nor valid.
  bool valid;
  bool logsError;
};
PRINTS_CASE_NAME(ExpiryCase)

class ExpiryTest : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(ExpiryTest, ReadsExpiry) {
  const ExpiryCase& c = GetParam();
  OAuthToken token(OAuthTokenType::bearerToken, tokenWithJson(c.payload));
  // Starts after the token has been built, so the error expected in some cases has to come from
  // the readings below.
  LogCapture log;
  EXPECT_EQ(token.expiration().has_value(), c.hasExpiration) << c.name;
  EXPECT_EQ(token.isExpired(), c.expired) << c.name;
  EXPECT_EQ(token.isValid(), c.valid) << c.name;
  EXPECT_EQ(log.logged("Error decoding token: "), c.logsError) << c.name;
}

// The times are worked out before the tests run, so the case in the future has an hour to spare. 0
// and -86400 are real times, the epoch and the day before it. The largest qint64 overflows once it
// is turned into milliseconds, and the largest quint64 would become -1, a moment in 1969, if it
// were simply cast.
INSTANTIATE_TEST_SUITE_P(
    Expiry, ExpiryTest,
    ::testing::Values(
        ExpiryCase{"no exp", {{"claims", Json::object()}}, false, false, true, false},
        ExpiryCase{"one second ago", {{"exp", nowSeconds() - 1}}, true, true, false, false},
        ExpiryCase{"in an hour", {{"exp", nowSeconds() + 3600}}, true, false, true, false},
        ExpiryCase{"long ago", {{"exp", 0}}, true, true, false, false},
        ExpiryCase{"before 1970", {{"exp", -86400}}, true, true, false, false},
        ExpiryCase{"float in an hour", {{"exp", nowSeconds() + 3600.5}}, true, false, true, false},
        ExpiryCase{"float a minute ago", {{"exp", nowSeconds() - 60.25}}, true, true, false, false},
        ExpiryCase{"text", {{"exp", std::to_string(nowSeconds() + 3600)}}, false, false, false, true},
        ExpiryCase{"boolean", {{"exp", true}}, false, false, false, true},
        ExpiryCase{"null", {{"exp", nullptr}}, false, false, false, true},
        ExpiryCase{"beyond any date", {{"exp", 1e300}}, false, false, false, true},
        ExpiryCase{"huge integer", {{"exp", std::numeric_limits<qint64>::max()}}, false, false, false, true},
        ExpiryCase{"huge unsigned", {{"exp", std::numeric_limits<quint64>::max()}}, false, false, false, true}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(OAuthTokenTest, ExpirationIsTheLocalTimeOfExp) {
  OAuthToken whole(OAuthTokenType::bearerToken, tokenWithJson({{"exp", 1741217400}}));
  ASSERT_TRUE(whole.expiration());
  // exp counts seconds and QDateTime milliseconds, so the value is multiplied by 1000.
  EXPECT_EQ(whole.expiration()->toMSecsSinceEpoch(), 1741217400000LL);
  // Local time affects only how the moment is shown; the moment checked above stays the same.
  EXPECT_EQ(whole.expiration()->timeSpec(), Qt::LocalTime);

  // The fraction is kept: 0.25 seconds are 250 milliseconds. A double holds .25 exactly, so the
  // result can be compared for equality.
  OAuthToken fraction(OAuthTokenType::bearerToken, tokenWithJson({{"exp", 1741217400.25}}));
  ASSERT_TRUE(fraction.expiration());
  EXPECT_EQ(fraction.expiration()->toMSecsSinceEpoch(), 1741217400250LL);
}

// ---- Patient id ----

struct PatientIdCase {
  const char* name;
  Json claims;
  // No value means that patientID() must give none.
  std::optional<QString> expected;
};
PRINTS_CASE_NAME(PatientIdCase)

class PatientIdTest : public ::testing::TestWithParam<PatientIdCase> {};

TEST_P(PatientIdTest, TakesTheFirstKeyPresent) {
  const PatientIdCase& c = GetParam();
  // Uses the refresh kind, while most tests above use the bearer kind: the claims are read in the
  // same way for both.
  OAuthToken token(OAuthTokenType::refreshToken, tokenWithJson({{"claims", c.claims}}));
  EXPECT_EQ(token.patientID(), c.expected) << c.name;
}

// The keys are tried in the order patientId, patient_id, patientID, and the first one present
// decides. A null patientId therefore gives no id, although patient_id holds "p-2". A number is
// given as its text, and an object gives none.
INSTANTIATE_TEST_SUITE_P(
    PatientId, PatientIdTest,
    ::testing::Values(
        PatientIdCase{"patientId", {{"patientId", "p-1"}}, QString("p-1")},
        PatientIdCase{"patient_id before patientID", {{"patientID", "p-3"}, {"patient_id", "p-2"}}, QString("p-2")},
        PatientIdCase{"patientID alone", {{"patientID", "p-3"}}, QString("p-3")},
        PatientIdCase{"patientId null hides the others", {{"patientId", nullptr}, {"patient_id", "p-2"}}, std::nullopt},
        PatientIdCase{"none of the keys", {{"userName", "u"}}, std::nullopt},
        PatientIdCase{"a number", {{"patientId", 12345}}, QString("12345")},
        PatientIdCase{"an object", {{"patientId", {{"id", "p"}}}}, std::nullopt}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(OAuthTokenTest, KindsAndKeys) {
  EXPECT_EQ(toString(OAuthTokenType::bearerToken), "OAuthTokenType.bearerToken");
  EXPECT_EQ(toString(OAuthTokenType::refreshToken), "OAuthTokenType.refreshToken");
  // These are the names of the keychain entries. With a changed name, tokens that are already
  // stored would no longer be found.
  EXPECT_EQ(OAuthToken(OAuthTokenType::bearerToken).storageKey(), "token");
  EXPECT_EQ(OAuthToken(OAuthTokenType::refreshToken).storageKey(), "refreshToken");
}

// ---- Keychain entries ----

class TokenStorageTest : public ::testing::Test {
 protected:
  // Each test gets a new platform, so nothing stored by one test is seen by the next.
  void SetUp() override { platform = testing::installFakePlatform(); }
  std::shared_ptr<testing::FakePlatform> platform;
  // The two tokens have the same claims but expire at different times, so their texts differ and a
  // mix-up of the two would be noticed.
  const QString bearer = tokenWithJson({{"exp", nowSeconds() + 3600}, {"claims", {{"patientId", "p-1"}}}});
  const QString refresh = tokenWithJson({{"exp", nowSeconds() + 7200}, {"claims", {{"patientId", "p-1"}}}});
};

TEST_F(TokenStorageTest, StoresLoadsAndClearsUnderTheKindsKey) {
  OAuthToken saved(OAuthTokenType::refreshToken, refresh);
  run(saved.saveStoredToken());
  EXPECT_EQ(platform->secrets.value("refreshToken"), refresh);
  // Saving one kind must leave the other kind's entry alone.
  EXPECT_FALSE(platform->secrets.contains("token"));

  OAuthToken loaded(OAuthTokenType::refreshToken);
  run(loaded.loadStoredToken());
  EXPECT_EQ(loaded.value, refresh);

  run(loaded.clearStoredToken());
  // Clearing empties the object in memory as well as the keychain entry checked next.
  EXPECT_FALSE(loaded.value);
  EXPECT_FALSE(platform->secrets.contains("refreshToken"));

  // Starts with a value on purpose: loading must replace it with nothing and not keep what was
  // there.
  OAuthToken nothing(OAuthTokenType::bearerToken, bearer);
  run(nothing.loadStoredToken());
  EXPECT_FALSE(nothing.value) << "nothing stored gives no value";
}

TEST_F(TokenStorageTest, AnEmptyTokenCannotBeStored) {
  OAuthToken empty(OAuthTokenType::bearerToken);
  // Saving without a value is a mistake of the caller, so it throws, and the keychain stays
  // untouched.
  EXPECT_THROW(run(empty.saveStoredToken()), std::logic_error);
  EXPECT_TRUE(platform->secrets.isEmpty());
}

TEST_F(TokenStorageTest, UnavailableKeychainNeverFallsBackAndNeverLogsTheToken) {
  platform->secureStorageFails = true;
  LogCapture log;

  OAuthToken token(OAuthTokenType::bearerToken, bearer);
  // Only saving reports the failure to its caller. Loading and clearing below log it and leave the
  // token empty, so starting up or signing out does not fail because of the keychain.
  EXPECT_THROW(run(token.saveStoredToken()), std::exception);
  EXPECT_TRUE(log.logged("Error storing token \"token\""));

  // Has a value before the failed load, so the check shows that the old value is dropped.
  OAuthToken loaded(OAuthTokenType::bearerToken, bearer);
  EXPECT_NO_THROW(run(loaded.loadStoredToken()));
  EXPECT_FALSE(loaded.value) << "an unreadable keychain leaves the token empty";
  EXPECT_TRUE(log.logged("Error loading token \"token\""));

  OAuthToken cleared(OAuthTokenType::bearerToken, bearer);
  EXPECT_NO_THROW(run(cleared.clearStoredToken()));
  EXPECT_FALSE(cleared.value);
  EXPECT_TRUE(log.logged("Error clearing token \"token\""));

  EXPECT_TRUE(platform->secrets.isEmpty());
  EXPECT_TRUE(platform->preferences.isEmpty()) << "no plain-text copy anywhere";
  EXPECT_FALSE(anyEntryContains(log, bearer));
  // The middle part carries the claims and can be read by itself, so it is looked for on its own
  // too.
  EXPECT_FALSE(anyEntryContains(log, bearer.split('.')[1]));
}

// ---- The web context's pair ----

class TokenPairTest : public TokenStorageTest {
 protected:
  void SetUp() override {
    // Must come first: it installs the new fake platform for this test.
    TokenStorageTest::SetUp();
    // The web context is shared by the tests, so its package info and both tokens are set again
    // for each one. Version "1.0.0" and build "7" make the stored text "1.0.0+7".
    webContext().setPackageInfo(PackageInfo{"Corvane", "1.0.0", "7"});
    webContext().accessToken = OAuthToken(OAuthTokenType::bearerToken, bearer);
    webContext().refreshToken = OAuthToken(OAuthTokenType::refreshToken, refresh);
  }
};

TEST_F(TokenPairTest, SavesBothTokensAndTheVersion) {
  run(webContext().saveTokensToPreferences());
  EXPECT_EQ(platform->secrets.value("token"), bearer);
  EXPECT_EQ(platform->secrets.value("refreshToken"), refresh);
  EXPECT_EQ(platform->preferences.value("app_version").toString(), "1.0.0+7");
}

// The version is written last. If that step fails, both tokens are stored without a version, and
// the next load treats a missing version as a change and clears them.
TEST_F(TokenPairTest, SavingWithoutPackageInfoFailsAfterBothTokensAreStored) {
  webContext().setPackageInfo(std::nullopt);
  try {
    run(webContext().saveTokensToPreferences());
    // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
    FAIL() << "expected a failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Package info not loaded");
  }
  EXPECT_EQ(platform->secrets.value("token"), bearer);
  EXPECT_EQ(platform->secrets.value("refreshToken"), refresh);
  EXPECT_FALSE(platform->preferences.contains("app_version"));
}

TEST_F(TokenPairTest, UnavailableKeychainLeavesTheAppSignedOut) {
  platform->secureStorageFails = true;
  LogCapture log;
  EXPECT_THROW(run(webContext().saveTokensToPreferences()), std::exception);
  // A failed save also empties the tokens in memory, though they were good. The app is then signed
  // out at once and does not go on with a pair that would be gone at the next start.
  EXPECT_FALSE(webContext().accessToken.value);
  EXPECT_FALSE(webContext().refreshToken.value);
  EXPECT_TRUE(platform->secrets.isEmpty());
  EXPECT_FALSE(platform->preferences.contains("app_version"));
  EXPECT_TRUE(log.logged("Error storing token"));
  EXPECT_FALSE(anyEntryContains(log, bearer));
  EXPECT_FALSE(anyEntryContains(log, refresh));
}

TEST_F(TokenPairTest, ClearEmptiesBothInMemoryAndInTheKeychain) {
  // Puts entries into the keychain first, so that there is something to clear.
  run(webContext().saveTokensToPreferences());
  run(webContext().clearTokensFromPreferences());
  EXPECT_FALSE(webContext().accessToken.value);
  EXPECT_FALSE(webContext().refreshToken.value);
  EXPECT_FALSE(platform->secrets.contains("token"));
  EXPECT_FALSE(platform->secrets.contains("refreshToken"));
}

struct VersionCase {
  const char* name;
  std::optional<QString> storedVersion;
  bool keepsPair;
  const char* printed;  // nullptr: nothing printed
};
PRINTS_CASE_NAME(VersionCase)

class VersionRuleTest : public TokenPairTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionRuleTest, LoadingAppliesTheVersionRule) {
  // The parameter comes through WithParamInterface, because the fixture already inherits Test by
  // way of TokenPairTest.
  const VersionCase& c = GetParam();
  // Written straight to the fake keychain and not through the web context, which would store the
  // current version along with the tokens.
  platform->secrets.insert("token", bearer);
  platform->secrets.insert("refreshToken", refresh);
  // The host entry holds the current address in each case, so the stored version is the only thing
  // that differs between them.
  platform->secrets.insert("token_api_host", webContext().environment().apiBaseUrl());
  if (c.storedVersion) platform->preferences.insert("app_version", *c.storedVersion);
  // Both tokens start empty, so a value found after loading must have come from the keychain.
  webContext().accessToken = OAuthToken(OAuthTokenType::bearerToken);
  webContext().refreshToken = OAuthToken(OAuthTokenType::refreshToken);
  LogCapture log;

  run(webContext().loadTokensFromPreferences());

  // The current version is stored whether the pair is kept or cleared. Otherwise the next start
  // would see the same change and clear the tokens once more.
  EXPECT_EQ(platform->preferences.value("app_version").toString(), "1.0.0+7") << c.name;
  if (c.keepsPair) {
    EXPECT_EQ(webContext().accessToken.value, bearer);
    EXPECT_EQ(webContext().refreshToken.value, refresh);
    EXPECT_TRUE(log.printed.isEmpty());
  } else {
    EXPECT_FALSE(webContext().accessToken.value);
    EXPECT_FALSE(webContext().refreshToken.value);
    EXPECT_FALSE(platform->secrets.contains("token"));
    EXPECT_FALSE(platform->secrets.contains("refreshToken"));
    // Compares the whole list, so one change of version must print one line and no more.
    EXPECT_EQ(log.printed, QStringList{c.printed});
  }
}

// The version and the build both count: "1.0.0+6" and "0.9.0+7" each differ from "1.0.0+7" in one
// of them, and each clears the pair. A missing version is printed as null.
INSTANTIATE_TEST_SUITE_P(Versions, VersionRuleTest,
                         ::testing::Values(VersionCase{"same", QString("1.0.0+7"), true, nullptr},
                                           VersionCase{"nothing stored", std::nullopt, false,
                                                       "App version changed from null to 1.0.0+7 - clearing tokens"},
                                           VersionCase{"new build", QString("1.0.0+6"), false,
                                                       "App version changed from 1.0.0+6 to 1.0.0+7 - clearing tokens"},
                                           VersionCase{
                                               "new version", QString("0.9.0+7"), false,
                                               "App version changed from 0.9.0+7 to 1.0.0+7 - clearing tokens"}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(TokenPairTest, TheVersionRuleNeedsPackageInfo) {
  // Without package info there is no current version to compare with, so loading fails and does
  // not guess whether the stored tokens may be kept.
  webContext().setPackageInfo(std::nullopt);
  try {
    run(webContext().loadTokensFromPreferences());
    FAIL() << "expected a failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Package info not loaded");
  }
}

TEST_F(TokenPairTest, UnreadableKeychainLoadsASignedOutPair) {
  // The stored version matches the current one, so the version rule cannot be what empties the
  // pair.
  platform->preferences.insert("app_version", "1.0.0+7");
  platform->secureStorageFails = true;
  LogCapture log;
  // Loading does not pass the keychain's failure on; the caller finds a pair without values, as if
  // nobody had signed in.
  EXPECT_NO_THROW(run(webContext().loadTokensFromPreferences()));
  EXPECT_FALSE(webContext().accessToken.value);
  EXPECT_FALSE(webContext().refreshToken.value);
}

}  // namespace
}  // namespace corvane
