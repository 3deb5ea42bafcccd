/*
 * Keeps a table from channel name to handler and forwards each call to the handler of its channel.
 * Plug-ins fill it through a PluginRegistrar, which writes into the registry that made it.
 */
#include "plugin-registry.h"

namespace corvane {

void PluginRegistrar::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
  registry_->setHandler(channel, std::move(handler));
}

PluginRegistry& PluginRegistry::instance() {
  static PluginRegistry registry;
  return registry;
}

PluginRegistrar PluginRegistry::registrarForPlugin(const QString& pluginName) {
  plugins_ << pluginName;
  return PluginRegistrar(this, pluginName);
}

void PluginRegistry::setHandler(const QString& channel, MethodCallHandler handler) {
  // A second handler for the same channel replaces the first.
  handlers_.insert(channel, std::move(handler));
}

bool PluginRegistry::hasChannel(const QString& channel) const { return handlers_.contains(channel); }

QCoro::Task<QVariant> PluginRegistry::invokeMethod(QString channel, QString method, QVariantMap arguments) {
  const auto it = handlers_.constFind(channel);
  if (it == handlers_.constEnd()) {
    // Thrown inside a coroutine, so the caller meets it when awaiting the task.
    throw PlatformException("unavailable", "No plug-in answers the channel " + channel);
  }
  // Copy the handler: a call may re-register channels while it runs.
  MethodCallHandler handler = it.value();
  co_return co_await handler(std::move(method), std::move(arguments));
}

void PluginRegistry::clear() {
  plugins_.clear();
  handlers_.clear();
}

}  // namespace corvane
