#pragma once

namespace corvane {
class PluginRegistry;

// Registers the host's twelve platform plug-ins, in their fixed order.
void registerNativePlugins(PluginRegistry& registry);
}  // namespace corvane
