/*
 * Answers the app's platform calls: each register function installs one handler on a channel. A
 * handler is a coroutine that picks its action by method name, reads its arguments from a map, and
 * either returns a QVariant or throws a PlatformException whose first argument is an error code.
 * Secure storage waits for keychain jobs; the other handlers run to their end without suspending.
 * Only preferences keep state between calls, in a store that is loaded on the first call and
 * written back after each change.
 */
#include "native-plugins.h"

#include "utilities/app-log.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <qt6keychain/keychain.h>

#ifndef CORVANE_VERSION
#define CORVANE_VERSION "0.0.0"
#endif
#ifndef CORVANE_BUILD_NUMBER
#define CORVANE_BUILD_NUMBER "0"
#endif

namespace corvane::plugins {

namespace {

// A plug-in that has no use in the app on this platform: it registers, and every
// call fails clearly.
void registerNotImplemented(PluginRegistrar registrar, const QString& channel) {
  const QString plugin = registrar.pluginName();
  // The name is captured by value because the handler runs after this function has returned.
  registrar.setMethodCallHandler(channel, [plugin](QString method, QVariantMap) -> QCoro::Task<QVariant> {
    throw PlatformException("not-implemented", "The " + plugin + " plug-in does not implement " + method);
    // Not reached, but a co_return in the body is what makes this lambda a coroutine; without it
    // the throw would not be delivered through the returned task.
    co_return QVariant();
  });
}

// Suspends the calling handler until the job has finished. Auto-deletion is turned off because
// callers own the job through a unique_ptr and still read its error and text afterwards; leaving
// it on would delete the job twice.
QCoro::Task<void> runJob(QKeychain::Job* job) {
  job->setAutoDelete(false);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
}

// Where an unreadable preference file is kept: its path + ".unreadable-" + a time stamp.
QString unreadablePreferencesPath(const QString& path) {
  const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
  QString candidate = path + ".unreadable-" + stamp;
  // The stamp is only precise to the second, so a name already taken gets "-2", then "-3" and so
  // on. A free name matters because QFile::rename refuses to replace an existing file.
  for (int n = 2; QFile::exists(candidate); ++n) candidate = path + ".unreadable-" + stamp + "-" + QString::number(n);
  return candidate;
}

}  // namespace

// Write, read and delete must all use this same service name; changing it makes entries stored
// earlier impossible to find.
QString keychainService() { return QStringLiteral("corvane"); }

// The directory depends on the organization and application names, so they must be set before the
// first call. On Linux, with both set to "Corvane", the path ends in
// Corvane/Corvane/preferences.json.
QString preferencesFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/preferences.json";
}

// An allow-list compared in lower case: "HTTPS" passes, while "file" and the empty scheme of a
// relative URL do not.
bool isLaunchableScheme(const QString& scheme) {
  const QString s = scheme.toLower();
  return s == "http" || s == "https" || s == "mailto" || s == "tel";
}

void registerAudioSession(PluginRegistrar r) { registerNotImplemented(r, "corvane/audio_session"); }
void registerAudioPlayer(PluginRegistrar r) { registerNotImplemented(r, "corvane/audio_player"); }
void registerSqlite(PluginRegistrar r) { registerNotImplemented(r, "corvane/sqlite"); }
void registerVideoPlayer(PluginRegistrar r) { registerNotImplemented(r, "corvane/video_player"); }
void registerKeepAwake(PluginRegistrar r) { registerNotImplemented(r, "corvane/keep_awake"); }
void registerWebView(PluginRegistrar r) { registerNotImplemented(r, "corvane/web_view"); }

void registerSecureStorage(PluginRegistrar registrar) {
  registrar.setMethodCallHandler(
      channels::secureStorage, [](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
        const QString key = args.value("key").toString();
        // Checked before the method name, so an unknown method called without a key reports
        // bad-arguments rather than not-implemented.
        if (key.isEmpty()) throw PlatformException("bad-arguments", "A key is required");
        if (method == "write") {
          auto job = std::make_unique<QKeychain::WritePasswordJob>(keychainService());
          // With no keychain available the job fails, and the caller gets "unavailable", instead
          // of the secret being kept in plain text. The read and delete jobs set the same rule.
          job->setInsecureFallback(false);
          job->setKey(key);
          job->setTextData(args.value("value").toString());
          co_await runJob(job.get());
          if (job->error() != QKeychain::NoError) throw PlatformException("unavailable", job->errorString());
          co_return true;
        }
        if (method == "read") {
          auto job = std::make_unique<QKeychain::ReadPasswordJob>(keychainService());
          job->setInsecureFallback(false);
          job->setKey(key);
          co_await runJob(job.get());
          // A missing entry is a normal result, returned as an invalid QVariant, so callers can
          // tell it from a keychain that failed.
          if (job->error() == QKeychain::EntryNotFound) co_return QVariant();
          if (job->error() != QKeychain::NoError) throw PlatformException("unavailable", job->errorString());
          co_return job->textData();
        }
        if (method == "delete") {
          auto job = std::make_unique<QKeychain::DeletePasswordJob>(keychainService());
          job->setInsecureFallback(false);
          job->setKey(key);
          co_await runJob(job.get());
          // Deleting an absent key counts as success, so a repeated delete also returns true.
          if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
            throw PlatformException("unavailable", job->errorString());
          }
          co_return true;
        }
        throw PlatformException("not-implemented", "secure storage has no method " + method);
      });
}

void registerLocalAuth(PluginRegistrar registrar) {
  // This platform has no biometric hardware layer: the device cannot check biometrics.
  registrar.setMethodCallHandler(channels::localAuth, [](QString method, QVariantMap) -> QCoro::Task<QVariant> {
    // The queries answer "no" rather than throw, so a caller can ask first; only an actual attempt
    // to authenticate raises NotAvailable.
    if (method == "isDeviceSupported" || method == "canCheckBiometrics") co_return false;
    if (method == "getAvailableBiometrics") co_return QStringList();
    if (method == "authenticate") {
      throw PlatformException("NotAvailable", "Biometric authentication is not available on this device");
    }
    throw PlatformException("not-implemented", "local authentication has no method " + method);
  });
}

void registerPackageInfo(PluginRegistrar registrar) {
  registrar.setMethodCallHandler(channels::packageInfo, [](QString method, QVariantMap) -> QCoro::Task<QVariant> {
    if (method != "getAll") throw PlatformException("not-implemented", "package information has no method " + method);
    co_return QVariantMap{{QStringLiteral("appName"), "Corvane"},
                          {QStringLiteral("packageName"), "health.corvane.app"},
                          {QStringLiteral("version"), CORVANE_VERSION},
                          {QStringLiteral("buildNumber"), CORVANE_BUILD_NUMBER}};
  });
}

void registerPathProvider(PluginRegistrar registrar) {
  registrar.setMethodCallHandler(channels::pathProvider, [](QString method, QVariantMap) -> QCoro::Task<QVariant> {
    if (method != "getApplicationDocumentsDirectory") {
      throw PlatformException("not-implemented", "path provider has no method " + method);
    }
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/documents";
    // Creates missing parent directories too, and leaves an existing directory as it is.
    QDir().mkpath(path);
    co_return path;
  });
}

void registerPreferences(PluginRegistrar registrar) {
  struct Store {
    QVariantMap values;
    bool loaded = false;
    bool readOnly = false;  // an unreadable file that could not be opened or moved aside
    void load() {
      if (loaded) return;
      // Set before any reading, so a failed load is not retried and later calls cannot replace
      // changes held in memory.
      loaded = true;
      const QString path = preferencesFilePath();
      QFile file(path);
      // No file yet means empty, writable preferences; the first save creates it.
      if (!file.exists()) return;
      if (!file.open(QIODevice::ReadOnly)) {
        clog.error("The preferences file " + path + " cannot be opened (" + file.errorString() +
                   "); it is left as it is and preferences are kept in memory only this session");
        readOnly = true;
        return;
      }
      QJsonParseError error;
      const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
      // Closed before the rename below, since some platforms refuse to rename an open file.
      file.close();
      // Valid JSON is not enough: a file holding [1] parses without error but is set aside as "not
      // a JSON object".
      if (error.error == QJsonParseError::NoError && document.isObject()) {
        values = document.object().toVariantMap();
        return;
      }
      // Unreadable: keep it aside rather than overwrite it with the next write.
      const QString kept = unreadablePreferencesPath(path);
      // After a successful move the path is free and readOnly stays false, so the next save starts
      // a new file there.
      const bool moved = QFile::rename(path, kept);
      const QString why = error.error != QJsonParseError::NoError
                              ? QString("%1 at offset %2").arg(error.errorString()).arg(error.offset)
                              : QStringLiteral("not a JSON object");
      if (!moved) {
        clog.error("The preferences file " + path + " cannot be read (" + why +
                   ") and cannot be moved aside; it is left as it is and preferences are kept in memory only"
                   " this session");
        readOnly = true;
        return;
      }
      clog.error("The preferences file could not be read (" + why + "); kept as " + kept +
                 ", starting with empty preferences");
    }
    void save() {
      // Never overwrite a file that could not be read: the change stays in memory only.
      if (readOnly) {
        throw PlatformException("io-error", "The preferences file " + preferencesFilePath() +
                                                " could not be read and is left as it is; the change is not stored");
      }
      QDir().mkpath(QFileInfo(preferencesFilePath()).absolutePath());
      // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
      // save leaves the previous preferences intact. It does not create directories, hence the
      // mkpath first.
      QSaveFile file(preferencesFilePath());
      if (!file.open(QIODevice::WriteOnly)) throw PlatformException("io-error", file.errorString());
      file.write(QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Indented));
      // Also reports an earlier failed write, which is why the result of write is not checked
      // separately.
      if (!file.commit()) throw PlatformException("io-error", file.errorString());
    }
  };
  // Shared ownership keeps the store alive inside the handler after this function returns, so all
  // calls see the same values.
  auto store = std::make_shared<Store>();
  registrar.setMethodCallHandler(channels::preferences,
                                 [store](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
                                   // Does its work on the first call only, and must come before
                                   // any access: a set on an unloaded store would save a file
                                   // holding just that one key.
                                   store->load();
                                   const QString key = args.value("key").toString();
                                   if (method == "getAll") co_return store->values;
                                   // An unknown key gives an invalid QVariant, not an error.
                                   if (method == "get") co_return store->values.value(key);
                                   if (method == "set") {
                                     store->values.insert(key, args.value("value"));
                                     store->save();
                                     co_return true;
                                   }
                                   if (method == "remove") {
                                     store->values.remove(key);
                                     store->save();
                                     co_return true;
                                   }
                                   throw PlatformException("not-implemented", "preferences have no method " + method);
                                 });
}

void registerUrlLauncher(PluginRegistrar registrar) {
  registrar.setMethodCallHandler(channels::urlLauncher, [](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
    const QUrl url(args.value("url").toString());
    const bool allowed = url.isValid() && isLaunchableScheme(url.scheme());
    if (method == "canLaunch") co_return allowed;
    // A refused URL returns false without reaching the desktop service; otherwise the result is
    // whether the service accepted the request.
    if (method == "launch") co_return allowed&& QDesktopServices::openUrl(url);
    throw PlatformException("not-implemented", "URL launcher has no method " + method);
  });
}

}  // namespace corvane::plugins
