#pragma once

#include "utilities/color-theme.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace corvane {

// The app's own preferences, kept by the web context for the life of the process.
class AppPreferences {
 public:
  AppPreferences() = default;
  // A copy has a lifetime of its own (see load()).
  AppPreferences(const AppPreferences& other) : theme_(other.theme_) {}
  AppPreferences& operator=(const AppPreferences& other) {
    theme_ = other.theme_;
    return *this;
  }

  // Reads "theme" from the asynchronous preference store: nothing stored gives the
  // light theme; a text naming neither theme is logged and also gives light. Then logs
  // "App preferences loaded". Preferences that go while the store is read take
  // nothing and log nothing.
  QCoro::Task<void> load();

  // The theme; before load() it takes the active colour theme (dark when unset),
  // keeps it and logs "Theme not loaded, using default: ...".
  ColorTheme theme();
  // Sets the theme and the active colour theme with it.
  void setTheme(ColorTheme theme);

 private:
  std::optional<ColorTheme> theme_;
  // load() holds it weakly: once it has expired, these preferences have gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
