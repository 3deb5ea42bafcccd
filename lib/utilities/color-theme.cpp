/*
 * Holds the process-wide theme and its text form; parsing compares against toString(), so both
 * directions share one spelling, and reading an unset theme stores dark.
 */
#include "color-theme.h"

namespace corvane {

std::optional<ColorTheme> activeColorTheme;

QString toString(ColorTheme theme) { return theme == ColorTheme::light ? "ColorTheme.light" : "ColorTheme.dark"; }

std::optional<ColorTheme> colorThemeFromString(const QString& text) {
  for (ColorTheme theme : {ColorTheme::light, ColorTheme::dark}) {
    if (toString(theme) == text) return theme;
  }
  return std::nullopt;
}

ColorTheme currentColorTheme() {
  if (!activeColorTheme) activeColorTheme = ColorTheme::dark;
  return *activeColorTheme;
}

}  // namespace corvane
