/*
 * Builds the settings by laying environment variables over defaults. fromEnvironment() sends each
 * variable through one of two helpers, and a number that does not read or is out of range throws,
 * so the caller gets no half-read settings.
 */
#include "sample-settings.h"

#include <QByteArray>

#include <stdexcept>
#include <string>

namespace corvane::sample {

namespace {

// Both bounds are inclusive. Only an unset variable gives the fallback: one set to nothing or to
// blanks fails the conversion and throws.
long long numberFromEnvironment(const char* name, long long fallback, long long min, long long max) {
  if (!qEnvironmentVariableIsSet(name)) return fallback;
  const QByteArray text = qgetenv(name).trimmed();
  bool valid = false;
  const long long value = text.toLongLong(&valid);
  if (!valid || value < min || value > max)
    throw std::invalid_argument(std::string(name) + " is not a number from " + std::to_string(min) + " to " +
                                std::to_string(max) + ": '" + text.toStdString() + "'");
  return value;
}

// Unlike a number, a text variable that is set but empty replaces the fallback with an empty
// string.
QString textFromEnvironment(const char* name, const QString& fallback) {
  return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : fallback;
}

}  // namespace

SampleSettings SampleSettings::fromEnvironment() {
  SampleSettings settings;
  // The range is checked before the cast, so the port cannot wrap: 65536 throws instead of
  // becoming 0.
  settings.port = static_cast<quint16>(numberFromEnvironment("CORVANE_SAMPLE_PORT", defaultPort, 0, 65535));
  settings.userName = textFromEnvironment("CORVANE_SAMPLE_USER", settings.userName);
  settings.password = textFromEnvironment("CORVANE_SAMPLE_PASSWORD", settings.password);
  // Negative lifetimes are accepted, down to minus one day (-86400).
  settings.bearerLifetimeSeconds = static_cast<int>(
      numberFromEnvironment("CORVANE_SAMPLE_TOKEN_SECONDS", settings.bearerLifetimeSeconds, -86400, 31536000));
  settings.refreshLifetimeSeconds = static_cast<int>(
      numberFromEnvironment("CORVANE_SAMPLE_REFRESH_SECONDS", settings.refreshLifetimeSeconds, -86400, 31536000));
  // Only 0 and 1 pass; a word such as "true" throws.
  settings.supportsAllDataAtOnce =
      numberFromEnvironment("CORVANE_SAMPLE_ALL_DATA_AT_ONCE", settings.supportsAllDataAtOnce ? 1 : 0, 0, 1) == 1;
  settings.patientDelayMs = static_cast<int>(numberFromEnvironment("CORVANE_SAMPLE_PATIENT_DELAY_MS", 0, 0, 600000));
  settings.phoneNumber = textFromEnvironment("CORVANE_SAMPLE_PHONE", settings.phoneNumber);
  settings.resetCodeSeconds =
      static_cast<int>(numberFromEnvironment("CORVANE_SAMPLE_RESET_CODE_SECONDS", settings.resetCodeSeconds, 1, 86400));
  settings.resetTokenSeconds = static_cast<int>(
      numberFromEnvironment("CORVANE_SAMPLE_RESET_TOKEN_SECONDS", settings.resetTokenSeconds, 1, 86400));
  settings.directorySize =
      static_cast<int>(numberFromEnvironment("CORVANE_SAMPLE_DIRECTORY_SIZE", 0, 0, maxDirectorySize));
  return settings;
}

}  // namespace corvane::sample
