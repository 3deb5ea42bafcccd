#include "app-preferences.h"

#include "platform/preferences.h"
#include "utilities/app-log.h"

namespace corvane {

QCoro::Task<ColorTheme> AppPreferences::storedTheme() {
  AsyncPreferenceStore store;
  auto read = store.getString(QStringLiteral("theme"));
  const std::optional<QString> stored = co_await std::move(read);
  if (!stored) co_return ColorTheme::light;
  if (const auto theme = colorThemeFromString(*stored)) co_return *theme;
  clog.warning("Unknown theme preference \"" + *stored + "\", using " + toString(ColorTheme::light));
  co_return ColorTheme::light;
}

QCoro::Task<void> AppPreferences::load() {
  auto read = storedTheme();
  setTheme(co_await std::move(read));
  clog.info("App preferences loaded");
}

ColorTheme AppPreferences::theme() {
  if (!theme_) {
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
