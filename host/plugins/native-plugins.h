#pragma once

#include "platform/plugin-registry.h"

#include <QString>

namespace corvane::plugins {

// Registration entries of the host's platform plug-ins.
void registerAudioSession(PluginRegistrar registrar);
void registerSecureStorage(PluginRegistrar registrar);
void registerAudioPlayer(PluginRegistrar registrar);
void registerLocalAuth(PluginRegistrar registrar);
void registerPackageInfo(PluginRegistrar registrar);
void registerPathProvider(PluginRegistrar registrar);
void registerPreferences(PluginRegistrar registrar);
void registerSqlite(PluginRegistrar registrar);
void registerUrlLauncher(PluginRegistrar registrar);
void registerVideoPlayer(PluginRegistrar registrar);
void registerKeepAwake(PluginRegistrar registrar);
void registerWebView(PluginRegistrar registrar);

// The keychain service under which secrets are kept.
QString keychainService();
// The preference file (JSON, written atomically).
QString preferencesFilePath();
// The schemes the URL launcher opens.
bool isLaunchableScheme(const QString& scheme);

}  // namespace corvane::plugins
