/*
 * Reads the stored theme name and keeps the result in two places, the preferences object and the
 * process-wide variable that palettes consult. setTheme() writes both, so changes made through it
 * keep them equal.
 */
#include "app-preferences.h"

#include "platform/preferences.h"
#include "utilities/app-log.h"

namespace corvane {

std::optional<ColorTheme> activeColorTheme;

QString toString(ColorTheme theme) {
  return theme == ColorTheme::light ? "ColorTheme.light" : "ColorTheme.dark";
}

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

QCoro::Task<void> AppPreferences::load() {
  // The store is a local of the coroutine, so it lives in the coroutine frame until the awaited
  // read has finished.
  AsyncPreferenceStore store;
  auto read = store.getString(QStringLiteral("theme"));
  const std::optional<QString> stored = co_await std::move(read);
  if (!stored) {
    setTheme(ColorTheme::light);
  } else if (const auto theme = colorThemeFromString(*stored)) {
    setTheme(*theme);
  } else {
    clog.warning("Unknown theme preference \"" + *stored + "\", using " + toString(ColorTheme::light));
    setTheme(ColorTheme::light);
  }
  clog.info("App preferences loaded");
}

ColorTheme AppPreferences::theme() {
  if (!theme_) {
    // Keeping the fallback makes the message appear once; later direct changes to activeColorTheme
    // no longer show here until setTheme() runs.
    theme_ = currentColorTheme();
    clog.info("Theme not loaded, using default: " + toString(*theme_));
  }
  return *theme_;
}

void AppPreferences::setTheme(ColorTheme theme) {
  theme_ = theme;
  activeColorTheme = theme;
}

}  // namespace corvane
