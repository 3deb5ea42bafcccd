#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace corvane {

// A failed platform call: a code ("not-implemented", "unavailable", ...) and a message.
class PlatformException : public std::runtime_error {
 public:
  PlatformException(QString code, const QString& message)
      : std::runtime_error((code + ": " + message).toStdString()), code_(std::move(code)), message_(message) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  QString code_;
  QString message_;
};

// Answers the calls of one channel with plain values.
using MethodCallHandler = std::function<QCoro::Task<QVariant>(QString method, QVariantMap arguments)>;

class PluginRegistry;

// What a plug-in receives when it registers: it names the channels it answers.
class PluginRegistrar {
 public:
  PluginRegistrar(PluginRegistry* registry, QString pluginName)
      : registry_(registry), pluginName_(std::move(pluginName)) {}
  const QString& pluginName() const { return pluginName_; }
  void setMethodCallHandler(const QString& channel, MethodCallHandler handler);

 private:
  PluginRegistry* registry_;
  QString pluginName_;
};

// The one table of platform channels. The host registers its plug-ins here; the
// app's facades (lib/platform) call through it.
class PluginRegistry {
 public:
  static PluginRegistry& instance();

  PluginRegistrar registrarForPlugin(const QString& pluginName);
  void setHandler(const QString& channel, MethodCallHandler handler);
  bool hasChannel(const QString& channel) const;
  QStringList registeredPlugins() const { return plugins_; }

  // Sends a call; fails with PlatformException("unavailable") when no plug-in answers the channel.
  QCoro::Task<QVariant> invokeMethod(QString channel, QString method, QVariantMap arguments = {});

  // Forgets every plug-in (tests install their own).
  void clear();

 private:
  friend class PluginRegistrar;
  QStringList plugins_;
  QHash<QString, MethodCallHandler> handlers_;
};

// The names of the channels the app calls.
namespace channels {
inline const QString secureStorage = "corvane/secure_storage";
inline const QString preferences = "corvane/preferences";
inline const QString localAuth = "corvane/local_auth";
inline const QString packageInfo = "corvane/package_info";
inline const QString pathProvider = "corvane/path_provider";
inline const QString urlLauncher = "corvane/url_launcher";
}  // namespace channels

}  // namespace corvane

namespace corvane {
// Starts a platform call. (Build the call in its own statement and co_await the
// task in the next: GCC 12 cannot keep array temporaries across a co_await.)
inline QCoro::Task<QVariant> platformCall(const QString& channel, const char* method, QVariantMap arguments = {}) {
  return PluginRegistry::instance().invokeMethod(channel, QString::fromLatin1(method), std::move(arguments));
}
}  // namespace corvane
