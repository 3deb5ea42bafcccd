/*
 * Keeps the chosen theme in step with activeColorTheme: load() fills it from the stored
 * preference, and setTheme writes both.
 */
#include "app-preferences.h"

#include "platform/preferences.h"
#include "utilities/app-log.h"

namespace corvane {

QCoro::Task<void> AppPreferences::load() {
  // Taken before the wait, as this object may be destroyed during it; the check after the wait
  // must come before any member is used.
  const std::weak_ptr<bool> alive = alive_;
  AsyncPreferenceStore store;
  auto read = store.getString(QStringLiteral("theme"));
  const std::optional<QString> stored = co_await std::move(read);
  if (alive.expired()) co_return;  // these preferences went meanwhile (their web context was reset)
  ColorTheme theme = ColorTheme::light;
  if (stored) {
    if (const auto named = colorThemeFromString(*stored)) {
      theme = *named;
    } else {
      clog.warning("Unknown theme preference \"" + *stored + "\", using " + toString(ColorTheme::light));
    }
  }
  setTheme(theme);
  clog.info("App preferences loaded");
}

ColorTheme AppPreferences::theme() {
  if (!theme_) {
    // Cached, so the next call neither looks up the theme nor logs again.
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
