#pragma once

#include "utilities/color-theme.h"

#include <QCoroTask>

#include <optional>

namespace corvane {

// The app's own preferences, kept by the web context for the life of the process.
class AppPreferences {
 public:
  // Reads "theme" from the asynchronous preference store: nothing stored gives the
  // light theme; a text naming neither theme is logged and also gives light. The
  // preferences must outlive the call (see storedTheme()).
  QCoro::Task<void> load();
  // The stored theme as load() reads it, for a caller that may go while it is read.
  static QCoro::Task<ColorTheme> storedTheme();

  // The theme; before load() it takes the active colour theme (dark when unset),
  // keeps it and logs "Theme not loaded, using default: ...".
  ColorTheme theme();
  // Sets the theme and the active colour theme with it.
  void setTheme(ColorTheme theme);

 private:
  std::optional<ColorTheme> theme_;
};

}  // namespace corvane
