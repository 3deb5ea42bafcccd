#pragma once

#include <QtGlobal>

namespace corvane::sample {

// Settings of the sample back end, read from CORVANE_SAMPLE_* environment
// variables. Add a field here and read it in fromEnvironment().
struct SampleSettings {
    static constexpr quint16 defaultPort = 8765;

    quint16 port = defaultPort;  // CORVANE_SAMPLE_PORT; 0 = a free port

    // Throws std::invalid_argument when a variable is set to a value that does not read.
    static SampleSettings fromEnvironment();
};

}  // namespace corvane::sample
