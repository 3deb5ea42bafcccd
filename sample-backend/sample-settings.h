#pragma once

#include <QString>
#include <QtGlobal>

namespace corvane::sample {

// Settings of the sample back end, read from CORVANE_SAMPLE_* environment
// variables. Add a field here and read it in fromEnvironment().
struct SampleSettings {
  static constexpr quint16 defaultPort = 8765;

  quint16 port = defaultPort;  // CORVANE_SAMPLE_PORT; 0 = a free port

  // The sample account (CORVANE_SAMPLE_USER, CORVANE_SAMPLE_PASSWORD).
  QString userName = QStringLiteral("pat.sample@example.org");
  QString password = QStringLiteral("Sample-Patient-1");

  // Token lifetimes in seconds (CORVANE_SAMPLE_TOKEN_SECONDS, CORVANE_SAMPLE_REFRESH_SECONDS).
  int bearerLifetimeSeconds = 15 * 60;
  int refreshLifetimeSeconds = 12 * 60 * 60;

  // Whether the sign-in replies say the whole patient record can be read in one
  // call (CORVANE_SAMPLE_ALL_DATA_AT_ONCE: 1/0).
  bool supportsAllDataAtOnce = false;

  // Delay of every patient reply in milliseconds (CORVANE_SAMPLE_PATIENT_DELAY_MS).
  int patientDelayMs = 0;

  // The sample account's phone number (CORVANE_SAMPLE_PHONE); a reset code by text
  // message is asked for with its last four digits. Its e-mail address is the user name.
  QString phoneNumber = QStringLiteral("562-555-0187");

  // Lifetimes of a password-reset code and of the reset token it buys, in seconds
  // (CORVANE_SAMPLE_RESET_CODE_SECONDS, CORVANE_SAMPLE_RESET_TOKEN_SECONDS).
  int resetCodeSeconds = 10 * 60;
  int resetTokenSeconds = 15 * 60;

  // Generated doctors added to the provider directory's fixtures, for benchmarks and
  // for trying the search at scale (CORVANE_SAMPLE_DIRECTORY_SIZE); one generated
  // location comes with every four doctors. The same size gives the same directory.
  static constexpr int maxDirectorySize = 100000;
  int directorySize = 0;

  // Throws std::invalid_argument when a variable is set to a value that does not read.
  static SampleSettings fromEnvironment();
};

}  // namespace corvane::sample
