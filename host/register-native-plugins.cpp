/*
 * Asks the registry for a registrar under each plug-in's name and passes it straight to that
 * plug-in's entry function, keeping nothing itself. The calls run in line order, and an exception
 * from one leaves the later plug-ins unregistered. A new plug-in needs a line here beside its
 * declaration.
 */
#include "register-native-plugins.h"

#include "plugins/native-plugins.h"

namespace corvane {

void registerNativePlugins(PluginRegistry& registry) {
  using namespace plugins;
  registerAudioSession(registry.registrarForPlugin("AudioSessionPlugin"));
  registerSecureStorage(registry.registrarForPlugin("SecureStoragePlugin"));
  registerAudioPlayer(registry.registrarForPlugin("AudioPlayerPlugin"));
  registerLocalAuth(registry.registrarForPlugin("LocalAuthPlugin"));
  registerPackageInfo(registry.registrarForPlugin("PackageInfoPlugin"));
  registerPathProvider(registry.registrarForPlugin("PathProviderPlugin"));
  registerPreferences(registry.registrarForPlugin("PreferencesPlugin"));
  registerSqlite(registry.registrarForPlugin("SqlitePlugin"));
  registerUrlLauncher(registry.registrarForPlugin("UrlLauncherPlugin"));
  registerVideoPlayer(registry.registrarForPlugin("VideoPlayerPlugin"));
  registerKeepAwake(registry.registrarForPlugin("KeepAwakePlugin"));
  registerWebView(registry.registrarForPlugin("WebViewPlugin"));
}

}  // namespace corvane
