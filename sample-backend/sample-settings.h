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

    // Throws std::invalid_argument when a variable is set to a value that does not read.
    static SampleSettings fromEnvironment();
};

}  // namespace corvane::sample
