#pragma once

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

}  // namespace corvane
