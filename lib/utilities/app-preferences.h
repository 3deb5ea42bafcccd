#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace corvane {

// The app's two palettes (see AppConfig::colors).
enum class ColorTheme { light, dark };

// "ColorTheme.light", "ColorTheme.dark" (the text the "theme" preference holds).
QString toString(ColorTheme theme);
// The theme whose text form is `text`; none for any other text.
std::optional<ColorTheme> colorThemeFromString(const QString& text);

// The process-wide colour theme. Unset until the app preferences load (or the
// sign-in screen switches it); the palette treats unset as dark.
extern std::optional<ColorTheme> activeColorTheme;
// The active theme, made dark first when it is still unset.
ColorTheme currentColorTheme();

// The app's own preferences, kept by the web context for the life of the process.
class AppPreferences {
 public:
  // Reads "theme" from the asynchronous preference store: nothing stored gives the
  // light theme; a text naming neither theme is logged and also gives light.
  QCoro::Task<void> load();

  // The theme; before load() it takes the active colour theme (dark when unset),
  // keeps it and logs "Theme not loaded, using default: ...".
  ColorTheme theme();
  // Sets the theme and the active colour theme with it.
  void setTheme(ColorTheme theme);

 private:
  std::optional<ColorTheme> theme_;
};

}  // namespace corvane
