// The token pair in the real keychain (Secret Service through QtKeychain). Run by
// run-with-keyring.sh, which gives it a private session bus and a fresh keyring.
#include "platform/plugin-registry.h"
#include "plugins/native-plugins.h"
#include "test-helpers.h"
#include "session/oauth-token.h"

#include <QDateTime>
#include <QUuid>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::run;

// Three separate OAuthToken objects save, load and check the same entry, so a match can only come
// from the keychain and not from a value still held by the object that saved it. The last one
// shows that clearStoredToken removes the entry and not just the value in the object it is called
// on.
TEST(RealKeychainTest, StoresLoadsAndClearsAToken) {
  if (qEnvironmentVariable("CORVANE_PRIVATE_KEYRING") != "1") {
    GTEST_SKIP() << "runs only inside run-with-keyring.sh (never against a user's own keychain)";
  }
  auto& registry = PluginRegistry::instance();
  registry.clear();
  plugins::registerSecureStorage(registry.registrarForPlugin("SecureStoragePlugin"));

  // The expiry lies 3600 seconds ahead, so isValid can hold for the loaded token. The random
  // patientId makes the value differ from run to run, so an entry left by an earlier run cannot
  // pass for this one.
  const QByteArray payload = QByteArray("{\"exp\":") + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600) +
                             ",\"claims\":{\"patientId\":\"" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) +
                             "\"}}";
  const QString value =
      "eyJhbGciOiJIUzI1NiJ9." +
      QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
      ".c2lnbmF0dXJl";

  OAuthToken stored(OAuthTokenType::refreshToken, value);
  run(stored.saveStoredToken());

  OAuthToken loaded(OAuthTokenType::refreshToken);
  run(loaded.loadStoredToken());
  EXPECT_EQ(loaded.value, value);
  EXPECT_TRUE(loaded.isValid());

  OAuthToken otherKind(OAuthTokenType::bearerToken);
  run(otherKind.loadStoredToken());
  EXPECT_FALSE(otherKind.value) << "the bearer token has its own entry";

  run(loaded.clearStoredToken());
  EXPECT_FALSE(loaded.value);
  OAuthToken again(OAuthTokenType::refreshToken);
  run(again.loadStoredToken());
  EXPECT_FALSE(again.value) << "cleared from the keychain";
}

}  // namespace
}  // namespace corvane
